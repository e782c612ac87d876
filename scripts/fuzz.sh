#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset: clang, address and undefined-behaviour checks)
# and runs each for SECONDS (default 30) from its seed corpus in fuzz/corpus/<name>. New inputs
# go to build/fuzz/corpus/<name>, findings to build/fuzz/findings/<name>; the seeds in the tree
# are only read. Prints one line per target with its executions per second; exits 1 on a finding.
#
#   scripts/fuzz.sh [SECONDS] [--jobs N] [--only NAME]
#     --jobs N    run N targets at once, each pinned to a core of its own (taskset)
#     --only NAME run one target (stack_catalog, skin_catalog, service_settings, prefs, replay)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=30
jobs=1
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    [0-9]*) seconds="$1"; shift ;;
    *) echo "usage: scripts/fuzz.sh [SECONDS] [--jobs N] [--only NAME]" >&2; exit 2 ;;
  esac
done

targets=(stack_catalog skin_catalog service_settings prefs replay)
[ -n "$only" ] && targets=("$only")

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -- -j"${RINGFALL_BUILD_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}"

out=build/fuzz/runs
mkdir -p "$out"
run_one() {
  local name="$1" core="$2"
  local corpus="build/fuzz/corpus/$name" findings="build/fuzz/findings/$name"
  mkdir -p "$corpus" "$findings"
  local pin=()
  [ "$jobs" -gt 1 ] && command -v taskset >/dev/null && pin=(taskset -c "$core")
  # A slow input (a hang) counts as a finding too.
  "${pin[@]}" "build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$name" \
    >"$out/$name.log" 2>&1
}

failed=0
pids=()
names=()
core=0
for name in "${targets[@]}"; do
  run_one "$name" "$core" &
  pids+=($!)
  names+=("$name")
  core=$(( (core + 1) % $(nproc) ))
  if [ "${#pids[@]}" -ge "$jobs" ]; then
    wait "${pids[0]}" || true
    pids=("${pids[@]:1}")
  fi
done
wait || true

for name in "${targets[@]}"; do
  log="$out/$name.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if grep -qE '^(==[0-9]+==ERROR|SUMMARY: |fuzz check failed|.*deadly signal|.*Test unit written)' "$log"; then
    echo "fuzz_$name: FINDING (see $log and build/fuzz/findings/$name)"
    grep -E 'ERROR|SUMMARY|fuzz check failed|Test unit written' "$log" | head -5
    failed=1
  else
    echo "fuzz_$name: ${seconds} s, ${runs:-?} runs, ${rate:-?} exec/s, clean"
  fi
done
exit $failed
