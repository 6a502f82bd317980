// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ProgramIcon.h"

namespace kelvaro::ui {

// Builds an icon from six square PNG resources, 16 to 256 pixels wide; the pixmap is taken from an
// icon built anew on each call.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/kelvaro/icons/kelvaro-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

QPixmap ProgramIconPixmap(int size) {
    return ProgramIcon().pixmap(size, size);
}

} // namespace kelvaro::ui
