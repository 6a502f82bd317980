#pragma once

#include <QString>

namespace kelvaro::ui {

// The name under which the application as a whole is shown; the caption of its message boxes.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// A modal message box with one OK button, captioned with the application title.
void ShowMessage(const QString& text);

} // namespace kelvaro::ui
