#!/bin/sh
# filomat-archive export and import --from-csv of a 1,000,000-row table as whole
# commands, against the sqlite3 shell doing the same in the same run: export against
# sqlite3 -csv of the table, import against .import of the same file into the same
# schema. Runs alternate (ours, bare) and the medians are printed as bench/run rows;
# both exports are counted line by line; both imports row by row, their values compared
# (as SQLite quotes them: storage class and all) and ours must report that nothing was lost.
#   sh bench/transfer.sh [rows]   (FILOMAT_BUILD names the build folder)
set -u
rows=${1:-1000000}
build=${FILOMAT_BUILD:-$(cd "$(dirname "$0")/.." && pwd)/build}
tool=$build/bin/filomat-archive
command -v sqlite3 >/dev/null || { echo "transfer.sh: sqlite3 not found" >&2; exit 1; }
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
types="Sender:TEXT(40),Received:DATETIME,Amount:CURRENCY,Pages:SHORT,Imagefile:TEXT(255)"
sqlite3 "$dir/seed.db" "CREATE TABLE Letters (Sender, Received, Amount, Pages, Imagefile);
  WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < $rows - 1)
  INSERT INTO Letters SELECT 'Sender ' || (i % 997), date('1990-01-01', '+' || (i % 5000) || ' days'),
    (i % 100000) / 100.0, 1 + i % 9, printf('/archive/letters/DOC%06d.TIF', i) FROM c;" || exit 1
sqlite3 -csv -header "$dir/seed.db" "SELECT * FROM Letters" >"$dir/letters.csv" || exit 1
"$tool" import --from-csv "$dir/letters.csv" "$dir/archive.mdb" --table Letters --types "$types" >/dev/null || exit 1
sqlite3 "$dir/archive.mdb" .schema >"$dir/schema.sql" || exit 1

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int(NR / 2) + 1] }'; }
runs=3
: >"$dir/eo"; : >"$dir/eb"; : >"$dir/io"; : >"$dir/ib"
for r in 0 1 2 3; do # the first round is a warm-up
    t=$(now); "$tool" export "$dir/archive.mdb" Letters >"$dir/ours.csv"; o=$(($(now) - t))
    t=$(now); sqlite3 -csv "$dir/archive.mdb" "SELECT * FROM Letters" >"$dir/bare.csv"; b=$(($(now) - t))
    [ $r -gt 0 ] && { echo $o >>"$dir/eo"; echo $b >>"$dir/eb"; }
    rm -f "$dir/ours.mdb" "$dir/bare.mdb"
    t=$(now); "$tool" import --from-csv "$dir/letters.csv" "$dir/ours.mdb" --table Letters --types "$types" >"$dir/report"; o=$(($(now) - t))
    t=$(now); sqlite3 "$dir/bare.mdb" ".read $dir/schema.sql" ".import --csv --skip 1 $dir/letters.csv Letters"; b=$(($(now) - t))
    [ $r -gt 0 ] && { echo $o >>"$dir/io"; echo $b >>"$dir/ib"; }
done
# What both sides made: every row exported (a header line more on ours), every row imported.
ours_lines=$(($(wc -l <"$dir/ours.csv") - 1)); bare_lines=$(wc -l <"$dir/bare.csv")
ours_rows=$(sqlite3 "$dir/ours.mdb" "SELECT count(*) FROM Letters"); bare_rows=$(sqlite3 "$dir/bare.mdb" "SELECT count(*) FROM Letters")
mark() { [ "$1" = "$rows" ] && [ "$2" = "$rows" ] || printf ' (OUTPUT WRONG: %s and %s rows)' "$1" "$2"; }
values() { sqlite3 "$1" "SELECT quote(Sender), quote(Received), quote(Amount), quote(Pages), quote(Imagefile) FROM Letters" | cksum; }
same=""
[ "$(values "$dir/ours.mdb")" = "$(values "$dir/bare.mdb")" ] || same=' (OUTPUT WRONG: the values differ)'
grep -qx "Nothing was lost." "$dir/report" || same="$same (OUTPUT WRONG: the report says something was lost)"
label=$(printf "%'d" "$rows" 2>/dev/null || echo "$rows")
printf 'ROW\t%s\t%.6f\t%.6f\t%s\n' "filomat-archive export of $label rows vs sqlite3 -csv$(mark "$ours_lines" "$bare_lines")" \
    "$(median <"$dir/eo" | awk '{ print $1 / 1e9 }')" "$(median <"$dir/eb" | awk '{ print $1 / 1e9 }')" 1.3
printf 'ROW\t%s\t%.6f\t%.6f\t%s\n' "filomat-archive import --from-csv of $label rows vs sqlite3 .import$(mark "$ours_rows" "$bare_rows")$same" \
    "$(median <"$dir/io" | awk '{ print $1 / 1e9 }')" "$(median <"$dir/ib" | awk '{ print $1 / 1e9 }')" 1.3
