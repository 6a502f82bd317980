#pragma once

#include "toolkit/Layout.h"

#include <QWidget>

namespace kelvaro::ui {

// The frequency slider window: a long, low tool window at its layout position.
class TFreqPopup : public QWidget {
public:
    TFreqPopup();

private:
    Layout layout_;
};

} // namespace kelvaro::ui
