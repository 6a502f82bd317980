#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian package PACKAGE.deb with --no-install-recommends into a fresh Debian 12
# (debootstrap --variant=minbase), which proves its Depends complete: there kelvaro-render renders
# a sweep byte for byte as the build tree's does, and kelvaro opens its window on an Xvfb of the
# host (its socket shared into the chroot, so that the chroot holds nothing but the package and
# what it depends on) and ends from its File menu. Then the package is removed again.
# Needs root (sudo otherwise), network access to the mirror (KELVARO_DEBIAN_MIRROR) and
# debootstrap, xvfb and xdotool on the host; takes a few minutes.
set -euo pipefail
package=$(realpath "$1")
render=$(realpath "${2:-build/tools/render/kelvaro-render}")
mirror=${KELVARO_DEBIAN_MIRROR:-http://deb.debian.org/debian}
if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=KELVARO_DEBIAN_MIRROR "$0" "$package" "$render"
fi

# The host's side: an Xvfb of its own, and xdotool helpers (e2e_fail, e2e_window, ...).
. "$(dirname "$0")/../e2e/e2e-lib.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvaro-chroot.XXXXXX")
root=$work/root
cleanup() {
    for mount in "$root/tmp/.X11-unix" "$root/dev/pts" "$root/dev" "$root/proc"; do
        if mountpoint -q "$mount" 2>/dev/null; then
            umount -l "$mount"
        fi
    done
    rm -rf --one-file-system "$work"
    e2e_cleanup
}
trap cleanup EXIT
chroot_environment=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8)
in_chroot() {
    chroot "$root" "${chroot_environment[@]}" "$@"
}

echo "debootstrap bookworm from $mirror" >&2
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    e2e_fail "debootstrap: $(tail -n 5 "$work/debootstrap.log")"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"

cp "$package" "$root/tmp/kelvaro.deb"
in_chroot apt-get update -q >/dev/null
in_chroot env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends /tmp/kelvaro.deb >"$work/install.log" 2>&1 ||
    e2e_fail "install: $(tail -n 20 "$work/install.log")"

# The same sweep from the installed program and from the build tree.
settings=(--mode sweep --init 20 --final 20000 --duration 2 --level -3 --wave triangle)
in_chroot kelvaro-render "${settings[@]}" -o /tmp/sweep.pcm
"$render" "${settings[@]}" -o "$work/sweep.pcm"
cmp "$root/tmp/sweep.pcm" "$work/sweep.pcm" || e2e_fail "the installed kelvaro-render renders otherwise"

# The window, on the host's X server, found and closed from the host.
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
e2e_start chroot "$root" "${chroot_environment[@]}" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR=/tmp \
    kelvaro 2>"$work/kelvaro.log"
kelvaro=$e2e_pid
window=$(e2e_window '^Kelvaro V2\.0$')
e2e_keys "$window" ctrl+x
e2e_wait_exit "$kelvaro" 30
[ "$e2e_status" -eq 0 ] || e2e_fail "kelvaro exited with $e2e_status: $(cat "$work/kelvaro.log")"
[ -f "$root/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf" ] ||
    e2e_fail "the layout's font is not installed"

in_chroot env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q kelvaro >/dev/null
[ ! -e "$root/usr/bin/kelvaro" ] || e2e_fail "removing the package left /usr/bin/kelvaro"
echo "kelvaro installs with --no-install-recommends, renders, opens its window and is removed"
