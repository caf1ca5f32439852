/*
 * Changes the marked camps as a JSON value and turns that value into the file's text. A change
 * starts with ReadCampFileForChange, passes its list through WithCampAdded or WithCampRemoved, and
 * ends in WriteCampFile. The two middle steps work on their own copy, so nothing reaches the disk
 * before the write.
 */
#include "config/camp_file.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <utility>
#include <vector>

#include "config/files.h"
#include "config/point_file.h"
#include "platform/file_replace.h"

namespace pantrix {
namespace {

using nlohmann::json;

// The shortest text that reads back as the same float, so a marked point reads as it was taken.
json Coordinate(float value) {
    // to_chars writes no terminator; the byte held back leaves room for the one strtod needs.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
    // 0.1f goes through the text "0.1" and is dumped as 0.1; widened directly to double it would
    // show as 0.10000000149011612.
    return json(std::strtod(text, nullptr));
}

// "stg105Camp" gives 105; any other name nothing.
std::optional<std::uint32_t> StageOfKey(const std::string& key) {
    constexpr std::string_view kHead = "stg";
    constexpr std::string_view kTail = "Camp";
    // Leaves one to nine characters between head and tail, so the largest number, 999999999, fits
    // in 32 bits.
    if (key.size() <= kHead.size() + kTail.size() || key.size() > kHead.size() + kTail.size() + 9 ||
        !key.starts_with(kHead) || !key.ends_with(kTail)) {
        return std::nullopt;
    }
    std::uint32_t stage = 0;
    const char* first = key.data() + kHead.size();
    const char* last = key.data() + key.size() - kTail.size();
    const auto [end, error] = std::from_chars(first, last, stage);
    // The digits must reach up to the tail: "stg10xCamp" stops at the x and is refused.
    if (error != std::errc() || end != last) {
        return std::nullopt;
    }
    return stage;
}

std::string PointText(const json& point) {
    if (!point.is_array()) {
        return point.dump();
    }
    std::string text = "[";
    for (std::size_t i = 0; i < point.size(); ++i) {
        text += (i == 0 ? "" : ", ") + point[i].dump();
    }
    return text + "]";
}

// Objects and empty arrays stay on one line as dumped; a filled array gets one point per line.
std::string MemberText(const json& value) {
    if (!value.is_array() || value.empty()) {
        return value.dump();
    }
    std::string text = "[";
    for (std::size_t i = 0; i < value.size(); ++i) {
        text += (i == 0 ? "\n    " : ",\n    ") + PointText(value[i]);
    }
    return text + "\n  ]";
}

}  // namespace

std::optional<json> ReadCampFileForChange(const std::filesystem::path& pluginsFolder) {
    PointFile file = ReadPointFile(pluginsFolder, kCampFileName);
    if (file.status == PointFile::Status::Missing) {
        return json::object();
    }
    if (!file.Clean()) {
        LogPointFileProblems(file, kCampFileName, ", not changed");
        return std::nullopt;
    }
    return std::move(file.list);
}

json WithCampAdded(json list, std::uint32_t stageId, const SupplyPoint& point) {
    json added = json::array({Coordinate(point.x), Coordinate(point.y), Coordinate(point.z)});
    json& member = list[StageKey(stageId)];
    // Indexing list above creates a missing member as null, which the other branch turns into an
    // array.
    if (member.is_object()) {
        // A name not taken yet, after the member's own names.
        std::size_t number = member.size() + 1;
        // With members "a" and "camp3" the search starts at camp3, finds it taken and settles on
        // camp4.
        while (member.contains("camp" + std::to_string(number))) {
            ++number;
        }
        member["camp" + std::to_string(number)] = std::move(added);
    } else {
        if (!member.is_array()) {
            member = json::array();
        }
        member.push_back(std::move(added));
    }
    return list;
}

json WithCampRemoved(json list, std::uint32_t stageId, std::size_t index) {
    const std::string key = StageKey(stageId);
    const auto member = list.find(key);
    if (member == list.end() || !HoldsPoints(*member)) {
        return list;
    }
    // Counts just the points ReadPoint accepts, so unusable ones don't shift the index: in [bad,
    // p, q], index 1 removes q.
    std::size_t usable = 0;
    for (auto point = member->begin(); point != member->end(); ++point) {
        SupplyPoint ignored{};
        if (ReadPoint(*point, ignored) != PointProblem::None) {
            continue;
        }
        if (usable++ == index) {
            member->erase(point);
            // The erase invalidates the iterator, so the loop must end here. An index past the
            // last usable point removes no point.
            break;
        }
    }
    if (member->empty()) {
        list.erase(key);
    }
    return list;
}

std::string CampFileText(const json& list) {
    std::vector<std::pair<std::uint32_t, std::string>> stages;
    std::vector<std::string> others;
    for (const auto& [key, value] : list.items()) {
        if (const auto stage = StageOfKey(key)) {
            stages.emplace_back(*stage, key);
        } else {
            others.push_back(key);
        }
    }
    // By name stg1000Camp would come before stg101Camp, hence the numeric sort. Keys with equal
    // numbers, such as stg0101Camp and stg101Camp, keep their name order.
    std::stable_sort(stages.begin(), stages.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> keys;
    for (auto& stage : stages) {
        keys.push_back(std::move(stage.second));
    }
    keys.insert(keys.end(), others.begin(), others.end());
    if (keys.empty()) {
        return "{}\n";
    }
    std::string text = "{";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        text +=
            (i == 0 ? "\n  " : ",\n  ") + json(keys[i]).dump() + ": " + MemberText(list[keys[i]]);
    }
    return text + "\n}\n";
}

bool WriteCampFile(const std::filesystem::path& pluginsFolder, const json& list) {
    return disk::ReplaceFileWhole(pluginsFolder / kCampFileName, CampFileText(list));
}

}  // namespace pantrix
