#!/usr/bin/env bash
# Fails when two objects of a static library define the same strong symbol.
# The linker takes whichever object it pulls in first and never complains,
# so a stand-in left behind could quietly replace the real function.
#   check_unique_symbols.sh <nm> <library.a>
set -euo pipefail
nm_tool=$1
library=$2
duplicates=$("$nm_tool" -A --defined-only -g "$library" 2>/dev/null |
  awk '$2 ~ /^[TDBR]$/ { n = split($1, where, ":"); print $3, where[n - 1] }' |
  sort | awk '
    $1 == last { if (!shown) print last ": " first; print last ": " $2; shown = 1; next }
    { last = $1; first = $2; shown = 0 }')
if [ -n "$duplicates" ]; then
  echo "Symbols defined by more than one object of $(basename "$library"):"
  echo "$duplicates"
  exit 1
fi
