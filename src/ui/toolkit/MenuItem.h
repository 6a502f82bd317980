// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QAction;

namespace kelvaro::ui {

// Runs the handler when the user chooses the menu item (by the menu or its shortcut), through
// Dispatch. A check item's mark is left to the handler: it still shows the state from before the
// choice, and changing it from code runs nothing.
void BindMenuClick(QAction* item, std::function<void()> handler);

} // namespace kelvaro::ui
