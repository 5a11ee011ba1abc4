#!/bin/sh
# Every build/NAME/bin/ a readme shows is a folder the project's scripts build (cmake -B build/NAME),
# so that a command copied from a readme finds its program. Usage: build-paths.sh SOURCE_DIR
set -eu
cd "$1"
made=$(grep -ho -- '-B build/[A-Za-z0-9_-]*' scripts/*.sh bench/*.sh | sed 's|-B build/||' | sort -u)
status=0
for readme in README.md tools/*/README.md; do
  for dir in $(grep -o 'build/[A-Za-z0-9_-]*/bin/' "$readme" | sed 's|^build/||; s|/bin/$||' | sort -u); do
    if ! printf '%s\n' "$made" | grep -qx -- "$dir"; then
      echo "$readme: build/$dir/bin/ is no folder the scripts build (they build: $(echo $made))"
      status=1
    fi
  done
done
exit "$status"
