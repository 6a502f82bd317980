#include "Unit4.h"

namespace kelvaro::ui {

TScriptPopup::TScriptPopup()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("ScriptPopup"));
    setWindowTitle(QStringLiteral("Running Script..."));
    setFont(layout_.Font(13));
    setFixedSize(layout_.Scaled(208), layout_.Scaled(66));
}

} // namespace kelvaro::ui
