#!/usr/bin/env bash
# Installs what is missing, builds, and then starts Filomat or runs every test.
#   tools/dev.sh start   build and start Filomat
#   tools/dev.sh test    build and run all tests
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${FILOMAT_BUILD_DIR:-$ROOT/build}

PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libtiff-dev libsqlite3-dev
          libgraphicsmagick++1-dev ghostscript xvfb xauth clang libclang-rt-14-dev
          fonts-liberation mdbtools-dev mdbtools libcsv-dev sqlite3 xz-utils)
install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo=sudo
        $sudo apt-get update
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
    fi
}

build() {
    cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
    cmake --build "$BUILD" -j "$(nproc)"
}

case "${1:-}" in
deps)
    install_missing
    ;;
start)
    install_missing
    build
    # First run: a demo archive beside the executable, so that there is something to see.
    if [ ! -e "$BUILD/bin/filomat.ini" ]; then
        "$BUILD/bin/filomat-archive" demo "$BUILD/bin"
    fi
    exec "$BUILD/bin/filomat"
    ;;
test)
    install_missing
    build
    cd "$BUILD"
    ctest --output-on-failure -j "$(nproc)"
    ;;
*)
    echo "usage: tools/dev.sh start|test|deps" >&2
    exit 2
    ;;
esac
