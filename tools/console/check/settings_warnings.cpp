/*
 * Looks for settings that are read without complaint but hardly do what was meant, by setting each
 * raw JSON member beside the integer read from it. Read supplies the value and the first half of
 * the sentence; CheckKey and SettingsWarnings add the consequence. A member gets one warning at
 * most, and a consequence takes precedence over a mere change of value.
 */
#include "check/settings_warnings.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "game/memory_map.h"

namespace pantrix::tool {

namespace {

using nlohmann::json;

// An integer member as the plug-in reads it.
struct Reading {
    std::int32_t value;
    bool altered;      // true or false, or a number with a fraction
    std::string text;  // "Range is 750.9, which Pantrix reads as 750", or "Range is 0"
};

// Nothing when the member is absent or refused (the plug-in logs that itself).
std::optional<Reading> Read(const json& object, const char* key) {
    const auto member = object.find(key);
    if (member == object.end()) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> value = SettingsInteger(*member);
    if (!value) {
        return std::nullopt;
    }
    // A float without a fraction does not count: 750.0 equals its truncated self, 750.9 does not.
    const bool fraction =
        member->is_number_float() && std::trunc(member->get<double>()) != member->get<double>();
    Reading reading{*value, member->is_boolean() || fraction,
                    std::string(key) + " is " + member->dump()};
    if (reading.altered) {
        reading.text += ", which Pantrix reads as " + std::to_string(*value);
    }
    return reading;
}

// `zeroIsNoKey`: 0 is the setting's own way of saying "no key".
void CheckKey(const json& object, const char* key, const char* action,
              std::vector<std::string>& warnings, bool zeroIsNoKey = false) {
    const std::optional<Reading> code = Read(object, key);
    // 0 ends here only for a key that may be switched off; for the others it goes on and fails the
    // range test.
    if (!code || (zeroIsNoKey && code->value == 0)) {
        return;
    }
    // Tested before the range because 1 lies inside it and would otherwise pass unnoticed.
    if (code->value == 1) {
        warnings.push_back(code->text + ", the left mouse button: every click would " + action);
    } else if (code->value < 1 || code->value > 254) {
        warnings.push_back(code->text + ", not a key code from 1 to 254: no key would " + action);
    } else if (code->altered) {
        warnings.push_back(code->text);
    }
}

}  // namespace

std::vector<std::string> SettingsWarnings(const json& object, const Settings& settings) {
    std::vector<std::string> warnings;
    if (const std::optional<Reading> range = Read(object, "Range")) {
        // LimitRange comes first, so with both switches on a Range of 0 gives only this warning.
        // With both off, a plain 0 gives none.
        if (settings.LimitRange && range->value <= 0) {
            warnings.push_back(range->text +
                               ": with LimitRange on, every refill in stages 101 to 199 would be "
                               "refused");
        } else if (settings.AutoRefill && range->value <= 0) {
            warnings.push_back(range->text + ": AutoRefill could never refill");
        } else if (range->altered) {
            warnings.push_back(range->text);
        }
    }
    CheckKey(object, "KeyPantrix", "refill", warnings);
    CheckKey(object, "KeyPantrixDefault",
             "make DefaultSetout current, save it as the last setout and refill", warnings);
    CheckKey(object, "KeyPantrixUndo", "undo the last refill", warnings, true);
    // Only a changed value that still names a setout is reported: 7.5, read as 7, is, while a
    // plain 7 is not.
    if (const std::optional<Reading> setout = Read(object, "DefaultSetout");
        setout && setout->altered && host_map::IsSetoutNumber(setout->value)) {
        warnings.push_back(setout->text);
    }
    return warnings;
}

}  // namespace pantrix::tool
