/*
 * Builds one line from the player's stage, position and nearest camp, and hands it to Report. A
 * missing reading ends the run early with a skip line, so the distance part works with a known
 * stage and position.
 */
#include "host/camp/camp_where.h"

#include <optional>
#include <string>
#include <vector>

#include "config/camp_list.h"
#include "config/settings.h"
#include "console/report_texts.h"
#include "host/camp/camp_distance.h"
#include "host/save/detect.h"
#include "link/console_link.h"
#include "platform/host_memory.h"

namespace pantrix {

void TellWhere() {
    namespace text = report_text;
    if (!PlayerInPlayableStage(Memory())) {
        Report(text::Skipped(text::kNotPlaying, text::kWhere));
        return;
    }
    const PlayerPlace place = ReadPlayerPlace();
    if (!place.stage) {
        Report(text::Skipped(text::kStageNotReadable, text::kWhere));
        return;
    }
    if (!place.position) {
        Report(text::Skipped(text::kPositionNotReadable, text::kWhere));
        return;
    }
    const Position& player = *place.position;
    std::string line = std::string(text::kStage) + std::to_string(*place.stage) +
                       std::string(text::kAt) + PointText(player.x, player.y, player.z);
    // Outside the rule's stages the list stays empty, and so does `nearest`.
    const std::vector<SupplyPoint> points = StageHasCampRule(*place.stage)
                                                ? CampPointsForStage(*place.stage)
                                                : std::vector<SupplyPoint>();
    const std::optional<std::size_t> nearest = NearestCamp(points, player);
    // Asked before `nearest`, which is empty both without a rule and without a camp; the two cases
    // get different words.
    if (!StageHasCampRule(*place.stage)) {
        line += text::kNoRuleHere;
    } else if (!nearest) {
        line += text::kNoCampListed;
    } else if (InReach(player, points[*nearest], static_cast<float>(g_settings.Range))) {
        line += text::kCampInReach;
    } else {
        // InReach is strict and UnitsText rounds up: with Range 500, a camp at 500.0 is reported
        // as 500 away, one at 500.2 as 501.
        line += std::string(text::kNearestCamp) +
                UnitsText(CampDistance(player, points[*nearest])) + std::string(text::kUnitsAway) +
                std::to_string(g_settings.Range) + ")";
    }
    Report(std::move(line));
}

}  // namespace pantrix
