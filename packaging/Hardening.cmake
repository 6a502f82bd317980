# Hardening of every program, as Debian builds its packages, in the project's own builds as in a
# packager's:
# - the stack protector on every function with a local array or an address taken (strong);
# - control-flow protection (CET: indirect branch tracking and the shadow stack), where the
#   target has it;
# - position-independent programs (PIE), so that the loader places them at random;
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
include(CheckPIESupported)

add_compile_options(-fstack-protector-strong)
check_cxx_compiler_flag(-fcf-protection KELVARO_HAS_CF_PROTECTION)
if(KELVARO_HAS_CF_PROTECTION)
    add_compile_options(-fcf-protection)
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES CXX)

add_link_options(-Wl,-z,relro -Wl,-z,now)

string(TOUPPER "${CMAKE_BUILD_TYPE}" kelvaro_build_type)
if(NOT KELVARO_SANITIZE AND NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${kelvaro_build_type}}"
                                MATCHES "_FORTIFY_SOURCE")
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=3>)
endif()
