// The Help menu of the main window.
#include "Application.h"
#include "Texts.h"
#include "Unit1.h"
#include "Unit2.h"
#include "toolkit/MessageBox.h"

namespace kelvaro::ui {

void TGenerator::About1Click() {
    // Modeless, yet the main window takes no input until the box closes.
    setEnabled(false);
    AboutBox->show();
    AboutBox->raise();
    AboutBox->activateWindow();
}

void TGenerator::Help1Click() {
    ShowMessage(Texts::Help());
}

} // namespace kelvaro::ui
