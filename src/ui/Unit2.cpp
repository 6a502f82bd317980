// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Unit2.h"

#include "ui/Application.h"
#include "ui/ProgramIcon.h"
#include "ui/Unit1.h"
#include "ui/toolkit/Dispatch.h"
#include "ui/toolkit/Screen.h"
#include "ui/toolkit/Shortcuts.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QUrl>

namespace kelvaro::ui {

QString MakerPageAddress() {
    return QStringLiteral(KELVARO_HOME_PAGE);
}

QString MakerPageCaption() {
    const QUrl url(MakerPageAddress());
    return url.toString(QUrl::RemoveScheme).mid(2); // drops the "//" before the host
}

TAboutBox::TAboutBox(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint) {
    const Layout& l = layout_;
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setFont(l.Font(Layout::kWindowFontPixels));
    setFixedSize(l.Scaled(238), l.Scaled(268));
    // Modal to the main window, and to no other: the slider window stays usable.
    setWindowModality(Qt::WindowModal);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    l.Place(Panel1, 5, 10, 228, 209);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(ProgramIconPixmap(l.Scaled(40)));
    l.Place(ProgramIcon, 15, 10, 40, 40);

    ProductName = new QLabel(QStringLiteral("Kelvaro"), Panel1);
    ProductName->setWordWrap(true);
    ProductName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l.Place(ProductName, 65, 14, 157, 19);

    Version = new QLabel(QStringLiteral("Version 2.0"), Panel1);
    Version->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l.Place(Version, 65, 32, 66, 16);

    // Positions inside Panel1 count from its corner: x 26 here is 31 in the window.
    Label1 = new LinkLabel(MakerPageCaption(), Panel1);
    QFont linkFont = l.Font(13);
    linkFont.setUnderline(true);
    Label1->setFont(linkFont);
    // A changed copy has no effect until setPalette hands it back.
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    Label1->setPalette(palette);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setCursor(Qt::PointingHandCursor);
    l.Place(Label1, 26, 178, 181, 16);
    Label1->OnClick = [this] { Label1Click(); };

    OKButton = new Button(QStringLiteral("OK"), this);
    l.Place(OKButton, 74, 230, 92, 30);
    // Qt acts on this flag by itself only inside a QDialog, and this box is a plain QWidget.
    OKButton->setDefault(true);
    OKButton->OnClick = [this] { OKButtonClick(); };
    new DefaultButton(this, OKButton);
}

void TAboutBox::OKButtonClick() {
    close();
}

// Runs before the box is hidden, so the main window can already take the activation when the box
// disappears.
void TAboutBox::FormClose() {
    Generator->setEnabled(true);
}

void TAboutBox::Label1Click() {
    QDesktopServices::openUrl(QUrl(MakerPageAddress()));
}

void TAboutBox::closeEvent(QCloseEvent* event) {
    Dispatch([this] { FormClose(); });
    event->accept();
}

void TAboutBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    CentreOnScreen(this);
    OKButton->setFocus(Qt::OtherFocusReason);
}

} // namespace kelvaro::ui
