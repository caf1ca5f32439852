#include "config/reconnect_setting.h"

#include <sstream>

#include <nlohmann/json.hpp>

#include "config/file_text.h"
#include "config/files.h"

namespace pantrix {

bool ReadConsoleReconnect(const std::filesystem::path& pluginsFolder) {
    const FileText text = ReadFileText(pluginsFolder / kSettingsFileName);
    if (text.status != FileText::Status::Read) {
        return false;
    }
    std::istringstream stream(text.bytes);
    nlohmann::json file;
    try {
        stream >> file;  // one value, as the settings reader takes it
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    if (!file.is_object()) {
        return false;
    }
    const auto member = file.find("ConsoleReconnect");
    return member != file.end() && member->is_boolean() && member->get<bool>();
}

bool ReadConsoleReconnect() {
    return ReadConsoleReconnect(kPluginsFolder);
}

}  // namespace pantrix
