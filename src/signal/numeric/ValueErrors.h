// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Error.h"

#include <string>

namespace kelvaro {

// A setting whose text or value cannot give a signal.
class ValueError : public Error {
public:
    using Error::Error;
};

// A text that is no whole number where one is required.
class ConvertError : public ValueError {
public:
    explicit ConvertError(const std::string& text);
};

class FloatOverflowError : public ValueError {
public:
    FloatOverflowError();
};

class InvalidOperationError : public ValueError {
public:
    InvalidOperationError();
};

// A setting that converts but lies outside what a buffer can hold.
class RangeError : public ValueError {
public:
    using ValueError::ValueError;
};

} // namespace kelvaro
