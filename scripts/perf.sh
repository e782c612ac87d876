#!/usr/bin/env bash
# Measures the figures of docs/PERFORMANCE.md on this machine, from the release build in
# build/desktop: frame cost, loads, start-up, the window's frame rate on the software renderer,
# heap allocations and peak memory. Every figure is the median of several runs (min..max after
# it). Usage: scripts/perf.sh [--runs N] [--cpus LIST] [--build DIR]
# --cpus pins the runs with taskset; --build measures another build folder (an older build kept
# for comparison, laid out as build/desktop).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
cpus=""
build=build/desktop
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --cpus) cpus="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    *) echo "usage: scripts/perf.sh [--runs N] [--cpus LIST] [--build DIR]" >&2; exit 2 ;;
  esac
done
for program in app/ringfall bench/play/bench_play; do
  [ -x "$build/$program" ] || { echo "perf.sh: build first (missing $build/$program)" >&2; exit 1; }
done
# An older build may lack a program or a benchmark: its figures read n/a.
for program in bench/play/bench_window bench/physics/bench_physics; do
  [ -x "$build/$program" ] || echo "perf.sh: no $build/$program: its figures read n/a" >&2
done
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Median (and range) of the numbers on standard input.
summary() {
  python3 -c '
import sys, statistics
values = [float(v) for v in sys.stdin.read().split()]
if not values: print("n/a"); sys.exit()
fmt = sys.argv[1]
print((fmt + " (" + fmt + ".." + fmt + ", %d runs)") % (statistics.median(values), min(values), max(values), len(values)))
' "$1"
}

# One counter (or the real time) of one benchmark from Google Benchmark's JSON output files.
counter() {
  python3 -c '
import json, sys
name, key = sys.argv[1], sys.argv[2]
for path in sys.argv[3:]:
    for run in json.load(open(path))["benchmarks"]:
        # A benchmark run a fixed number of times carries the count in its name.
        named = run["name"] == name or run["name"].startswith(name + "/iterations:")
        # An older build may lack the counter: it reads n/a.
        if named and run.get("run_type") != "aggregate" and not run.get("error_occurred") and key in run:
            print(run[key])
' "$@"
}

bench() { # bench PROGRAM FILTER OUT [wrapper...]
  local program=$1 filter=$2 out=$3
  shift 3
  echo '{"benchmarks": []}' >"$out"
  : >"$out.txt"
  [ -x "$build/$program" ] || return 0
  "$@" "${pin[@]}" "$build/$program" --benchmark_filter="$filter" --benchmark_out="$out" \
    --benchmark_out_format=json >"$out.txt" 2>/dev/null ||
    echo "perf.sh: $program --benchmark_filter='$filter' failed" >&2
}

# A data folder of its own for each run of the game, so that no run starts from another's
# progress.
fresh_data() {
  mktemp -d "$scratch/data.XXXXXX"
}

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"

frames=() loads=() reloads=() firsts=() physics=() windows=()
for i in $(seq "$runs"); do
  bench bench/play/bench_play 'BM_AutoplayLevel100/' "$scratch/frame_$i.json"; frames+=("$scratch/frame_$i.json")
  bench bench/play/bench_play 'BM_GameSceneLoad/100' "$scratch/load_$i.json"; loads+=("$scratch/load_$i.json")
  bench bench/play/bench_play 'BM_GameSceneReload/100' "$scratch/reload_$i.json"; reloads+=("$scratch/reload_$i.json")
  bench bench/play/bench_play 'BM_FirstGameSceneLoad' "$scratch/first_$i.json"; firsts+=("$scratch/first_$i.json")
  bench bench/physics/bench_physics 'StillTower$|TurningTower$' "$scratch/physics_$i.json"; physics+=("$scratch/physics_$i.json")
done
for i in $(seq "$runs"); do
  bench bench/play/bench_window 'BM_WindowAutoplay' "$scratch/window_$i.json" xvfb-run -a; windows+=("$scratch/window_$i.json")
done
# The same window unpinned: llvmpipe spreads its rasteriser over every core the machine has
# (with --cpus it gets only those two). The figure moves with the machine's load.
free_windows=()
if [ -n "$cpus" ]; then
  pinned=("${pin[@]}")
  pin=()
  for i in $(seq "$runs"); do
    bench bench/play/bench_window 'BM_WindowAutoplay' "$scratch/free_window_$i.json" xvfb-run -a
    free_windows+=("$scratch/free_window_$i.json")
  done
  pin=("${pinned[@]}")
