// Stand-ins for what the console commands call in other areas (settings, last setout file, refill),
// recording each call in one event list.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace console_fakes {

// "save <n>", "refill <n>", "list", "preview <n>" and "load configuration", with n the current
// setout at the call (the setout asked for, for "preview");
// the fake sockets add their calls too.
std::vector<std::string>& Events();

// Runs inside LoadConfiguration, e.g. to change the settings the way a reload would.
void OnLoadConfiguration(std::function<void()> action);

// Clears the events and restores default settings, current setout 0 and a link never tried.
void Reset();

}  // namespace console_fakes
