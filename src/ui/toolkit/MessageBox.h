// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>

namespace kelvaro::ui {

// The name under which the application as a whole is shown; the caption of its message boxes.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// A modal message box with one OK button, captioned with the application title.
void ShowMessage(const QString& text);

// A message box at least as wide as its caption needs in the title bar that a window manager
// draws, beside the buttons it puts there (Qt allows 50 pixels for those, in which a caption
// such as "Kelvaro" loses its middle). Never wider than the screen.
class CaptionedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    // The width that the caption and the frame's buttons need, in the window system's title font.
    static int CaptionWidth(const QString& caption);

protected:
    bool event(QEvent* event) override;

private:
    void ReserveCaptionWidth();
};

} // namespace kelvaro::ui
