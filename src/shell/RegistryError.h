// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Error.h"

#include <string>

namespace kelvaro {

// The desktop's file type registration could not be written; the name is that of the value
// that could not be set (empty for the default value).
class RegistryError : public Error {
public:
    explicit RegistryError(const std::string& valueName);
};

} // namespace kelvaro
