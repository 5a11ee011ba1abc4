#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test the project.
# Idempotent: packages already present are left as they are. Run as root or through sudo.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev gettext lld
  # core libraries
  libspdlog-dev libfmt-dev nlohmann-json3-dev libsimpleini-dev libudev-dev libnl-3-dev libnl-route-3-dev
  libqrencode-dev libzint-dev libgif-dev libjpeg62-turbo-dev libpng-dev libtiff-dev libopenjp2-7-dev
  libmng-dev libdeflate-dev zlib1g-dev libsecret-1-dev libunistring-dev libcups2-dev
  # the printer application
  libpappl-dev
  # GUI
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools libgl-dev libxkbcommon-dev libqt6printsupport6
  qt6-l10n-tools fonts-wqy-microhei
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev hyperfine time imagemagick python3-pil xvfb xauth iproute2 iputils-ping
  cups cups-client cups-bsd printer-driver-cups-pdf util-linux socat python3
  # the printer application's conformance tests (ipptool and CUPS's IPP Everywhere tests); its
  # end-to-end tests read the receipts' text with OCR and load its web pages in a headless browser
  cups-ipp-utils tesseract-ocr tesseract-ocr-eng chromium
  # driver print test: a private scheduler with the generic PDF printer, its output read back
  cups-daemon cups-filters poppler-utils
  # the printer application's server benchmark draws its PWG raster job with Ghostscript
  ghostscript
  # the Debian package: its build, lintian, and the install test in a debootstrap chroot
  debhelper dpkg-dev help2man lintian debootstrap desktop-file-utils
  # virtual printer: its fixed bitmap font, zbarimg and ZXingReader to read back the codes it prints
  unifont zbar-tools zxing-cpp-tools
  # the WiFi password tests: a private session bus with a keyring daemon of its own
  dbus-daemon gnome-keyring
  # npm packages: an independent ESC/POS parser and the encoders of the tests, the JavaScript bench peers
  nodejs
)

# The npm packages pinned in bench/peers/package-lock.json, installed into its node_modules
# (git-ignored). Without the registry the tests that use them skip.
install_npm_packages() {
  local peers
  peers="$(cd "$(dirname "$0")/../bench/peers" && pwd)"
  # Debian's nodejs comes without npm; other builds of nodejs bring their own.
  command -v npm >/dev/null || $SUDO apt-get install -y -qq --no-install-recommends npm || true
  # npm ls fails while a pinned package is missing or at another version.
  if ! (cd "$peers" && npm ls --depth=0 >/dev/null 2>&1); then
    (cd "$peers" && npm ci --no-audit --no-fund --silent) ||
      echo "install-deps: npm packages not installed; the tests that need them skip"
  fi
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  install_npm_packages
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_npm_packages
