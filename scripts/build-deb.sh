#!/usr/bin/env bash
# Builds the Debian package quorlin from the working tree and checks it with lintian.
#
# The tree's files (tracked and new ones, nothing ignored such as build/) are copied to
# build/deb/src/quorlin-VERSION and built there with dpkg-buildpackage, so that the package never
# picks up a developer's build folders and the source tree stays clean. Results in build/deb:
#   quorlin_VERSION_ARCH.deb, its .changes, .dsc and source tarball, and lintian.log.
# Exits non-zero when the build fails or lintian reports an error.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/deb
version=$(dpkg-parsechangelog -S Version)
project_version=$(sed -n 's/^project(quorlin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [ "$version" != "$project_version" ]; then
  echo "build-deb: debian/changelog says $version but CMakeLists.txt says $project_version" >&2
  exit 1
fi

rm -rf "$out"
src="$out/src/quorlin-$version"
mkdir -p "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude=./build -cf - . | tar -xf - -C "$src"
fi

start=$SECONDS
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc)
echo "build-deb: package built in $((SECONDS - start)) s"
mv "$out"/src/quorlin_"$version"* "$out"/src/quorlin-dbgsym_"$version"* "$out"/ 2>/dev/null || true

start=$SECONDS
changes=$(ls "$out"/quorlin_"$version"_*.changes)
status=0
lintian --fail-on error --display-info "$changes" >"$out/lintian.log" 2>&1 || status=$?
cat "$out/lintian.log"
echo "build-deb: lintian took $((SECONDS - start)) s: $(grep -c '^E: ' "$out/lintian.log" || true) errors," \
  "$(grep -c '^W: ' "$out/lintian.log" || true) warnings"
exit "$status"
