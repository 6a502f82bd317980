// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace kelvaro::ui {

// One of the windows' file dialogs, with the settings it keeps between uses.
struct FileDialog {
    enum class Kind { Open, Save };

    Kind DialogKind = Kind::Open;
    QString DefaultExt; // appended to a chosen name that has no extension
    QString FileName;   // proposed when the dialog opens; the last chosen name afterwards
    QString Filter;     // pairs of description and pattern, separated by "|"

    // Shows the dialog modally through the current runner. On a confirmed name, stores it in
    // FileName (with DefaultExt added where needed) and returns true; false when cancelled.
    bool Execute();
};

// What actually asks the user; the windows only see FileDialog, so tests put their own here.
class FileDialogRunner {
public:
    virtual ~FileDialogRunner() = default;
    // The name the user confirmed, as chosen, or nothing for a cancel.
    virtual std::optional<QString> Run(const FileDialog& dialog) = 0;
};

// The runner in use; by default Qt's own file dialog, which asks nothing before it replaces a file.
FileDialogRunner& FileDialogs();
// Replaces the runner (nullptr: back to Qt's dialog). The caller keeps ownership.
void SetFileDialogs(FileDialogRunner* runner);

// "A|*.a|B|*.*" as Qt's name filters: "A (*.a)", "B (*)" (every file).
QStringList NameFiltersOf(const QString& filter);

} // namespace kelvaro::ui
