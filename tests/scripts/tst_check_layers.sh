#!/usr/bin/env bash
# The layer check on a small tree: a tree whose rooms include only downwards passes; one upward
# include (the frame reaching into the shell) fails and names its file and line.
set -uo pipefail
check="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail() { echo "FALHOU: $*"; exit 1; }

mkdir -p "$tree/platform" "$tree/frame/windows" "$tree/stock" "$tree/app"
printf '#pragma once\n' > "$tree/platform/P.h"
printf '#pragma once\n#include "platform/P.h"\n#include <QString>\n' > "$tree/frame/A.h"
printf '#include "frame/A.h"\n#include "platform/P.h"\n' > "$tree/frame/windows/W.cpp"
printf '#include "frame/A.h"\n' > "$tree/stock/S.cpp"
printf '#pragma once\n#include "stock/S.h"\n#include "frame/windows/W.h"\n' > "$tree/app/B.h"

out=$("$check" "$tree" 2>&1) || fail "uma árvore correta foi recusada: $out"

printf '#include "frame/A.h"\n\n#include "app/B.h"\n' > "$tree/frame/C.cpp"
out=$("$check" "$tree" 2>&1) && fail "uma inclusão para cima passou"
grep -q '^frame/C.cpp:3: ' <<<"$out" || fail "a falha não nomeia arquivo e linha: $out"
[ "$(grep -c '^[a-z]*/.*:[0-9]*: ' <<<"$out")" -eq 1 ] || fail "só a inclusão errada deve ser apontada: $out"
rm "$tree/frame/C.cpp"

# Between rooms of one level the order holds too: the ledger may not reach the SNGPC files.
printf '#include "sngpc/X.h"\n' > "$tree/stock/T.cpp"
out=$("$check" "$tree" 2>&1) && fail "stock incluindo sngpc passou"
grep -q '^stock/T.cpp:1: ' <<<"$out" || fail "stock → sngpc não apontado: $out"
rm "$tree/stock/T.cpp"

# A file outside every room is refused.
printf '#include "frame/A.h"\n' > "$tree/solto.cpp"
out=$("$check" "$tree" 2>&1) && fail "um arquivo fora das camadas passou"
grep -q '^solto.cpp: ' <<<"$out" || fail "arquivo solto não apontado: $out"
echo "check-layers: ok"
