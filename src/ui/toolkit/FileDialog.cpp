// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/FileDialog.h"

#include "ui/toolkit/Dispatch.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace kelvaro::ui {
namespace {

// Asks the user for a file name and keeps the answer in the FileDialog that was executed. Execute
// passes itself to the current runner, adds a missing extension and stores the name; a cancel
// leaves FileName as it was. The runner is Qt's dialog unless SetFileDialogs has put another into
// the shared pointer. Runners get the settings as const, so the result goes back only through the
// returned name.
class QtFileDialogRunner : public FileDialogRunner {
public:
    std::optional<QString> Run(const FileDialog& settings) override {
        QFileDialog dialog(QApplication::activeWindow());
        const bool save = settings.DialogKind == FileDialog::Kind::Save;
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving may name a file that does not exist yet; opening takes only one that does.
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilters(NameFiltersOf(settings.Filter));
        dialog.setDefaultSuffix(settings.DefaultExt);
        if (!settings.FileName.isEmpty()) {
            dialog.selectFile(settings.FileName);
        }
        QueuedEvents queued;
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return dialog.selectedFiles().first();
    }
};

FileDialogRunner* currentRunner = nullptr;

} // namespace

bool FileDialog::Execute() {
    std::optional<QString> chosen = FileDialogs().Run(*this);
    if (!chosen) {
        return false;
    }
    // Qt's dialog is given the suffix itself; this covers a runner that returns the bare name.
    // With DefaultExt "txt", "a" becomes "a.txt" and "a.b" stays.
    if (!DefaultExt.isEmpty() && QFileInfo(*chosen).suffix().isEmpty()) {
        *chosen += QLatin1Char('.') + DefaultExt;
    }
    FileName = *chosen;
    return true;
}

FileDialogRunner& FileDialogs() {
    static QtFileDialogRunner qtRunner;
    return currentRunner != nullptr ? *currentRunner : qtRunner;
}

void SetFileDialogs(FileDialogRunner* runner) {
    currentRunner = runner;
}

QStringList NameFiltersOf(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Needing i + 1 in range drops a description without a pattern: "A|*.a|B" gives only "A
    // (*.a)", and an empty filter gives no entry.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // "*.*" means every file, as on the system the filters come from; here it would hide
        // every name without a dot.
        const QString pattern =
            parts[i + 1] == QLatin1String("*.*") ? QStringLiteral("*") : parts[i + 1];
        // One arg call fills both places at once, so a "%2" within a description is left alone.
        filters << QStringLiteral("%1 (%2)").arg(parts[i], pattern);
    }
    return filters;
}

} // namespace kelvaro::ui
