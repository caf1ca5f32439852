// The supply point reader and the lookup on any file content: neither throws, a list that is kept
// is an object, the load logs at most one line per kind of problem, and the lookup takes any JSON
// value. The same content as the marked camps: a list Pantrix may change is written as text that
// reads back as the same list, with one point more or less.
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "config/camp_file.h"
#include "config/supply_points.h"
#include "fuzz_file.h"
#include "recording_loader.h"

namespace {

void LookUpEveryStage(const nlohmann::json& list) {
    for (std::uint32_t stage = 100; stage <= 200; ++stage) {
        pantrix::SupplyPointsForStage(list, stage);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_file::Put("StageCoordList.json", data, size);
    const auto list = pantrix::ReadSupplyPointList(fuzz_file::Folder());
    // Unusable; or skipped points, points beyond the float range, text after the object.
    if (testing_loader::Lines().size() > 3) {
        std::abort();
    }
    if (list) {
        if (!list->is_object()) {
            std::abort();
        }
        LookUpEveryStage(*list);
    }
    // Whatever the value, even one the load would refuse.
    const auto any = nlohmann::json::parse(data, data + size, nullptr, false);
    LookUpEveryStage(any);

    fuzz_file::Put("PantrixCamps.json", data, size);
    if (const auto camps = pantrix::ReadCampFileForChange(fuzz_file::Folder())) {
        const nlohmann::json added = pantrix::WithCampAdded(*camps, 105, {1.5f, -2.25f, 3e7f});
        for (const nlohmann::json& changed :
             {*camps, added, pantrix::WithCampRemoved(added, 105, 0)}) {
            if (nlohmann::json::parse(pantrix::CampFileText(changed)) != changed) {
                std::abort();
            }
        }
    }
    return 0;
}
