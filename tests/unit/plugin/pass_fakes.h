// The fake steps around the console link (pass_fakes.cpp) and what the tests of the whole pass
// share over them: a fresh start, the actions the fakes recorded, and the keys the tests press.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pass_fakes {

// Virtual-key codes.
constexpr std::int32_t kBackspace = 0x08;
constexpr std::int32_t kEnd = 0x23;
constexpr std::int32_t kHome = 0x24;
constexpr std::int32_t kF1 = 0x70;
// Each modifier has a left and a right key.
constexpr std::int32_t kRightShift = 0xA1;
constexpr std::int32_t kLeftCtrl = 0xA2;
constexpr std::int32_t kLeftAlt = 0xA4;

// No lines, events, sockets, pad state or link; default settings; setout 7 in play.
void ResetPass();

// What a pass did besides asking for keys and waiting: the saves, refills and undos, untimed.
std::vector<std::string> Actions();

}  // namespace pass_fakes
