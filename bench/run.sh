#!/usr/bin/env bash
# Runs every benchmark of a build folder and writes bench/RESULTS.md with the machine's description.
# Each bench_* executable takes a scratch folder as its first argument and prints a Markdown section.
#
#     bench/run.sh <build dir>
set -euo pipefail
build="${1:?uso: bench/run.sh <pasta de compilação>}"
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quivarel-bench.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

describe() {
  local cpu mem os disk
  cpu="$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -1)"
  mem="$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
  os="$(. /etc/os-release && echo "$PRETTY_NAME")"
  disk="$(df -hT "$scratch" | awk 'NR == 2 {print $2 " (" $1 ")"}')"
  echo "- Processor: ${cpu:-unknown}, $(nproc) cores available"
  echo "- Memory: $mem"
  echo "- System: $os, kernel $(uname -r)"
  echo "- Scratch folder on: $disk"
  echo "- SQLite $(pkg-config --modversion sqlite3 2>/dev/null || echo '?'), Qt $(pkg-config --modversion Qt6Core 2>/dev/null || echo '?'), $(c++ --version | head -1)"
  echo "- Load average when started: $(cut -d' ' -f1-3 /proc/loadavg)"
}

tmp="$here/RESULTS.md.tmp"
{
  echo "# Benchmark results"
  echo
  echo "Written by \`make bench\` (\`bench/run.sh $build\`) on $(date -u '+%Y-%m-%d %H:%M UTC'). Times are"
  echo "wall-clock; a rebuild and the floor are the best of three runs, single operations the median of"
  echo "hundreds."
  echo
  echo "## Machine"
  echo
  describe
  for exe in "$build"/bench/bench_*; do
    [ -f "$exe" ] && [ -x "$exe" ] || continue
    name="$(basename "$exe")"
    echo
    echo "## $name"
    echo
    "$exe" "$scratch/$name"
  done
} > "$tmp"
mv "$tmp" "$here/RESULTS.md"
cat "$here/RESULTS.md"
