#pragma once

#include "toolkit/Layout.h"

#include <QWidget>

namespace kelvaro::ui {

// The progress window of a script run: a fixed dialog frame with no caption buttons.
class TScriptPopup : public QWidget {
public:
    TScriptPopup();

private:
    Layout layout_;
};

} // namespace kelvaro::ui
