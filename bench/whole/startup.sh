#!/usr/bin/env bash
# Start-up figures, side by side: time from start to the main window mapped
# and to its first drawing, the CPU time used and the page faults taken until
# that drawing (a loaded machine disturbs them far less than the clock), and
# memory 2 s after the drawing, for
#   progrzk  the program (the simulator serving $BENCH_LINK meanwhile),
#   empty    an empty Qt 6 Widgets window of the same size (the toolkit's floor),
#   text     the same window with one line of text (the floor of any window
#            with text: the font database, a font, glyphs), for the analysis,
#   cutecom  CuteCom, Debian's serial terminal (a Qt 5 program).
# One warm-up round (not counted), then RUNS rounds (default 9), the programs'
# order turning each round; medians, and the ratios to the empty window.
# bench/whole/startup_profile.sh counts the instructions to the first drawing
# instead, which the load does not move at all.
# The programs (and a display this script starts) run at nice $BENCH_NICE
# (default -10; 0 for none), so other work on the machine disturbs them less.
# Usage: bench/whole/startup.sh [RUNS]   (see common.sh for settings)
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/whole/common.sh
runs=${1:-9}
helper=$BUILD_DIR/bench/whole/bench_start_time
if ! [ -x "$helper" ] || ! [ -x "$BUILD_DIR/bench/whole/bench_empty_window" ] || ! [ -x "$BUILD_DIR/progrzk" ]; then
    die "build first: RZK_CMAKE_ARGS=-DRZK_BUILD_BENCH=ON BUILD_DIR=$BUILD_DIR scripts/build progrzk rzk-sim bench_start_time bench_empty_window"
fi
command -v cutecom >/dev/null || die "CuteCom is missing: scripts/install-deps --bench"
trap bench_cleanup EXIT
start_display
start_sim

names=(progrzk empty text cutecom)
results=$(mktemp)
trap 'rm -f "$results"; bench_cleanup' EXIT
for ((round = 0; round <= runs; round++)); do
    for ((k = 0; k < ${#names[@]}; k++)); do
        name=${names[(round + k) % ${#names[@]}]}
        case $name in
            progrzk) run=("$BUILD_DIR/progrzk") ;;
            empty) run=("$BUILD_DIR/bench/whole/bench_empty_window") ;;
            text) run=("$BUILD_DIR/bench/whole/bench_empty_window" --text) ;;
            cutecom) run=(cutecom) ;;
        esac
        line=$(nice -n "$BENCH_NICE" "$helper" -- "${run[@]}") || die "$name: no window"
        [ "$round" -eq 0 ] && continue  # warm-up
        echo "$name $line" >>"$results"
        log "run $round $name: $line"
    done
done

med() { awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$results" | median; }
least() { awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$results" | sort -g | head -n 1; }
printf '\n%-9s %10s %11s %7s %8s %8s %8s %7s %12s   (medians of %d runs; the last: the best run)\n' program \
    mapped_ms painted_ms CPU_ms RSS_kB anon_kB PSS_kB faults best_painted "$runs"
for name in "${names[@]}"; do
    printf '%-9s %10.1f %11.1f %7.1f %8.0f %8.0f %8.0f %7.0f %12.1f\n' "$name" "$(med "$name" 2)" "$(med "$name" 3)" \
        "$(med "$name" 4)" "$(med "$name" 5)" "$(med "$name" 6)" "$(med "$name" 7)" "$(med "$name" 8)" \
        "$(least "$name" 3)"
done
echo
for name in progrzk text cutecom; do
    awk -v n="$name" -v a="$(med "$name" 2)" -v b="$(med empty 2)" -v c="$(med "$name" 3)" -v d="$(med empty 3)" \
        -v e="$(med "$name" 4)" -v f="$(med empty 4)" -v g="$(med "$name" 5)" -v h="$(med empty 5)" \
        'BEGIN { printf "%-9s / empty: mapped %.2f x, painted %.2f x, CPU %.2f x, RSS %.2f x\n", n, a / b, c / d, e / f, g / h }'
done
