// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/MenuItem.h"

#include "ui/toolkit/Dispatch.h"

#include <QAction>

namespace kelvaro::ui {

void BindMenuClick(QAction* item, std::function<void()> handler) {
    QObject::connect(item, &QAction::triggered, item, [item, handler = std::move(handler)] {
        if (item->isCheckable()) {
            // Qt has already flipped the mark; give it back so that the handler decides.
            const bool blocked = item->blockSignals(true);
            item->setChecked(!item->isChecked());
            item->blockSignals(blocked);
        }
        Dispatch(handler);
    });
}

} // namespace kelvaro::ui
