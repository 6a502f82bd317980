// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/Bytes.h"

#include <QFile>

namespace kelvaro::ui {

// Converts byte strings to Qt text and back as Latin-1, and paths to the file name encoding Qt
// uses for the system.
QString Latin1Text(const std::string& bytes) {
    // The explicit size carries zero bytes through; without it the text would end at the first
    // one.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string Latin1Bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

std::string FileNameBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace kelvaro::ui
