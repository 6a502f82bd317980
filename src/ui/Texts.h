// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kelvaro::ui {

// The program's own texts: the captions of the ON/OFF button and its messages.
namespace Texts {
inline QString On() {
    return QStringLiteral("ON");
}
inline QString Off() {
    return QStringLiteral("OFF");
}
inline QString Wait() {
    return QStringLiteral("Wait");
}
inline QString Help() {
    return QStringLiteral(
        "Please move the mouse over the feature in question, and a pop up hint will appear! ");
}
} // namespace Texts

} // namespace kelvaro::ui
