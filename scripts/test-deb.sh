#!/usr/bin/env bash
# Installs the package that scripts/build-deb.sh made into a fresh Debian bookworm system built
# with debootstrap, uses it as a user of that system would, from the terminal and the way the
# desktop menu starts it, and purges it again. Fails when the package does not install, a program
# does not find its plug-ins or data, something is left behind, or the package misses a file.
#
# Needs root (debootstrap, chroot) and Debian's package mirror (QUORLIN_DEBIAN_MIRROR, default
# deb.debian.org). Without root it skips with a message, except in CI where it fails.
# Nothing from the machine is changed: the chroot lives in a temporary folder, and /proc and /dev
# are mounted inside a mount namespace of its own, so they go when the namespace goes.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
  if [ "${CI:-}" = "true" ]; then
    echo "test-deb: needs root" >&2
    exit 1
  fi
  echo "test-deb: skipped: needs root to build a chroot (run it as root or through sudo)" >&2
  exit 0
fi

mirror=${QUORLIN_DEBIAN_MIRROR:-http://deb.debian.org/debian}
version=$(dpkg-parsechangelog -S Version)
deb=$(ls build/deb/quorlin_"$version"_*.deb)
build_tree=$(ls -d build/deb/src/quorlin-"$version"/obj-*)

fail() {
  echo "test-deb: FAILED: $*" >&2
  exit 1
}
step() { echo "test-deb: $* ($((SECONDS - started)) s)"; }
started=$SECONDS

# --- What the package holds, checked against what the build made -----------------------------
contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
expect() { grep -qx "$1" <<<"$contents" || fail "the package lacks $1"; }
for f in /usr/bin/quorlin /usr/bin/quorlinctl /usr/bin/quorlin-vprinter \
  /usr/share/applications/quorlin.desktop /usr/share/icons/hicolor/scalable/apps/quorlin.svg \
  /usr/share/man/man1/quorlin.1.gz /usr/share/man/man1/quorlinctl.1.gz /usr/share/man/man1/quorlin-vprinter.1.gz \
  /usr/share/bash-completion/completions/quorlinctl; do
  expect "$f"
done
grep -Eq '^/(usr/)?lib/udev/rules\.d/60-quorlin\.rules$' <<<"$contents" || fail "the package lacks its udev rules"
plugins=0
for p in "$build_tree"/lib/quorlin/*.so; do
  expect "/usr/lib/quorlin/$(basename "$p")"
  plugins=$((plugins + 1))
done
[ "$plugins" -gt 0 ] || fail "the build made no plug-in"
while IFS= read -r -d '' f; do
  expect "/usr/share/quorlin/${f#data/}"
done < <(find data -type f -print0)
desktop-file-validate packaging/quorlin.desktop || fail "desktop entry"
step "package contents: $plugins plug-ins, every data file, programs, pages, desktop entry, udev rules"

# --- A fresh system ---------------------------------------------------------------------------
root=$(mktemp -d /tmp/quorlin-chroot.XXXXXX)
chmod 755 "$root" # the root folder of the new system: everyone must reach it
trap 'rm -rf --one-file-system "$root"' EXIT
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -30 "$root.debootstrap.log"; rm -f "$root.debootstrap.log"; fail "debootstrap"; }
rm -f "$root.debootstrap.log"
cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
cp /etc/resolv.conf "$root/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d" # no services start in the chroot
chmod +x "$root/usr/sbin/policy-rc.d"
cp "$deb" "$root/tmp/"
step "bookworm system made"

# Runs a command in the chroot with /proc and /dev, in namespaces that end with it.
in_chroot() {
  unshare --mount --pid --fork --kill-child -- sh -c '
    root=$1; shift
    mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" && exec chroot "$root" "$@"' \
    sh "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}
# Runs a command as the ordinary user "tester", from their home, with a desktop session's basics.
as_user() {
  in_chroot runuser -u tester -- env HOME=/home/tester QT_QPA_PLATFORM=offscreen "$@"
}

# --- Install ----------------------------------------------------------------------------------
in_chroot sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/'"$(basename "$deb")" \
  >"$root/tmp/install.log" 2>&1 || { tail -40 "$root/tmp/install.log"; fail "install"; }
in_chroot dpkg --audit | grep . && fail "dpkg --audit reports half-installed packages"
in_chroot useradd --create-home --groups lp,dialout tester
step "installed with its dependencies"

# --- From the terminal ------------------------------------------------------------------------
[ "$(as_user quorlinctl --version)" = "quorlinctl $version" ] || fail "quorlinctl --version"
paths=$(as_user sh -c 'cd /tmp && quorlinctl paths')
echo "$paths"
grep -Eqx 'data: +/usr/share/quorlin' <<<"$paths" || fail "quorlinctl paths: data folder"
grep -Eqx 'settings: +/home/tester/\.config/quorlin/Printer\.ini' <<<"$paths" || fail "quorlinctl paths: settings"
as_user sh -c 'cd / && quorlinctl traditional --class 58 --output /tmp/sample.bin' ||
  fail "quorlinctl traditional (the installed sample)"
[ -s "$root/tmp/sample.bin" ] || fail "the traditional sample printed nothing"
in_chroot sh -c 'for p in /usr/lib/quorlin/*.so; do ldd "$p"; done' | grep 'not found' &&
  fail "a plug-in's libraries are missing"
# driver-test loads its print library only when it runs; with no print spooler in the chroot it
# must get as far as asking for the default printer (exit 2), not fail to load (exit 1).
set +e
driver=$(as_user quorlinctl driver-test 2>&1)
status=$?
set -e
[ "$status" -eq 2 ] || fail "quorlinctl driver-test: exit $status, $driver"
as_user quorlin-vprinter --help >/dev/null || fail "quorlin-vprinter --help"
# Files of any size go out in pieces: 3 GB under a 1 GB address-space limit. A file that must be
# read whole (hexadecimal) and does not fit ends with a message and exit 1, never an abort.
as_user sh -c 'cd /tmp && truncate -s 3G big.bin && truncate -s 1500M big.hex'
as_user prlimit --as=$((1 << 30)) quorlinctl send --file /tmp/big.bin --output /dev/null >/dev/null ||
  fail "a 3 GB file did not stream under a 1 GB address-space limit"
set +e
oom=$(as_user prlimit --as=$((1 << 30)) quorlinctl send --hex --file /tmp/big.hex --output /dev/null 2>&1)
status=$?
set -e
[ "$status" -eq 1 ] && grep -q "not enough memory" <<<"$oom" ||
  fail "running out of memory: exit $status, $oom"
in_chroot rm -f /tmp/big.bin /tmp/big.hex
# The installed completion, as bash runs it at a Tab after "quorlinctl s".
as_user bash -c '. /usr/share/bash-completion/completions/quorlinctl
  COMP_WORDS=(quorlinctl s); COMP_CWORD=1; _quorlinctl; printf "%s\n" "${COMPREPLY[@]}"' | grep -qx send ||
  fail "the bash completion does not offer send"
step "terminal: version, paths, installed sample, plug-in libraries, driver test library, memory bounds, completion"

# --- From the menu: the desktop entry's command, started from / with the session's environment -
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/quorlin.desktop")
as_user sh -c "cd / && QUORLIN_QUIT_WHEN_IDLE=1 exec $exec_line" || fail "$exec_line did not start"
log="$root/home/tester/.local/state/quorlin/logs/app.log"
[ -f "$log" ] || fail "the window left no log"
grep -q 'Load library .* fail' "$log" && { cat "$log"; fail "the window did not find its language plug-in"; }
grep -q 'GetLangList result:.*zh_CN' "$log" || { cat "$log"; fail "the window found no installed translation"; }
step "menu: the window started, loaded its plug-in from /usr/lib/quorlin and the translations"

# --- Uninstall --------------------------------------------------------------------------------
files=$(in_chroot dpkg -L quorlin)
in_chroot sh -c 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quorlin' >"$root/tmp/purge.log" 2>&1 ||
  { cat "$root/tmp/purge.log"; fail "purge"; }
case "$(in_chroot dpkg-query -W -f='${Status}' quorlin 2>/dev/null || true)" in
  *"ok installed"* | *config-files*) fail "quorlin is still installed" ;;
esac
left=$(while IFS= read -r f; do [ -e "$root$f" ] && [ ! -d "$root$f" ] && echo "$f"; done <<<"$files" || true)
[ -z "$left" ] || fail "purge left files behind: $left"
for d in /usr/lib/quorlin /usr/share/quorlin /usr/share/doc/quorlin; do
  [ ! -e "$root$d" ] || fail "purge left $d behind"
done
step "purged, nothing left behind"
echo "test-deb: passed in $((SECONDS - started)) s"
