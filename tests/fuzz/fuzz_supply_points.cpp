// The supply point reader and the lookup on any file content: neither throws, a list that is kept
// is an object, the load logs at most one line, and the lookup takes any JSON value.
#include <cstdlib>

#include <nlohmann/json.hpp>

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
    if (testing_loader::Lines().size() > 1) {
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
    return 0;
}
