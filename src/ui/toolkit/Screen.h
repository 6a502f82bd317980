// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace kelvaro::ui {

// Moves the window so that its frame stands in the middle of the primary screen's free area;
// nothing when there is no screen.
void CentreOnScreen(QWidget* window);

} // namespace kelvaro::ui
