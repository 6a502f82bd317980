# Hardening of every program, as Debian builds its packages: relocations read-only and bound at
# start (bindnow), and the C library's checked variants of memory and string functions (fortify).
# Level 3 checks against sizes known only at run time too, which is what most of the programs'
# copies have. Fortify needs the optimizer and is left out of the sanitizer builds, whose own
# checks it would hide.
add_link_options(-Wl,-z,relro -Wl,-z,now)
if(NOT KELVARO_SANITIZE)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=3>)
endif()
