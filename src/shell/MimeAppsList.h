// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace kelvaro::shell {

// The text of a mimeapps.list with `entry` as the default application of each of `types`.
// A key that the group [Default Applications] holds already, also written as "key = value", gets
// the new value in its own line; a missing key is added after the group's last entry, or in a
// new group at the end. Line ends follow the file (LF or CR LF); every other byte stays as it
// was.
std::string WithDefaultApplication(const std::string& list, const std::vector<std::string>& types,
                                   const std::string& entry);

} // namespace kelvaro::shell
