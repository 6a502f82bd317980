// SPDX-License-Identifier: GPL-3.0-or-later
#include "ValueErrors.h"

namespace kelvaro {

// Composes the messages that the errors carry: ConvertError quotes the offending text, while the
// two floating-point errors use fixed wording.
ConvertError::ConvertError(const std::string& text)
    : ValueError("'" + text + "' is not a valid integer value") {}

FloatOverflowError::FloatOverflowError() : ValueError("Floating point overflow") {}

InvalidOperationError::InvalidOperationError() : ValueError("Invalid floating point operation") {}

} // namespace kelvaro
