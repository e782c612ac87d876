#!/usr/bin/env bash
# Usage: scripts/screenshots.sh [OUT_DIR]   (default docs/screenshots)
# Takes the README's gallery from the seeded autoplay run (--autoplay 12 --seed 5) in a
# window under xvfb-run, so it needs no display: the bot answers the consent form of a first
# start, watches the adverts, revives once per attempt and dies or finishes as the seed has it.
# Each picture is a frame number of that run; when the game's play or looks change, look at the
# frames again and move the numbers below. Every run starts from its own empty data folder; the
# pictures replace those in OUT_DIR only once every run has saved all of its own.
# Uses build/desktop/app/ringfall; build it first (cmake --build --preset desktop).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshots}"
bin="${RINGFALL:-build/desktop/app/ringfall}" # RINGFALL: another binary to photograph
[ -x "$bin" ] || { echo "screenshots.sh: no $bin; build the desktop preset first" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "screenshots.sh: needs xvfb-run (the xvfb package)" >&2; exit 2; }

# The runs, by name: the seeded bot's run, and the same run on a phone with a notch and a
# home bar (34 pixels kept clear at the bottom, 46 at the top).
declare -A runs=(
    [play]="--autoplay 12 --seed 5"
    [notch]="--autoplay 12 --seed 5 --safe-area 0,34,540,880"
)

# One picture a line: file name (without .png), frame, run, and what the frame shows.
pictures=(
    loading 30 play       # the loading screen, its bar about half way
    start 72 play         # the start screen, the ball up on its block, no banner yet
    consent 107 play      # the consent form of a first start, over the shop the bot opened
    appopen 240 play      # the app-open test advert, three seconds left
    shop 450 play         # the skin shop after the advert, the banner under it
    settings 521 play     # the settings menu open on the start screen
    smash 581 play        # the first rings smashed, their parts bursting round the ball
    inrun 599 play        # in the run: score 7, the power bar filling
    rewarded 780 play     # the rewarded advert that pays for the revive, eight seconds left
    overpowered 1345 play # the overpowered ball burning through the rings, the power bar full
    wineffect 1410 play   # level 1 finished: confetti over the ball on the finish platform
    finish 1450 play      # the level-complete card with the score (78)
    death 1540 play       # a death on level 2: the ball's paint on the dark part, no offer yet
    revive 1560 play      # the revive offer, faded in over the death
    gameover 2250 play    # game over after the revived ball dies again (score 91)
    notch 521 notch       # the settings menu open, kept below the notch; the banner above the bar
)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Writes each run's arguments, one a line, for xargs to start in parallel.
for run in "${!runs[@]}"; do
    {
        read -ra base <<<"${runs[$run]}"
        printf '%s\n' "${base[@]}"
        for ((i = 0; i < ${#pictures[@]}; i += 3)); do
            [ "${pictures[i + 2]}" = "$run" ] || continue
            printf '%s\n' --screenshot "$scratch/pictures/${pictures[i]}.png" --after-frames "${pictures[i + 1]}"
        done
    } >"$scratch/$run.args"
done
mkdir -p "$scratch/pictures"

# One run: its pictures, then its attempt lines. Runs start a second apart, as two xvfb-run -a
# starting together can pick the same display number.
shoot() {
    local run=$1 delay=$2 data status=0 args
    mapfile -t args <"$scratch/$run.args"
    sleep "$delay"
    data=$(mktemp -d)
    xvfb-run -a "$bin" --data-dir "$data" "${args[@]}" >"$scratch/$run.log" 2>&1 || status=$?
    rm -rf "$data"
    if [ "$status" -ne 0 ]; then
        echo "screenshots.sh: the $run run failed (exit $status):" >&2
        grep -v '^\[\|^ALSA\|^AL lib' "$scratch/$run.log" >&2 || true
        return 1
    fi
    grep '^attempt\|^autoplay:' "$scratch/$run.log" | sed "s/^/$run: /"
}
export -f shoot
export bin scratch

start=$SECONDS
delay=0
for run in "${!runs[@]}"; do
    echo "$run" $((delay++))
done | xargs -P 4 -n 2 bash -c 'shoot "$@"' _

mkdir -p "$out"
for ((i = 0; i < ${#pictures[@]}; i += 3)); do
    mv "$scratch/pictures/${pictures[i]}.png" "$out/"
done
echo "screenshots.sh: $((${#pictures[@]} / 3)) pictures in $out ($((SECONDS - start)) s)"
