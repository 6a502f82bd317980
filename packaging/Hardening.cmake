# SPDX-License-Identifier: GPL-3.0-or-later
# Hardening of every program, as Debian builds its packages, in the project's own builds as in a
# packager's:
# - the stack protector on every function with a local array or an address taken (strong);
# - control-flow protection (CET: indirect branch tracking and the shadow stack), where the
#   target has it;
# - position-independent programs (PIE), so that the loader places them at random. Debian's GCC
#   and clang build them so by default, and the project's libraries then hold -fPIE code, which
#   calls its own functions directly; only a compiler that does not is asked for it, since
#   CMake's way gives every library -fPIC code, whose calls between global functions go through
#   the PLT and are not inlined (they could be interposed);
# - relocations read-only after start (RELRO) and all bound at start (bindnow): full RELRO;
# - the C library's checked variants of memory and string functions (fortify). Level 3 checks
#   against sizes known only at run time too, which is what most of the programs' copies have.
#   Fortify needs the optimizer, so it is added only to the optimized build types, and it is
#   left out of the sanitizer builds, whose own checks it would hide. A packager's flags that
#   already choose a level (dpkg-buildflags' CPPFLAGS, which debhelper appends to CXXFLAGS) keep
#   theirs: defining it a second time would be a redefinition warning on every file.
# Flags that a packager's build passes as well (-fstack-protector-strong, -Wl,-z,relro) are the
# same options repeated, which the compiler and the linker take as one.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckPIESupported)

add_compile_options(-fstack-protector-strong)
check_cxx_compiler_flag(-fcf-protection KELVARO_HAS_CF_PROTECTION)
if(KELVARO_HAS_CF_PROTECTION)
    add_compile_options(-fcf-protection)
endif()

check_cxx_source_compiles("#ifndef __PIE__\n#error not PIE\n#endif\nint main() {}"
                          KELVARO_PIE_BY_DEFAULT)
if(NOT KELVARO_PIE_BY_DEFAULT)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    check_pie_supported(LANGUAGES CXX)
endif()

add_link_options(-Wl,-z,relro -Wl,-z,now)

string(TOUPPER "${CMAKE_BUILD_TYPE}" kelvaro_build_type)
if(NOT KELVARO_SANITIZE AND NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${kelvaro_build_type}}"
                                MATCHES "_FORTIFY_SOURCE")
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=3>)
endif()
