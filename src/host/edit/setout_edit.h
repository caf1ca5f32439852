// Setout changes made from anywhere: what the player carries saved as a setout, a setout renamed,
// one setout copied over another, one put back from a backup. Only setout records change: carried
// items and storage are only read, and each setout record's first 8 bytes and bytes 688 to 999,
// and bytes 8 to 15 of every entry, are never touched.
#pragma once

#include <cstdint>
#include <string>

#include "host/play/refill.h"

namespace pantrix {

enum class SetoutEditKind : std::uint8_t {
    Save,  // setout `setout`'s entries and trailing block become the carried ones; `name` if named
    Rename,   // setout `setout`'s name becomes `name`
    Copy,     // setout `target`'s name, entries and trailing block become setout `setout`'s
    Restore,  // setout `setout` as the newest backup of the save made before it holds it
};

struct SetoutEdit {
    SetoutEditKind kind = SetoutEditKind::Save;
    std::int32_t setout = 0;
    std::int32_t target = 0;  // Copy only
    bool named = false;       // Save: a name was given
    std::string name;         // as given: at most 39 bytes, no control characters
};

// The change on the detected save, without the in-play test. Refused with one line (a setout that
// does not exist, a name that does not fit, an unnamed setout saved without a name, a take-back of
// a refill pending, save data not readable or writable, no backup); before the save's first change
// in the session its backup must be written. Every store is one 8-byte compare-and-exchange against
// what was read: a word the game changed meanwhile stops the change, which is taken back, the
// game's value kept. A landed change that wrote something is the one undo undoes.
RunOutcome EditSetout(const SetoutEdit& edit);

// The change on the save in play: the request's own checks, then ReadyToWriteInPlay, then
// EditSetout; ends with the outcome's sound.
void EditSetoutInPlay(const SetoutEdit& edit);

}  // namespace pantrix
