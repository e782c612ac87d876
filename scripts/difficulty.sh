#!/usr/bin/env bash
# Usage: scripts/difficulty.sh [LEVELS] [SEEDS] [REACTION_MS]   (defaults: 10 100 250)
# LEVELS: N for levels 1 to N, or a list such as 15,20,25.
# Prints, as a Markdown table, how often the autoplay bot finishes each level on its first
# attempt over SEEDS seeds (seeds 1000*level+1 on, so each level has its own draws), with no
# revive:
#   careful - looks a few rings ahead and acts REACTION_MS later, give or take a fifth, as a
#             careful player with a human reaction time would;
#   glance  - holds while the part under the ball is breakable (the quick bot, no delay);
#   hold    - holds from the start of the attempt to its end (one long hold).
# Uses build/desktop/app/ringfall; build it first (cmake --build --preset desktop).
set -euo pipefail
cd "$(dirname "$0")/.."
levels="${1:-10}" seeds="${2:-100}" reaction="${3:-250}"
if [[ "$levels" == *,* ]]; then list=${levels//,/ }; else list=$(seq 1 "$levels"); fi
bin="${RINGFALL:-build/desktop/app/ringfall}" # RINGFALL: another binary to measure
[ -x "$bin" ] || { echo "difficulty.sh: no $bin; build the desktop preset first" >&2; exit 2; }
jobs="${JOBS:-4}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One line per run: level, bot, seed, 1 if the attempt finished.
run() {
    local level=$1 bot=$2 seed=$3 data extra=()
    data=$(mktemp -d)
    [ "$bot" = careful ] && extra=(--reaction-ms "$reaction")
    local summary
    summary=$("$bin" --headless --data-dir "$data" --seed "$seed" --autoplay 1 --no-revive \
        --level "$level" --bot "$bot" "${extra[@]}" 2>/dev/null | grep '^autoplay:' || true)
    rm -rf "$data"
    [[ "$summary" =~ ([0-9]+)\ finished ]] || { echo "difficulty.sh: no summary for level $level bot $bot seed $seed" >&2; exit 1; }
    echo "$level $bot $seed ${BASH_REMATCH[1]}"
}
export -f run
export bin reaction

for level in $list; do
    for bot in careful glance hold; do
        for seed in $(seq $((1000 * level + 1)) $((1000 * level + seeds))); do echo "$level $bot $seed"; done
    done
done | xargs -P "$jobs" -n 3 bash -c 'run "$@"' _ > "$out/runs"

echo "| level | careful, ${reaction} ms | glance | one hold |"
echo "|------:|------:|------:|------:|"
awk -v seeds="$seeds" '
    { won[$1, $2] += $4; if (!($1 in seen)) { seen[$1] = 1; order[n++] = $1 } }
    END {
        # In the order asked for, whatever order the parallel runs finished in.
        for (i = 0; i < n; ++i) for (j = i + 1; j < n; ++j) if (order[j] < order[i]) { t = order[i]; order[i] = order[j]; order[j] = t }
        for (i = 0; i < n; ++i) {
            l = order[i]
            printf "| %d | %.0f%% | %.0f%% | %.0f%% |\n", l,
                100 * won[l, "careful"] / seeds, 100 * won[l, "glance"] / seeds, 100 * won[l, "hold"] / seeds
        }
    }' "$out/runs"
