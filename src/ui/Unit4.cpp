// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Unit4.h"

#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/toolkit/Controls.h"
#include "ui/toolkit/Dispatch.h"
#include "ui/toolkit/Screen.h"

#include <QCloseEvent>
#include <QLabel>

namespace kelvaro::ui {

TScriptPopup::TScriptPopup()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("ScriptPopup"));
    setWindowTitle(QStringLiteral("Running Script..."));
    setFont(layout_.Font(13));
    setFixedSize(layout_.Scaled(208), layout_.Scaled(66));

    Button1 = new Button(QStringLiteral("Cancel"), this);
    layout_.Place(Button1, 22, 9, 75, 24);
    Button1->OnClick = [this] { Button1Click(); };
    Button2 = new Button(QStringLiteral("Next"), this);
    layout_.Place(Button2, 114, 9, 76, 24);
    Button2->OnClick = [this] { Button2Click(); };
    Label1 = new QLabel(this);
    Label1->setAlignment(Qt::AlignCenter);
    layout_.Place(Label1, 23, 39, 165, 16);
}

void TScriptPopup::Button1Click() {
    Generator->StopTone();
    hide();
}

void TScriptPopup::Button2Click() {
    if (Generator->Playing) {
        Generator->StopTone();
    } else {
        // No tone is playing, so there is none to stop; the flag asks the running delay to end.
        Generator->SkipRequested = true;
    }
}

void TScriptPopup::closeEvent(QCloseEvent* event) {
    // This call does not come from a Button, so it needs its own Dispatch to keep an error from
    // escaping into Qt's event handling.
    Dispatch([this] { Button1Click(); });
    event->accept();
}

void TScriptPopup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    CentreOnScreen(this);
}

} // namespace kelvaro::ui
