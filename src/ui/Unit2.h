// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/toolkit/Controls.h"
#include "ui/toolkit/Layout.h"
#include "ui/toolkit/LinkLabel.h"

#include <QFrame>
#include <QLabel>

namespace kelvaro::ui {

// The about box: the program's icon, name and version, and the link to the maker's web page.
// Shown modeless; the main window is disabled while it is open.
class TAboutBox : public QWidget {
public:
    // A window of its own that belongs to the main window: the window manager keeps it above that
    // one, and a click on the main window does not bury it.
    explicit TAboutBox(QWidget* mainWindow);

    void OKButtonClick();
    void FormClose();
    void Label1Click();

    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    LinkLabel* Label1;
    Button* OKButton;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Layout layout_;
};

// The maker's web page, in full and as Label1 shows it (without its scheme).
QString MakerPageAddress();
QString MakerPageCaption();

} // namespace kelvaro::ui
