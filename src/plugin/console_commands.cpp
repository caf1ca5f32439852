/*
 * Takes text from the console link and carries it out as one command per poll. PollConsoleCommands
 * receives into a fresh buffer, has it parsed and hands the result to RunConsoleCommand, which
 * either changes the current setout and refills, or passes the work to the edit, preview, undo or
 * camp functions. The two sides share g_currentSetout, which a preview reads but leaves alone, and
 * g_consoleLink, whose connected flag must be set before its socket is used.
 */
#include "plugin/console_commands.h"

#include <array>
#include <string_view>

#include "config/last_setout.h"
#include "config/settings.h"
#include "console/report_texts.h"
#include "game/memory_map.h"
#include "host/camp/camp_where.h"
#include "host/edit/setout_edit.h"
#include "host/look/preview.h"
#include "host/mark/camp_marking.h"
#include "host/play/refill.h"
#include "host/play/slot_follow.h"
#include "host/restore/undo.h"
#include "link/console_link.h"
#include "log/log.h"
#include "platform/socket.h"

namespace pantrix {
namespace {

// Meant for the four edit kinds only: whatever is not Save, Rename or Copy becomes Restore, so a
// new edit kind needs its own branch here as well as a case in RunConsoleCommand.
SetoutEdit SetoutEditOf(const ConsoleCommand& command) {
    const SetoutEditKind kind =
        command.kind == ConsoleCommandKind::Save     ? SetoutEditKind::Save
        : command.kind == ConsoleCommandKind::Rename ? SetoutEditKind::Rename
        : command.kind == ConsoleCommandKind::Copy   ? SetoutEditKind::Copy
                                                     : SetoutEditKind::Restore;
    return SetoutEdit{kind, command.setout, command.target, command.named, command.name};
}

}  // namespace

// A case that returns is finished; one that breaks goes on to the save and refill at the end.
void RunConsoleCommand(const ConsoleCommand& command) {
    switch (command.kind) {
        case ConsoleCommandKind::None:
            return;
        case ConsoleCommandKind::Default:
            LogInfo("[Pantrix] [Console] change setout to default ", g_settings.DefaultSetout);
            g_currentSetout = g_settings.DefaultSetout;
            break;
        case ConsoleCommandKind::Set:
            // A refused number ends here: the current setout stays, and nothing is saved or
            // refilled.
            if (!host_map::IsSetoutNumber(command.setout)) {
                LogInfo("[Pantrix] [Console] invalid setout number ", command.setout);
                return;
            }
            LogInfo("[Pantrix] [Console] change setout to ", command.setout);
            g_currentSetout = command.setout;
            break;
        case ConsoleCommandKind::Reload:
            Report(std::string(report_text::kReload));
            LoadConfiguration();
            return;
        case ConsoleCommandKind::Undo:
            UndoInPlay();
            return;
        case ConsoleCommandKind::List:
            ListInPlay();
            return;
        case ConsoleCommandKind::Preview:
            // Answered as "set" would answer the number, but the current setout stays.
            if (command.current) {
                PreviewInPlay(g_currentSetout);
            } else if (!host_map::IsSetoutNumber(command.setout)) {
                LogInfo("[Pantrix] [Console] invalid setout number ", command.setout);
            } else {
                PreviewInPlay(command.setout);
            }
            return;
        case ConsoleCommandKind::Save:
        case ConsoleCommandKind::Rename:
        case ConsoleCommandKind::Copy:
        case ConsoleCommandKind::Restore:
            EditSetoutInPlay(SetoutEditOf(command));
            return;
        case ConsoleCommandKind::CampHere:
            MarkCampHere();
            return;
        case ConsoleCommandKind::CampForget:
            ForgetCampHere();
            return;
        case ConsoleCommandKind::Where:
            TellWhere();
            return;
        case ConsoleCommandKind::Invalid:
            // Unlike a bad number after "set", this still refills, from the unchanged setout, and
            // skips the save because no new choice was made.
            LogInfo("[Pantrix] [Console] Invalid Command -> change setout to last valid ",
                    g_currentSetout);
            RefillInPlay();
            return;
    }
    // Only Default and Set get here, after g_currentSetout has its new value.
    SaveLastSetout();
    RefillInPlay();
}

void PollConsoleCommands() {
    // Only a link that is up is known to be non-blocking: any other socket value (0, the invalid
    // value, a closed or unconnected socket) could make the receive wait or touch a stranger.
    if (!g_consoleLink.connected) {
        return;
    }
    // Zeroed on each call, so no bytes of an earlier command can trail a shorter one.
    std::array<char, 1024> buffer{};
    // One byte short of the buffer, so the text always ends inside it.
    const std::int32_t received = net::Receive(g_consoleLink.socket, buffer.data(),
                                               static_cast<std::int32_t>(buffer.size() - 1));
    // kNoData is not a broken link: it passes this test and the parser gets the buffer still all
    // zeros.
    if (received == 0 || received == net::kBroken) {
        g_consoleLink.broken = true;
        return;
    }
    // The view spans all 1024 bytes, not just those received: after 5 bytes of text, 1019 zeros
    // follow.
    RunConsoleCommand(ParseConsoleCommand(std::string_view(buffer.data(), buffer.size())));
}

}  // namespace pantrix
