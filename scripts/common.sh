# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by ./run and ./test: the Debian packages the build needs, and their installation.

# Packages needed to build the program and its tools.
KELVARO_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libpulse-dev qt6-base-dev fonts-liberation2)
# Packages needed to build and run the tests and benchmarks.
KELVARO_TEST_PACKAGES=(libgtest-dev libbenchmark-dev libmpfr-dev sox pulseaudio pulseaudio-utils
    pipewire pipewire-pulse wireplumber dbus-daemon
    xvfb xdotool wmctrl openbox x11-utils xdg-utils libfile-mimeinfo-perl shared-mime-info libglib2.0-bin
    at-spi2-core python3-pyatspi desktop-file-utils dpkg-dev lintian debootstrap
    g++-mingw-w64-x86-64 clang-format clang build-essential debhelper devscripts)

# Installs those of the given packages that are missing; updates the package lists only then.
kelvaro_install() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -q &&
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Builds the given targets in $KELVARO_BUILD_DIR (default: build), configured with
# $KELVARO_CMAKE_ARGS, warnings as errors. The folder keeps the arguments it was configured with;
# when they change it is configured afresh, so that an argument left out goes back to its default.
kelvaro_build() {
    local dir=${KELVARO_BUILD_DIR:-build}
    local arguments="-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARO_WERROR=ON ${KELVARO_CMAKE_ARGS:-}"
    local stored="$dir/kelvaro-cmake-arguments"
    if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stored" 2>/dev/null)" != "$arguments" ]; then
        rm -f "$stored"
        cmake --fresh -S . -B "$dir" $arguments || return
        printf '%s\n' "$arguments" >"$stored"
    fi
    cmake --build "$dir" ${1:+--target "$@"}
}
