#!/usr/bin/env bash
# Checks that every room of the source tree includes only the rooms it may build on: a room may use
# the ones listed on its own line below, never one that builds on it. Reads every #include "…" of the
# tree (src/ by default, or the folder given) and names each file and line that breaks the table.
set -euo pipefail
root="${1:-$(dirname "$0")/../src}"

# room: the rooms it may include (itself always)
declare -A allowed=(
  [platform]=""
  [frame]="platform"
  [access]="platform frame"
  [registers]="platform frame access"
  [stock]="platform frame access registers"
  [sngpc]="platform frame access registers stock"
  [reports]="platform frame access registers stock sngpc"
  [maintenance]="platform frame access registers stock sngpc reports"
  [support]="platform frame access registers stock sngpc reports maintenance"
  [app]="platform frame access registers stock sngpc reports maintenance support"
)

[ -d "$root" ] || { echo "check-layers: pasta $root não existe" >&2; exit 2; }
cd "$root"
table=""
for room in "${!allowed[@]}"; do table+="$room=${allowed[$room]};"; done
if ! find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort |
  xargs -r awk -v table="$table" '
    BEGIN {
      n = split(table, rows, ";")
      for (i = 1; i <= n; i++) {
        if (rows[i] == "") continue
        split(rows[i], kv, "=")
        known[kv[1]] = 1
        m = split(kv[2], uses, " ")
        for (j = 1; j <= m; j++) may[kv[1], uses[j]] = 1
      }
    }
    FNR == 1 {
      room = FILENAME; sub(/\/.*/, "", room)
      if (room == FILENAME || !(room in known)) { print FILENAME ": fora de qualquer camada conhecida"; bad++ }
    }
    /^[ \t]*#[ \t]*include[ \t]*"/ {
      target = $0; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
      used = target; sub(/\/.*/, "", used)
      if (used == target || !(used in known)) {
        print FILENAME ":" FNR ": inclui \"" target "\", que não está em nenhuma camada"; bad++
      } else if (used != room && !((room, used) in may)) {
        print FILENAME ":" FNR ": a camada " room " não pode incluir \"" target "\" (" used ")"; bad++
      }
    }
    END {
      if (bad > 0) { print "check-layers: " bad " inclusão(ões) fora da ordem das camadas" > "/dev/stderr"; exit 1 }
    }'
then
  exit 1
fi
