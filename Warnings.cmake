# The warnings of every build of the project's code, all of them errors: the main build, the fuzz
# targets and the Windows check of the shell.
set(KELVARO_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
                     -Wpedantic -Werror)
