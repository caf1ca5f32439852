// One full refill (40 carried entries, 400 storage entries, storage settled) on the simulated game
// and on one plain buffer, alone and as the keys run it (after the look at the save slots), next
// to the plain reference. The pause is free (bench_platform.cpp).
// Each iteration switches between two setouts that overlap in half their items, so every run
// settles 60 ids against a full storage. The preview of the same refill is timed next to it, and
// the list of a save whose 80 setouts all have names as long and numbers as wide as they get.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_log.h"
#include "config/last_setout.h"
#include "config/settings.h"
#include "flat_memory.h"
#include "game/memory_map.h"
#include "host/edit/setout_backup.h"
#include "host/edit/setout_edit.h"
#include "host/look/preview.h"
#include "host/play/refill.h"
#include "host/play/slot_follow.h"
#include "host/restore/setout_edit_undo.h"
#include "host/save/host_addresses.h"
#include "memory_disk.h"
#include "platform/backup_disk.h"
#include "reference_refill.h"
#include "sim_game.h"

namespace {

using pantrix::Address;
using pantrix::HostMemory;
using namespace pantrix::host_map;

constexpr std::int32_t kFirstSetout = 5;
constexpr std::int32_t kSecondSetout = 6;

void PutEntry(HostMemory& memory, Address entry, std::uint32_t id, std::uint32_t count) {
    memory.WriteU32(entry, id);
    memory.WriteU32(entry + kItemCount, count);
}

void PutName(HostMemory& memory, Address setout, const char (&name)[8]) {
    for (std::size_t i = 0; i < sizeof name; i += 4) {
        std::uint32_t chunk;
        std::memcpy(&chunk, name + i, 4);
        memory.WriteU32(setout + kSetoutName + i, chunk);
    }
}

// Setout 5 asks for ids 1..40, setout 6 for ids 21..60; storage holds ids 1..400; the player
// carries setout 5. Storage counts stay far from 0 and 9999 however often the two alternate.
void FillSlot(HostMemory& memory, Address record) {
    const Address first = record + kSetouts + kFirstSetout * kSetoutStride;
    const Address second = record + kSetouts + kSecondSetout * kSetoutStride;
    PutName(memory, first, "Hunting");
    PutName(memory, second, "Gather!");
    for (std::uint32_t i = 0; i < kCarriedCount; ++i) {
        PutEntry(memory, first + kSetoutItems + i * 16, 1 + i, 10);
        PutEntry(memory, second + kSetoutItems + i * 16, 21 + i, 20);
        PutEntry(memory, record + kCarriedItems + i * 16, 1 + i, 10);
    }
    for (std::uint32_t j = 0; j < kStorageCount; ++j) {
        PutEntry(memory, record + kStorage + j * 16, 1 + j, 5000);
    }
}

void Prepare() {
    pantrix::g_settings = pantrix::Settings();  // stock on, range rule on (stage 100: not applied)
    pantrix::g_currentSetout = kFirstSetout;
}

void NextSetout() {
    pantrix::g_currentSetout =
        pantrix::g_currentSetout == kFirstSetout ? kSecondSetout : kFirstSetout;
}

// The simulated game of the unit tests: seven regions, looked up on each access.
struct SimSetup {
    sim_game::SimGame game;
    SimSetup() {
        game.Install(0);
        FillSlot(game.Image(), sim_game::SimGame::SlotRecord(0));
        Prepare();
    }
};

// Everything in one buffer that starts just below the anchors.
struct FlatSetup {
    static constexpr Address kBase = 0x140000000 + 0x4F4B000;
    static constexpr Address kSaveHolder = kBase + 0x10000;
    static constexpr Address kPlayerHolder = kBase + 0x11000;
    static constexpr Address kStageRecord = kBase + 0x12000;
    static constexpr Address kPlayerObject = kBase + 0x13000;
    static constexpr Address kRecord = kBase + 0x30000;

    FlatMemory memory{kBase, 0x30000 + kSlotStride};

