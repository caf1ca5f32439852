#include "host/restore/setout_edit_writer.h"

#include <chrono>
#include <string>

#include "console/report_texts.h"
#include "host/save/slot_watch.h"
#include "link/console_link.h"
#include "platform/os.h"

namespace pantrix {
namespace {

using namespace std::chrono_literals;

// The host re-protects its save data for a moment (when it leaves to the title screen).
constexpr std::uint32_t kPauseMs = 10;
constexpr auto kDeadline = 500ms;

}  // namespace

bool WriteSetoutWords(HostMemory& memory, Address setout, const SetoutWords& before,
                      const SetoutWords& desired, EditJournal& journal, StopReason& reason) {
    journal.count = 0;
    for (std::size_t k = 0; k < kSetoutWords; ++k) {
        if (before[k] == desired[k]) {
            continue;
        }
        const Address word = SetoutWordAddress(setout, k);
        // Nothing is written once the player object has gone (the title screen), as for a refill.
        const Exchange outcome =
            PlayerObjectPresent() ? memory.CompareExchangeU64(word, before[k], desired[k]).outcome
                                  : Exchange::Failed;
        if (outcome != Exchange::Swapped) {
            reason =
                outcome == Exchange::Changed ? StopReason::ChangedByGame : StopReason::WriteFailed;
            return false;
        }
        journal.words[journal.count++] = EditWord{word, before[k], desired[k]};
    }
    return true;
}

bool TakeBackSetoutWords(HostMemory& memory, const EditJournal& journal) {
    std::array<bool, kSetoutWords> done{};
    const os::Clock::time_point deadline = os::Now() + kDeadline;
    for (;;) {
        if (!PlayerObjectPresent()) {
            return false;  // the save may be left for another: nothing more goes there
        }
        bool all = true;
        for (std::size_t k = journal.count; k-- > 0;) {
            if (done[k]) {
                continue;
            }
            const EditWord& word = journal.words[k];
            // Changed: the game wrote the word since; its value stays.
            done[k] = memory.CompareExchangeU64(word.address, word.written, word.before).outcome !=
                      Exchange::Failed;
            all = all && done[k];
        }
        if (all) {
            return true;
        }
        if (os::Now() >= deadline) {
            return false;
        }
        os::PlatformSleep(kPauseMs);
    }
}

void ReportSetoutStopped(std::int32_t setout, std::string_view run, StopReason reason, bool back) {
    namespace text = report_text;
    const std::string number = std::to_string(setout);
    std::string line = std::string(text::kSetoutSubject) + number;
    if (reason == StopReason::ChangedByGame) {
        line.append(text::kChangedByGame).append(run).append(", ");
    } else {
        line.append(text::kNotWritten);
    }
    line.append(run).append(text::kStopped);
    line += back ? std::string(text::kMemoryBack)
                 : "restore failed: setout " + number + " left changed";
    Report(line);
}

}  // namespace pantrix
