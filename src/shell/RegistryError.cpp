// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegistryError.h"

namespace kelvaro {

RegistryError::RegistryError(const std::string& valueName)
    : Error("Failed to set data for '" + valueName + "'") {}

} // namespace kelvaro
