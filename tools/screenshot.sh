#!/usr/bin/env bash
# Takes docs/screenshot.png: the main window with the entry window and an image window
# on the demo archive, on a virtual display. Needs xdotool, x11-apps (xwd) and
# graphicsmagick (installs them when missing, as tools/dev.sh does its packages).
#   tools/screenshot.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=$(realpath -m "${1:-$ROOT/docs/screenshot.png}")
BUILD=${FILOMAT_BUILD_DIR:-$ROOT/build}
tools/dev.sh deps
for p in xdotool x11-apps graphicsmagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || {
        [ "$(id -u)" -eq 0 ] || { echo "As root, run: apt-get install -y xdotool x11-apps graphicsmagick" >&2; exit 1; }
        DEBIAN_FRONTEND=noninteractive apt-get install -y xdotool x11-apps graphicsmagick >/dev/null
    }
done
cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target filomat filomat-archive >/dev/null

# A program folder of its own, plainly named because the captions show it: the
# executable, its help file and the demo archive, with the entry window as the start-up
# window.
WORK=/tmp/Filomat
if ! mkdir "$WORK" 2>/dev/null; then
    echo "$WORK is there already; remove it first" >&2
    exit 1
fi
trap 'rm -rf "$WORK"' EXIT
cp "$BUILD/bin/filomat" "$BUILD/bin/filomat.html" "$WORK/"
"$BUILD/bin/filomat-archive" demo "$WORK" >/dev/null
printf '[Windows]\nStartup=3\n' >> "$WORK/filomat.ini"

export OUT WORK
# Wide enough for the image window and the entry window at the right edge side by side.
xvfb-run -a -s "-screen 0 1600x900x24" bash -c '
    cd "$WORK"
    ./filomat & pid=$!
    sleep 4
    xdotool windowfocus --sync "$(xdotool search --onlyvisible --name Filomat | head -n 1)"
    sleep 0.5
    xdotool mousemove 1213 99 click 1  # the entry window: prior record, the last one
    sleep 1
    xdotool key F12                    # its image in an image window
    xdotool mousemove 800 880          # no hover text in the picture
    sleep 2
    xwd -root -silent > "$WORK/screen.xwd"
    kill $pid
    gm convert "$WORK/screen.xwd" "$OUT"
'
echo "wrote $OUT"
