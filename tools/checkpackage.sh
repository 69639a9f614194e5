#!/usr/bin/env bash
# Checks a built Debian package as a user would meet it: lintian (no error, no warning),
# desktop-file-validate and appstreamcli on its files, then the unpacked package with
# its folders read-only: the tools answer, `filomat-archive demo` makes a demo archive
# and writes the settings into the config folder, and the program starts on it and
# writes nothing beside itself.
#   tools/checkpackage.sh build/filomat_*.deb
set -euo pipefail
DEB=$(realpath "$1")
WORK=$(mktemp -d)
trap 'chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT

echo "== lintian"
lintian --fail-on error,warning "$DEB" 2>&1 | grep -v "running with root privileges" || true
[ "${PIPESTATUS[0]}" -eq 0 ] || { echo "lintian failed" >&2; exit 1; }

ROOT=$WORK/root
dpkg-deb -x "$DEB" "$ROOT"
echo "== desktop-file-validate, appstreamcli"
desktop-file-validate "$ROOT"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$ROOT"/usr/share/metainfo/*.metainfo.xml

echo "== the unpacked package, read-only"
chmod -R a-w "$ROOT"
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data
mkdir -p "$HOME"
"$ROOT/usr/bin/filomat" --version
"$ROOT/usr/bin/filomat-image" --version
"$ROOT/usr/bin/filomat-archive" --version
mkdir -p "$WORK/demo"
"$ROOT/usr/bin/filomat-archive" demo "$WORK/demo"
INI=$XDG_CONFIG_HOME/filomat/filomat.ini
grep -q "DEMO.MDB" "$INI" || { echo "no settings in $INI" >&2; exit 1; }
# The PDF module is found in the installed library folder.
"$ROOT/usr/bin/filomat-image" convert "$WORK/demo/demo/scans/SCAN0001.TIF" "$WORK/scan.pdf"
info=$("$ROOT/usr/bin/filomat-image" info "$WORK/scan.pdf")
[[ $info == "PDF, "* ]] ||
    { echo "the installed filomat-image cannot read the PDF it wrote: $info" >&2; exit 1; }
# The GraphicsMagick helper is found in the installed helpers' folder.
"$ROOT/usr/bin/filomat-image" convert "$WORK/demo/demo/scans/SCAN0001.TIF" "$WORK/scan.gif" --pages 1
info=$("$ROOT/usr/bin/filomat-image" info "$WORK/scan.gif")
[[ $info == "GIF, 1 pages"* ]] ||
    { echo "the installed filomat-image cannot write GIF: $info" >&2; exit 1; }
touch "$WORK/stamp"
status=0
QT_QPA_PLATFORM=offscreen timeout 5 "$ROOT/usr/bin/filomat" >/dev/null 2>&1 || status=$?
# Still running after 5 s (timeout's 124) is a started program; anything else failed.
[ "$status" -eq 124 ] || { echo "filomat ended with status $status" >&2; exit 1; }
if [ -n "$(find "$ROOT" -newer "$WORK/stamp" -print -quit)" ]; then
    echo "the program wrote into its install folders:" >&2
    find "$ROOT" -newer "$WORK/stamp" >&2
    exit 1
fi
echo "== package checks passed"
