// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>

namespace kelvaro::ui {

// The program's icon at every size it was rendered to (packaging/kelvaro.svg).
QIcon ProgramIcon();
// The icon drawn at the given size.
QPixmap ProgramIconPixmap(int size);

} // namespace kelvaro::ui
