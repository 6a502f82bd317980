// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Errors injected into the system's open(2) for one path, for the code under test as it calls
// the C library: every other open goes to the kernel as usual.

#include <string>

namespace kelvaro::test_support {

// Until the returned guard goes, opening exactly `path` fails with `error`.
class OpenFault {
public:
    OpenFault(const std::string& path, int error);
    ~OpenFault();
    OpenFault(const OpenFault&) = delete;
    OpenFault& operator=(const OpenFault&) = delete;
};

} // namespace kelvaro::test_support