    FlatSetup() {
        auto pointer = [this](Address at, Address value) {
            std::memcpy(memory.At(at, 8), &value, 8);
        };
        pointer(0x140000000 + kSaveDataAnchor, kSaveHolder);
        pointer(kSaveHolder + kSaveDataPointer, kRecord);
        pointer(0x140000000 + kPlayerAnchor, kPlayerHolder);
        pointer(kPlayerHolder + kPlayerObjectPointer, kPlayerObject);
        pointer(kPlayerObject + kStageRecordPointer, kStageRecord);
        memory.WriteU32(kStageRecord + kStageId, 100);
        FillSlot(memory, kRecord);

        auto& at = pantrix::g_hostAddresses;
        at = pantrix::HostAddresses();
        at.ModuleBase = 0x140000000;
        at.CarriedItems = kRecord + kCarriedHead;
        at.Storage = kRecord + kStorage;
        at.Setouts = kRecord + kSetouts;
        at.LiveTail = kRecord + kLiveTail;
        pantrix::UseMemory(memory);
        Prepare();
    }
};

template <class Setup>
void BM_Refill(benchmark::State& state) {
    auto setup = std::make_unique<Setup>();
    for (auto _ : state) {
        pantrix::Refill();
        NextSetout();
    }
}

// The refill as the keys and commands run it: after a look at the save slots' counters.
template <class Setup>
void BM_RefillInPlay(benchmark::State& state) {
    auto setup = std::make_unique<Setup>();
    pantrix::ResetSaveInPlay();
    for (auto _ : state) {
        pantrix::RefillInPlay();
        NextSetout();
    }
}

template <class Setup>
void BM_Reference(benchmark::State& state) {
    auto setup = std::make_unique<Setup>();
    for (auto _ : state) {
        ReferenceRefill(pantrix::Memory());
        NextSetout();
    }
}

template <class Setup>
void BM_Preview(benchmark::State& state) {
    auto setup = std::make_unique<Setup>();
    for (auto _ : state) {
        pantrix::PreviewRefill(pantrix::g_currentSetout, true);
        NextSetout();
    }
}

// Every setout named with 40 bytes, every entry with the widest id and count.
struct FullSaveSetup {
    sim_game::SimGame game;
    FullSaveSetup() {
        game.Install(0);
        for (std::uint32_t n = 0; n < kSetoutCount; ++n) {
            game.SetSetoutName(n, std::string(kSetoutNameSize, 'N'));
            for (std::uint32_t i = 0; i < kCarriedCount; ++i) {
                game.SetSetoutItem(n, i, sim_game::Item{4000000000u + i, 2147483647});
            }
        }
        Prepare();
    }
};

void BM_ListFullSave(benchmark::State& state) {
    FullSaveSetup setup;
    bench_log::g_lines = 0;
    bench_log::g_bytes = 0;
    pantrix::ListSetouts();
    // On the wire each report is "console " and the message.
    state.counters["reports"] = static_cast<double>(bench_log::g_lines);
    state.counters["wire_bytes"] = static_cast<double>(bench_log::g_bytes + 8 * bench_log::g_lines);
    for (auto _ : state) {
        pantrix::ListSetouts();
    }
}

// A setout change writing every entry, the trailing block and the name: setout 7 (empty) becomes
// what is carried (save) or setout 5 (copy), and is put back between iterations with the clock
// stopped. The session's backup is made before the clock starts.
template <class Setup, pantrix::SetoutEditKind kind>
void BM_SetoutEdit(benchmark::State& state) {
    auto setup = std::make_unique<Setup>();
    sim_game::MemoryDisk disk;
    pantrix::UseDisk(disk);
    pantrix::ResetSetoutBackups();
    HostMemory& memory = pantrix::Memory();
    const Address record = *pantrix::ResolveSlotRecord(memory);
    pantrix::BackUpSetoutsOnce(memory, pantrix::g_hostAddresses.SaveSlot, record, "save");
    const Address target = record + kSetouts + 7 * kSetoutStride;
    std::vector<std::uint8_t> blank(kSetoutStride);
    for (std::size_t k = kSetoutTail; k < kSetoutStride; ++k) {
        blank[k] = static_cast<std::uint8_t>(k);  // a trailing block unlike the one written
    }
    memory.WriteBlock(target, blank.data(), blank.size());
    pantrix::SetoutEdit edit{kind, kind == pantrix::SetoutEditKind::Copy ? kFirstSetout : 7, 7,
                             true, "Kit"};
    for (auto _ : state) {
        if (pantrix::EditSetout(edit) != pantrix::RunOutcome::Landed) {
            state.SkipWithError("the change did not land");
            break;
        }
        state.PauseTiming();
        memory.WriteBlock(target, blank.data(), blank.size());
        pantrix::ForgetSetoutEdit();
        state.ResumeTiming();
    }
    pantrix::UseDisk(pantrix::RealDisk());
}

BENCHMARK_TEMPLATE(BM_Refill, FlatSetup)->Name("Refill/PlainBuffer");
BENCHMARK_TEMPLATE2(BM_SetoutEdit, FlatSetup, pantrix::SetoutEditKind::Save)
    ->Name("SetoutSave/PlainBuffer");
BENCHMARK_TEMPLATE2(BM_SetoutEdit, FlatSetup, pantrix::SetoutEditKind::Copy)
    ->Name("SetoutCopy/PlainBuffer");
BENCHMARK_TEMPLATE2(BM_SetoutEdit, SimSetup, pantrix::SetoutEditKind::Save)
    ->Name("SetoutSave/SimulatedGame");
BENCHMARK_TEMPLATE2(BM_SetoutEdit, SimSetup, pantrix::SetoutEditKind::Copy)
    ->Name("SetoutCopy/SimulatedGame");
BENCHMARK_TEMPLATE(BM_Preview, FlatSetup)->Name("Preview/PlainBuffer");
BENCHMARK_TEMPLATE(BM_RefillInPlay, FlatSetup)->Name("RefillInPlay/PlainBuffer");
BENCHMARK_TEMPLATE(BM_Reference, FlatSetup)->Name("Reference/PlainBuffer");
BENCHMARK_TEMPLATE(BM_Refill, SimSetup)->Name("Refill/SimulatedGame");
BENCHMARK_TEMPLATE(BM_RefillInPlay, SimSetup)->Name("RefillInPlay/SimulatedGame");
BENCHMARK_TEMPLATE(BM_Reference, SimSetup)->Name("Reference/SimulatedGame");
BENCHMARK_TEMPLATE(BM_Preview, SimSetup)->Name("Preview/SimulatedGame");
BENCHMARK(BM_ListFullSave)->Name("List/FullSave/SimulatedGame");

}  // namespace

BENCHMARK_MAIN();
