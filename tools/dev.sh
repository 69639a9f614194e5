#!/usr/bin/env bash
# Installs what is missing, builds, and then starts Filomat or runs every test.
#   tools/dev.sh start   build and start Filomat
#   tools/dev.sh test    build and run all tests
#   tools/dev.sh package build the Debian package build/filomat_*.deb and check it
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${FILOMAT_BUILD_DIR:-$ROOT/build}

# Package names that Debian 12, Debian 13 and Ubuntu 24.04 all carry.
PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libtiff-dev libjpeg-dev libsqlite3-dev
          libgraphicsmagick++1-dev ghostscript xvfb xauth fonts-liberation
          poppler-utils mdbtools-dev mdbtools libcsv-dev sqlite3 xz-utils libtiff-tools
          qt6-pdf-dev libqpdf-dev qpdf
          libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-eng tesseract-ocr-deu
          tesseract-ocr-fra tesseract-ocr-osd libsane-dev sane-utils libzxing-dev
          libpq-dev postgresql)

# Installs the packages named that are not installed yet: as root directly, otherwise
# through sudo where there is one; without either it prints the command and stops.
install_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=sudo
        else
            echo "Missing packages. As root, run:" >&2
            echo "  apt-get install -y ${missing[*]}" >&2
            exit 1
        fi
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}
install_missing() { install_packages "${PACKAGES[@]}"; }
# What building and checking the Debian package needs besides: dpkg-shlibdeps finds the
# package's dependencies; lintian, desktop-file-validate and appstreamcli check it.
PACKAGE_TOOLS=(dpkg-dev lintian desktop-file-utils appstream)

# The fuzzer and sanitizer runtime of CI: clang and the runtime of its own version
# (libclang-rt-14-dev on Debian 12, -19- on Debian 13, -18- on Ubuntu 24.04).
install_fuzzing() {
    install_packages clang
    local major
    major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
    install_packages "libclang-rt-$major-dev"
}

build() {
    cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
    cmake --build "$BUILD" -j "$(nproc)"
}

case "${1:-}" in
deps)
    install_missing
    ;;
ci-deps)
    install_missing
    install_fuzzing
    ;;
start)
    # Without a display the window system cannot start (Qt aborts): say so first.
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
        echo "tools/dev.sh: no display was found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
        echo "Run it on a virtual display:  xvfb-run -a tools/dev.sh start" >&2
        echo "(xvfb-run comes with the package xvfb, which tools/dev.sh deps installs.)" >&2
        exit 1
    fi
    install_missing
    build
    # First run: a demo archive beside the executable, so that there is something to see.
    if [ ! -e "$BUILD/bin/filomat.ini" ]; then
        "$BUILD/bin/filomat-archive" demo "$BUILD/bin"
    fi
    exec "$BUILD/bin/filomat"
    ;;
package)
    install_missing
    install_packages "${PACKAGE_TOOLS[@]}"
    build
    rm -f "$BUILD"/filomat_*.deb
    (cd "$BUILD" && cpack -G DEB >/dev/null)
    "$ROOT/tools/checkpackage.sh" "$BUILD"/filomat_*.deb
    ls "$BUILD"/filomat_*.deb
    ;;
test)
    install_missing
    build
    cd "$BUILD"
    ctest --output-on-failure -j "$(nproc)"
    # What was skipped for want of the shared fixtures, one line per test class.
    grep -h "^fixtures not found at" Testing/Temporary/LastTest.log 2>/dev/null || true
    ;;
*)
    echo "usage: tools/dev.sh start|test|package|deps|ci-deps" >&2
    exit 2
    ;;
esac
