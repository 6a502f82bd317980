#!/usr/bin/env bash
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

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvaro-chroot.XXXXXX")
root=$work/root
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    for mount in "$root/tmp/.X11-unix" "$root/dev/pts" "$root/dev" "$root/proc"; do
        mountpoint -q "$mount" 2>/dev/null && umount -l "$mount"
    done
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 124' TERM INT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
in_chroot() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}

echo "debootstrap bookworm from $mirror" >&2
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    fail "debootstrap: $(tail -n 5 "$work/debootstrap.log")"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"

cp "$package" "$root/tmp/kelvaro.deb"
in_chroot apt-get update -q >/dev/null
in_chroot env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends /tmp/kelvaro.deb >"$work/install.log" 2>&1 ||
    fail "install: $(tail -n 20 "$work/install.log")"
in_chroot dpkg-query -W kelvaro fonts-liberation2 qt6-qpa-plugins

# The same sweep from the installed program and from the build tree.
settings=(--mode sweep --init 20 --final 20000 --duration 2 --level -3 --wave triangle)
in_chroot kelvaro-render "${settings[@]}" -o /tmp/sweep.pcm
"$render" "${settings[@]}" -o "$work/sweep.pcm"
cmp "$root/tmp/sweep.pcm" "$work/sweep.pcm" || fail "the installed kelvaro-render renders otherwise"

# The window, on the host's X server, found and closed from the host.
mkdir -p "$root/tmp/.X11-unix"
Xvfb -displayfd 3 -dpi 120 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" \
    2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
display=:$(head -n 1 "$work/display")
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
in_chroot env DISPLAY="$display" XDG_RUNTIME_DIR=/tmp kelvaro >"$work/kelvaro.log" 2>&1 &
kelvaro_pid=$!
window=$(DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible --name '^Kelvaro V2\.0$' |
    head -n 1) || fail "no main window: $(cat "$work/kelvaro.log")"
DISPLAY=$display xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+x
for _ in $(seq 300); do
    kill -0 "$kelvaro_pid" 2>/dev/null || break
    sleep 0.1
done
status=0
kill -0 "$kelvaro_pid" 2>/dev/null && { kill "$kelvaro_pid"; fail "kelvaro still runs after Ctrl+X"; }
wait "$kelvaro_pid" || status=$?
[ "$status" -eq 0 ] || fail "kelvaro exited with $status: $(cat "$work/kelvaro.log")"
[ -f "$root/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf" ] ||
    fail "the layout's font is not installed"

in_chroot env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q kelvaro >/dev/null
[ ! -e "$root/usr/bin/kelvaro" ] || fail "removing the package left /usr/bin/kelvaro"
echo "kelvaro installs with --no-install-recommends, renders, opens its window and is removed"
