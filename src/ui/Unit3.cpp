#include "Unit3.h"

namespace kelvaro::ui {

TFreqPopup::TFreqPopup()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FreqPopup"));
    setWindowTitle(QStringLiteral("Frequency"));
    setFont(layout_.Font(Layout::kWindowFontPixels));
    setFixedSize(layout_.Scaled(985), layout_.Scaled(55));
    move(layout_.Scaled(203), layout_.Scaled(392));
}

} // namespace kelvaro::ui
