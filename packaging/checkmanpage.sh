#!/bin/sh
# Fails when the manual page of a tool lacks a command or an option that the tool's
# --help names, so that the page cannot fall behind the program.
#   checkmanpage.sh TOOL PAGE
set -eu
tool=$1 page=$2
help=$("$tool" --help)
text=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$page")
name=$(basename "$tool")
missing=0
# Options: every --word; commands: the word after the tool's name on each usage line.
words=$(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z-]*' | sort -u)
commands=$(printf '%s\n' "$help" | sed -n "s/^.*$name \([a-z][a-z-]*\).*/\1/p" | sort -u)
for w in $words $commands; do
    printf '%s\n' "$text" | grep -q -- "$w" || { echo "$page lacks $w" >&2; missing=1; }
done
exit $missing
