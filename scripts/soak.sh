#!/usr/bin/env bash
# A long run under the address, undefined-behaviour and leak sanitizers: the autoplay bot plays
# level after level headless (the asan preset's build) for MINUTES (default 20), the script prints
# the game's resident memory and the attempts played each minute, then ends the run with SIGTERM
# (which quits as a window close does) and reports any sanitizer error. Exit 1 on an error.
#
#   scripts/soak.sh [MINUTES] [--seed S]
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=20
seed=1
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) seed="$2"; shift 2 ;;
    [0-9]*) minutes="$1"; shift ;;
    *) echo "usage: scripts/soak.sh [MINUTES] [--seed S]" >&2; exit 2 ;;
  esac
done

cmake --preset asan >/dev/null
cmake --build --preset asan --target ringfall -- -j"${RINGFALL_BUILD_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}"

out=build/soak
rm -rf "$out"
mkdir -p "$out/data"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp

# As many attempts as a command line may ask for: only the clock ends this run.
build/asan/app/ringfall --headless --autoplay 100000 --seed "$seed" --data-dir "$out/data" \
  >"$out/stdout.txt" 2>"$out/stderr.txt" &
game=$!
trap 'kill -9 $game 2>/dev/null || true' EXIT

rss() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$game/status" 2>/dev/null || echo "?"; }
attempts() { grep -c '^attempt' "$out/stdout.txt" 2>/dev/null || true; }

echo "soak: seed $seed, $minutes minutes, pid $game"
for minute in $(seq 1 "$minutes"); do
  sleep 60
  kill -0 "$game" 2>/dev/null || { echo "soak: the game ended early at minute $minute"; break; }
  echo "minute $minute: resident $(rss) MB, $(attempts) attempts"
done
kill -TERM "$game" 2>/dev/null || true
status=0
wait "$game" || status=$?
trap - EXIT

tail -1 "$out/stdout.txt"
if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: ' "$out/stderr.txt"; then
  echo "soak: sanitizer errors (see $out/stderr.txt):"
  grep -E 'ERROR: |runtime error:|SUMMARY: ' "$out/stderr.txt" | head -10
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "soak: the game exited with status $status (see $out/stderr.txt)"
  exit 1
fi
echo "soak: no sanitizer error"
