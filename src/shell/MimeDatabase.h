// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kelvaro::shell {

// True when the shared MIME database in `mimeFolder` (a data folder's mime/, as
// update-mime-database leaves it) maps the glob "*" + `suffix` to a type: in its cache
// (mime.cache) or its globs files (globs2, globs). A package file alone maps nothing, as the
// desktop reads only these. `suffix` is lower case, such as ".kvs".
bool MimeDatabaseMapsSuffix(const std::string& mimeFolder, const std::string& suffix);

} // namespace kelvaro::shell
