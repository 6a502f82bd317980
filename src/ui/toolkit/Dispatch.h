#pragma once

#include <functional>

namespace kelvaro::ui {

// Runs one event handler. An error that leaves it ends the handler only: its message is shown in
// a message box captioned with the application title, and the program goes on with the state
// the handler left. Every handler of the windows is run through here.
void Dispatch(const std::function<void()>& handler);

} // namespace kelvaro::ui