fi

auto=BM_AutoplayLevel100/iterations:3000
echo "frame at level 100, bot playing: median $(counter $auto median_us "${frames[@]}" | summary %.0f) us"
echo "                                 p99    $(counter $auto p99_us "${frames[@]}" | summary %.0f) us"
echo "  allocations per steady frame:  $(counter $auto allocations_per_steady_frame "${frames[@]}" | summary %.4f)"
echo "  steady frames that allocated:  $(counter $auto steady_frames_that_allocated "${frames[@]}" | summary %.0f) of 3000"
echo "first load in a process (level 100): $(counter BM_FirstGameSceneLoad/iterations:1 real_time "${firsts[@]}" | summary %.1f) ms"
echo "  its heap allocations:          $(counter BM_FirstGameSceneLoad/iterations:1 allocations "${firsts[@]}" | summary %.0f)"
echo "load in a fresh engine (BM_GameSceneLoad/100): $(counter BM_GameSceneLoad/100 real_time "${loads[@]}" | summary %.2f) ms"
echo "reload in the same engine (level 100): $(counter BM_GameSceneReload/100 real_time "${reloads[@]}" | summary %.3f) ms"
echo "  heap allocations per reload:   $(counter BM_GameSceneReload/100 allocations_per_reload "${reloads[@]}" | summary %.0f)"
echo "  objects made per reload:       $(counter BM_GameSceneReload/100 objects_made_per_reload "${reloads[@]}" | summary %.0f)"
echo "  a warm reload (the median reload): $(counter BM_GameSceneReload/100 allocations_warm_reload "${reloads[@]}" | summary %.0f) allocations, $(counter BM_GameSceneReload/100 objects_made_warm_reload "${reloads[@]}" | summary %.0f) objects"

# "first frame drawn A ms ...; first game frame drawn B ms ..." (an older build says only the
# game frame: "first game frame drawn B ms").
for i in $(seq "$runs"); do
  "${pin[@]}" "$build/app/ringfall" --headless --startup-report --data-dir "$(fresh_data)" 2>/dev/null | grep 'drawn' || true
done >"$scratch/start_headless"
for i in $(seq "$runs"); do
  xvfb-run -a "${pin[@]}" "$build/app/ringfall" --startup-report --data-dir "$(fresh_data)" 2>/dev/null | grep 'drawn' || true
done >"$scratch/start_window"
for mode in headless window; do
  first=$(sed -n 's/.*first frame drawn \([0-9.]*\) ms.*/\1/p' "$scratch/start_$mode" | summary %.0f)
  game=$(sed -n 's/.*first game frame drawn \([0-9.]*\) ms.*/\1/p' "$scratch/start_$mode" | summary %.0f)
  echo "start to first drawn frame, $mode: $first ms; to the first game frame: $game ms"
done

for level in 1 100; do
  echo "window 540x960 on llvmpipe, level $level: $(counter BM_WindowAutoplay/$level/iterations:600 fps "${windows[@]}" | summary %.1f) fps"
done
if [ ${#free_windows[@]} -gt 0 ]; then
  for level in 1 100; do
    echo "  the same, unpinned ($(nproc) cores), level $level: $(counter BM_WindowAutoplay/$level/iterations:600 fps "${free_windows[@]}" | summary %.1f) fps"
  done
fi

for i in $(seq "$runs"); do
  /usr/bin/time -f '%M' "${pin[@]}" "$build/app/ringfall" --headless --autoplay 20 --seed 1 --data-dir "$(fresh_data)" \
    2>&1 >/dev/null | tail -1 | awk '{ print $1 / 1024 }'
done >"$scratch/rss"
echo "peak memory, autoplay 20 attempts: $(summary %.1f <"$scratch/rss") MB RSS"

{ grep -h 'ours/Bullet' "$scratch"/physics_*.json.txt || true; } | sed 's/^/physics, a run: /'
python3 - "${physics[@]}" <<'EOF'
import json, sys, statistics
rows = {}
for path in sys.argv[1:]:
    for run in json.load(open(path))["benchmarks"]:
        if run.get("run_type") == "aggregate" or run.get("error_occurred"): continue
        rows.setdefault(run["name"], []).append(run["real_time"] * {"ns": 1e-3, "us": 1, "ms": 1e3}[run["time_unit"]])
for name, values in rows.items():
    print("physics %s: %.2f us (%.2f..%.2f)" % (name, statistics.median(values), min(values), max(values)))
EOF
