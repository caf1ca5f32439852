#include "config/settings.h"

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "config/file_text.h"
#include "config/files.h"
#include "config/json_problems.h"
#include "game/memory_map.h"
#include "log/log.h"

namespace pantrix {

Settings g_settings;

namespace {

using nlohmann::json;

constexpr const char* kProblem = "[Pantrix] Pantrix-config.json: ";

}  // namespace

// The library's own conversion would wrap 4294967297 to 1.
std::optional<std::int32_t> SettingsInteger(const json& value) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(kMax)) {
            return static_cast<std::int32_t>(number);
        }
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= kMin && number <= kMax) {
            return static_cast<std::int32_t>(number);
        }
    } else if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        if (number >= static_cast<double>(kMin) && number <= static_cast<double>(kMax)) {
            return static_cast<std::int32_t>(number);
        }
    }
    return std::nullopt;
}

namespace {

// `field` holds its default on entry and keeps it unless the member is usable.
void ReadBool(const json& file, const char* key, bool& field) {
    const auto member = file.find(key);
    if (member == file.end()) {
        return;
    }
    if (member->is_boolean()) {
        field = member->get<bool>();
        return;
    }
    LogInfo(kProblem,
            std::string(key) + " is " + DescribeJsonValue(*member) + ", not true or false",
            ", using the default ", field ? "true" : "false");
}

void ReadInt(const json& file, const char* key, std::int32_t& field) {
    const auto member = file.find(key);
    if (member == file.end()) {
        return;
    }
    if (const auto number = SettingsInteger(*member)) {
        field = *number;
        return;
    }
    const char* why = member->is_number() ? ", outside the 32-bit signed range" : ", not a number";
    LogInfo(kProblem, std::string(key) + " is " + DescribeJsonValue(*member) + why,
            ", using the default ", field);
}

}  // namespace

std::optional<json> ParseSettingsObject(const std::filesystem::path& pluginsFolder,
                                        std::string& problem) {
    problem.clear();
    const FileText text = ReadFileText(pluginsFolder / kSettingsFileName);
    if (text.status == FileText::Status::Missing) {
        return std::nullopt;
    }
    if (text.status != FileText::Status::Read) {
        problem = text.problem;
        return std::nullopt;
    }
    std::istringstream stream(text.bytes);
    json file;
    try {
        stream >> file;  // one value; text after it is not read
    } catch (const json::exception& error) {
        problem = DescribeJsonError(error);
        return std::nullopt;
    }
    if (!file.is_object()) {
        problem = "the top level is " + DescribeJsonValue(file) + ", not an object";
        return std::nullopt;
    }
    return file;
}

std::optional<json> ReadSettingsObject(const std::filesystem::path& pluginsFolder) {
    std::string problem;
    std::optional<json> file = ParseSettingsObject(pluginsFolder, problem);
    if (!problem.empty()) {
        LogInfo(kProblem, problem, ", using defaults");
    }
    return file;
}

Settings SettingsFrom(const json& file) {
    Settings settings;
    ReadBool(file, "NoStock", settings.NoStock);
    ReadBool(file, "LimitRange", settings.LimitRange);
    ReadInt(file, "Range", settings.Range);
    ReadInt(file, "KeyPantrix", settings.KeyPantrix);
    ReadInt(file, "KeyPantrixDefault", settings.KeyPantrixDefault);
    ReadInt(file, "KeyPantrixUndo", settings.KeyPantrixUndo);
    const std::int32_t defaultSetout = settings.DefaultSetout;
    ReadInt(file, "DefaultSetout", settings.DefaultSetout);
    // The default hotkey and the "default" command index the host's 80 setouts with it.
    if (!host_map::IsSetoutNumber(settings.DefaultSetout)) {
        LogInfo(kProblem, "DefaultSetout is ", settings.DefaultSetout,
                ", not a setout from 0 to 79, using the default 0");
        settings.DefaultSetout = defaultSetout;
    }
    ReadBool(file, "ConsoleReconnect", settings.ConsoleReconnect);
    return settings;
}

Settings ReadSettings(const std::filesystem::path& pluginsFolder) {
    const std::optional<json> file = ReadSettingsObject(pluginsFolder);
    return file ? SettingsFrom(*file) : Settings();
}

}  // namespace pantrix
