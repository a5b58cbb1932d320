#!/usr/bin/env bash
# Instructions to the first drawing, side by side: each program runs under
# callgrind (valgrind) on the virtual display until Qt first hands the window's
# drawing to the X server (the first return from QBackingStore::flush, where
# callgrind writes its first profile), for
#   progrzk  the program (the simulator serving $BENCH_LINK meanwhile, as in startup.sh),
#   empty    the empty Qt 6 Widgets window of the same size,
#   text     the same window with one line of text.
# An instruction count does not move with the machine's load, so it shows a
# change of a few per cent that startup.sh's CPU times cannot tell from noise;
# it leaves out the kernel's share (page faults, system calls), which
# startup.sh's CPU column includes. The profiles stay in OUT_DIR (default:
# a new temporary folder) for callgrind_annotate --inclusive=yes.
# Usage: bench/whole/startup_profile.sh [PROGRAM...]   (default: progrzk empty text)
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/whole/common.sh
command -v valgrind >/dev/null || die "valgrind is missing (apt-get install valgrind)"
for f in progrzk bench/whole/bench_empty_window; do
    [ -x "$BUILD_DIR/$f" ] || die "build first: RZK_CMAKE_ARGS=-DRZK_BUILD_BENCH=ON BUILD_DIR=$BUILD_DIR scripts/build progrzk rzk-sim bench_empty_window"
done
out_dir=${OUT_DIR:-$(mktemp -d)}
mkdir -p "$out_dir"
trap bench_cleanup EXIT
start_display
start_sim

# Instructions of program $1 (a name) run as the rest, up to its first drawing.
first_drawing_instructions()
{
    local name=$1 pid _ f first=
    shift
    rm -f "$out_dir/$name".*
    valgrind --tool=callgrind --callgrind-out-file="$out_dir/$name.%p" --dump-after='QBackingStore::flush*' \
        "$@" >"$out_dir/$name.log" 2>&1 &
    pid=$!
    for _ in $(seq 1200); do
        for f in "$out_dir/$name".*.1; do
            [ -e "$f" ] && first=$f
        done
        [ -n "$first" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -n "$first" ] || die "$name: no drawing under callgrind (see $out_dir/$name.log)"
    awk '/^summary:/ { print $2; exit }' "$first"
}

names=("$@")
[ ${#names[@]} -gt 0 ] || names=(progrzk empty text)
declare -A count
for name in "${names[@]}"; do
    case $name in
        progrzk) run=("$BUILD_DIR/progrzk") ;;
        empty) run=("$BUILD_DIR/bench/whole/bench_empty_window") ;;
        text) run=("$BUILD_DIR/bench/whole/bench_empty_window" --text) ;;
        *) die "unknown program $name (progrzk, empty, text)" ;;
    esac
    count[$name]=$(first_drawing_instructions "$name" "${run[@]}")
    log "$name: ${count[$name]} instructions"
done
printf '\n%-9s %15s %9s\n' program instructions "/ empty"
for name in "${names[@]}"; do
    if [ -n "${count[empty]:-}" ]; then
        ratio=$(awk -v a="${count[$name]}" -v b="${count[empty]}" 'BEGIN { printf "%.2f", a / b }')
    else
        ratio=-
    fi
    printf '%-9s %15s %9s\n' "$name" "${count[$name]}" "$ratio"
done
echo "profiles (each program's file ending in .1 runs up to its first drawing): $out_dir"
