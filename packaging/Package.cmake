# A Debian package of the installation (cpack -G DEB in the build folder). Its dependencies are
# found from the libraries the programs link (dpkg-shlibdeps, package dpkg-dev), plus what no
# library asks for: the font of the window's layout, and Qt's further platform and input plugins
# (on Debian 12 the X11 one comes with the GUI library). tests/package/chroot-install.sh proves
# them enough for an installation without recommends. The desktop database, the MIME database
# and the icon cache are refreshed by the triggers of their packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvaro)
set(CPACK_PACKAGE_CONTACT "Kelvaro developers <kelvaro@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Audio signal generator: tones, sweeps and scripts")
# The extended description, in lines of at most 80 characters as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION [[
Kelvaro plays a steady tone or a linear frequency sweep on a sound device, in
sine, square or triangle form, at a level from 0 to -100 dB. A tone follows
its settings while it plays, and a logarithmic slider from 20 Hz to 20 kHz
retunes it. Four memory slots of sweep settings are kept in preset files, and
scripts of tones, sweeps and pauses run unattended.
.
kelvaro-render computes the same signal without a window, as raw PCM or WAV,
into a file or a pipe, or plays it.]])
set(CPACK_PACKAGE_INSTALL_DIRECTORY kelvaro)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, pulseaudio | pipewire-pulse")
set(CPACK_STRIP_FILES ON)
# The compiler's identification and notes, which Debian's own packages strip as well.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip-notes.cmake)
include(CPack)
