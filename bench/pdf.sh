#!/bin/sh
# PDF as whole commands, paired run by run with poppler's and libtiff's tools doing the
# same work: a page of text drawn at 300 dpi and written as grey LZW TIFF (ours: the
# image component's PDF module over QtPdf; bare: pdftoppm), and a fax page written as
# PDF (ours through qpdf; bare: tiff2pdf, which also carries the G4 data over).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${FILOMAT_BUILD:-$here/build}/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${PDF_BENCH_RUNS:-15}

# A letter page of Times text, made by Ghostscript.
{
    echo '%!PS'
    echo '/Times-Roman findfont 12 scalefont setfont'
    echo '1 1 50 { /i exch def 72 760 i 14 mul sub moveto'
    echo '(Line of a letter with words that a clerk files and reads again later, number) show'
    echo 'i 3 string cvs show } for showpage'
} >"$work/page.ps"
ps2pdf "$work/page.ps" "$work/page.pdf"

now() { date +%s%N; }
# Median of the runs of a command, in seconds.
median() { sort -n | awk '{ a[NR] = $1 } END { printf "%.6f", a[int((NR + 1) / 2)] / 1e9 }'; }
pair() { # ours-command bare-command: prints "ours bare" medians
    : >"$work/ours.t"
    : >"$work/bare.t"
    i=0
    while [ $i -lt "$runs" ]; do
        t=$(now); sh -c "$1" >/dev/null 2>&1; echo $(($(now) - t)) >>"$work/ours.t"
        t=$(now); sh -c "$2" >/dev/null 2>&1; echo $(($(now) - t)) >>"$work/bare.t"
        i=$((i + 1))
    done
    echo "$(median <"$work/ours.t") $(median <"$work/bare.t")"
}

set -- $(pair "'$bin/filomat-image' convert '$work/page.pdf' '$work/ours.tif'" \
              "pdftoppm -r 300 -gray -tiff -tiffcompression lzw -singlefile '$work/page.pdf' '$work/bare'")
# Both drew the same page at the same size.
ours_size=$(tiffinfo "$work/ours.tif" 2>/dev/null | grep -m1 "Image Width")
bare_size=$(tiffinfo "$work/bare.tif" 2>/dev/null | grep -m1 "Image Width")
[ "$ours_size" = "$bare_size" ] || { echo "pdf.sh: the pages differ: $ours_size / $bare_size" >&2; exit 1; }
printf 'ROW\t%s\t%s\t%s\t%s\n' "PDF text page to grey TIFF at 300 dpi vs pdftoppm" "$1" "$2" 1.5

fax=${FILOMAT_TESTDATA:-$here/../shared/testdata}/tiff/CCITT_1.TIF
if [ -f "$fax" ]; then
    set -- $(pair "'$bin/filomat-image' convert '$fax' '$work/ours.pdf'" "tiff2pdf -o '$work/bare.pdf' '$fax'")
    pdfinfo "$work/ours.pdf" | grep -q "^Pages: *1$" || { echo "pdf.sh: our PDF lost its page" >&2; exit 1; }
    printf 'ROW\t%s\t%s\t%s\t%s\n' "G4 fax page to PDF vs tiff2pdf" "$1" "$2" 0
    echo "sizes: TIFF $(stat -c %s "$fax"), ours $(stat -c %s "$work/ours.pdf"), tiff2pdf $(stat -c %s "$work/bare.pdf")" >&2
else
    echo "pdf.sh: fixtures not found, the fax row skipped" >&2
fi
