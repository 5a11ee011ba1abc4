#!/bin/sh
# Runs a test program inside a private session bus with its own unlocked keyring daemon, so that
# it never touches the user's keyring. Usage: dbus-run-session -- with-keyring.sh PROGRAM [ARGS]
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
printf 'test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
export QUORLIN_TEST_KEYRING=1
"$@"
