// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every error the signal core raises, for the callers that report them.

#include "base/Error.h"
#include "base/FileErrors.h"
#include "signal/formats/InOutError.h"
#include "signal/numeric/ValueErrors.h"
#include "signal/stream/SignalStream.h"
