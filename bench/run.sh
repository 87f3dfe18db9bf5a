#!/usr/bin/env bash
# Runs every benchmark of a build folder, writes bench/RESULTS.md with the machine's description and
# every benchmark's figures, then exits 1 when a goal was missed or a benchmark failed.
#
#     bench/run.sh <build dir>
#
# A benchmark is a bench/bench_*.cpp (one executable each; bench/CMakeLists.txt picks it up by its
# name, the `benchmarks` target builds them all). The interface, in bench/BenchGoal.h:
#   - it is run as `bench_x <scratch folder>` (its own folder under a scratch folder removed at the end);
#   - it prints its section of RESULTS.md in Markdown, without a heading (this script writes
#     "## bench_x"): a line on its data, then a table whose last column is each goal's verdict,
#     "met" or "not met" (`bench::verdict`), empty for a row without a goal;
#   - it exits 0 when every goal was met, 1 when one was missed (every figure printed all the same),
#     any other status when it could not measure (`bench::Failed`, with the reason printed).
# Every benchmark runs whatever the others did; the summary at the end of RESULTS.md names the ones
# that missed a goal or failed.
set -uo pipefail
build="${1:?uso: bench/run.sh <pasta de compilação>}"
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quivarel-bench.XXXXXX")"
tmp="$here/RESULTS.md.tmp"
trap 'rm -rf "$scratch" "$tmp"' EXIT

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

missed=()
failed=()
found=0
{
  echo "# Benchmark results"
  echo
  echo "Written by \`make bench\` (\`bench/run.sh $build\`) on $(date -u '+%Y-%m-%d %H:%M UTC'), every benchmark"
  echo "one after the other on the same machine. Times are wall-clock; a rebuild and the floor are the best"
  echo "of three runs, single operations the median of hundreds."
  echo
  echo "## Machine"
  echo
  describe
  for exe in "$build"/bench/bench_*; do
    [ -f "$exe" ] && [ -x "$exe" ] || continue
    found=$((found + 1))
    name="$(basename "$exe")"
    echo
    echo "## $name"
    echo
    echo "Load average at its start: $(cut -d' ' -f1-3 /proc/loadavg)."
    echo
    status=0
    "$exe" "$scratch/$name" || status=$?
    case "$status" in
      0) ;;
      1) missed+=("$name") ;;
      *) failed+=("$name (status $status)"); echo; echo "**The benchmark failed (status $status): its figures above are incomplete.**" ;;
    esac
    rm -rf "${scratch:?}/$name"
  done
  echo
  echo "## Summary"
  echo
  if [ "$found" -eq 0 ]; then
    echo "No benchmark found in $build/bench."
  elif [ ${#missed[@]} -eq 0 ] && [ ${#failed[@]} -eq 0 ]; then
    echo "All $found benchmarks met their goals."
  else
    [ ${#missed[@]} -eq 0 ] || echo "- A goal not met: ${missed[*]}."
    [ ${#failed[@]} -eq 0 ] || echo "- Failed: ${failed[*]}."
  fi
} > "$tmp"
mv "$tmp" "$here/RESULTS.md"
cat "$here/RESULTS.md"
[ "$found" -gt 0 ] && [ ${#missed[@]} -eq 0 ] && [ ${#failed[@]} -eq 0 ]
