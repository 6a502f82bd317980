# SPDX-License-Identifier: GPL-3.0-or-later
# The warnings of every build of the project's code: the main build, the fuzz targets and the
# Windows check of the shell. They are errors only where KELVARO_WERROR asks for it (./test and
# .ci/run do), so that a packager's compiler or flags that warn of something new still build.
option(KELVARO_WERROR "Treat the project's warnings as errors" OFF)
set(KELVARO_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
                     -Wpedantic)
if(KELVARO_WERROR)
    list(APPEND KELVARO_WARNINGS -Werror)
endif()
