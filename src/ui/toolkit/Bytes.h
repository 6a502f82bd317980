// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>

namespace kelvaro::ui {

// The texts of presets and scripts are 8-bit characters: every byte is one character and back,
// so that each byte of a file survives a load, a recall, a store and a save. A character beyond
// Latin-1 becomes '?'.
QString Latin1Text(const std::string& bytes);
std::string Latin1Bytes(const QString& text);

// A path as the system's file functions take it.
std::string FileNameBytes(const QString& path);

} // namespace kelvaro::ui
