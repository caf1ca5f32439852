/*
 * Changes the list of marked camps at the player's position. Marking and forgetting take the same
 * path: PlaceForChange yields a stage and position, the camps file is read anew, a reach test
 * against g_settings.Range decides, and Written stores the new list and puts it in use. When
 * PlaceForChange or Written fails it has already reported why, so the caller just returns.
 */
#include "host/mark/camp_marking.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/camp_file.h"
#include "config/camp_list.h"
#include "config/files.h"
#include "config/settings.h"
#include "config/supply_points.h"
#include "console/report_texts.h"
#include "host/camp/camp_distance.h"
#include "host/play/slot_follow.h"
#include "link/console_link.h"

namespace pantrix {
namespace {

namespace text = report_text;

std::string Point(const SupplyPoint& point) {
    return PointText(point.x, point.y, point.z);
}

std::string StageAt(std::uint32_t stage, const std::string& point) {
    return std::to_string(stage) + std::string(text::kAt) + point;
}

// The stage and position a change is made at, after the test before every write; otherwise the
// refusal is reported and nothing.
struct ChangePlace {
    std::uint32_t stage;
    Position player;
};
std::optional<ChangePlace> PlaceForChange(std::string_view run) {
    if (!ReadyToWriteInPlay(run)) {
        return std::nullopt;
    }
    const PlayerPlace place = ReadPlayerPlace();
    if (!place.stage) {
        Report(text::Skipped(text::kStageNotReadable, run));
        return std::nullopt;
    }
    // Tested before the position, so a stage without a rule is named by its number even when the
    // position cannot be read either.
    if (!StageHasCampRule(*place.stage)) {
        Report(text::Skipped(
            std::string(text::kNoRuleInStage) + std::to_string(*place.stage) + ", ", run));
        return std::nullopt;
    }
    if (!place.position) {
        Report(text::Skipped(text::kPositionNotReadable, run));
        return std::nullopt;
    }
    return ChangePlace{*place.stage, *place.position};
}

// The first of `points` in reach of the player.
const SupplyPoint* FirstInReach(const std::vector<SupplyPoint>& points, const Position& player) {
    const auto range = static_cast<float>(g_settings.Range);
    for (const SupplyPoint& point : points) {
        if (InReach(player, point, range)) {
            // Points into the caller's vector, which must outlive any use of the camp. The first
            // in list order wins, even if a later one is closer.
            return &point;
        }
    }
    return nullptr;
}

// Writes the changed list and puts it in use; false (reported) when the disk refused it.
bool Written(const nlohmann::json& list, std::string_view run) {
    if (!WriteCampFile(kPluginsFolder, list)) {
        Report(text::Skipped(text::kCampsNotWritten, run));
        return false;
    }
    // Only after the disk took it: on a failed write the list in use stays as it was.
    UseCampList(list);
    return true;
}

}  // namespace

void MarkCampHere() {
    const std::optional<ChangePlace> at = PlaceForChange(text::kCamp);
    if (!at) {
        return;
    }
    // Read afresh: what was put in the file since the last load is kept.
    const std::optional<nlohmann::json> file = ReadCampFileForChange(kPluginsFolder);
    if (!file) {
        Report(text::Skipped(text::kCampsUnreadable, text::kCamp));
        return;
    }
    std::vector<SupplyPoint> listed = SupplyPointsForStage(g_supplyPointList, at->stage);
    // Kept apart from `listed` because the limit below counts only this stage's camps in the file.
    const std::vector<SupplyPoint> marked = SupplyPointsForStage(*file, at->stage);
    listed.insert(listed.end(), marked.begin(), marked.end());
    // Comes before the limit, so that at a full stage a camp in reach is still answered as already
    // listed.
    if (const SupplyPoint* near = FirstInReach(listed, at->player)) {
        Report(std::string(text::kCampListed) + StageAt(at->stage, Point(*near)) +
               std::string(text::kIsInReach));
        return;
    }
    if (marked.size() >= kMaxMarkedCamps) {
        Report(text::Skipped(std::string(text::kStage) + std::to_string(at->stage) + " has " +
                                 std::to_string(marked.size()) + std::string(text::kMarkedCamps),
                             text::kCamp));
        return;
    }
    const SupplyPoint point{at->player.x, at->player.y, at->player.z};
    if (Written(WithCampAdded(*file, at->stage, point), text::kCamp)) {
        Report(std::string(text::kCampMarked) + StageAt(at->stage, Point(point)));
    }
}

void ForgetCampHere() {
    const std::optional<ChangePlace> at = PlaceForChange(text::kForget);
    if (!at) {
        return;
    }
    const std::optional<nlohmann::json> file = ReadCampFileForChange(kPluginsFolder);
    if (!file) {
        Report(text::Skipped(text::kCampsUnreadable, text::kForget));
        return;
    }
    const std::vector<SupplyPoint> marked = SupplyPointsForStage(*file, at->stage);
    const std::optional<std::size_t> nearest = NearestCamp(marked, at->player);
    // The test for an index comes first because the second half reads *nearest. A nearest camp out
    // of reach is kept.
    if (!nearest || !InReach(at->player, marked[*nearest], static_cast<float>(g_settings.Range))) {
        // Nothing is forgotten either way; this only picks the reason, a camp of g_supplyPointList
        // in reach or no marked camp.
        const bool listed =
            FirstInReach(SupplyPointsForStage(g_supplyPointList, at->stage), at->player) != nullptr;
        Report(text::Skipped(listed ? text::kCampInList : text::kNoMarkedCamp, text::kForget));
        return;
    }
    // The index counts within this stage's camps of *file, so that same value must go in. `marked`
    // is a copy and still holds the camp for the report.
    if (Written(WithCampRemoved(*file, at->stage, *nearest), text::kForget)) {
        Report(std::string(text::kCampForgotten) + StageAt(at->stage, Point(marked[*nearest])));
    }
}

}  // namespace pantrix
