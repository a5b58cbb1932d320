# shellcheck shell=bash
# Shared pieces of the whole-program benchmarks (sourced, not run): a virtual
# display, the simulator on a named link, the program started and driven with
# xdotool, and the figures read from /proc.
# Settings (environment): BUILD_DIR (default build), BENCH_DISPLAY (default :99),
# BENCH_LINK (default /dev/ttyRZKSIM-bench; a simulator already serving it is an error),
# BENCH_NICE (niceness of the display started here and of timed programs, default -10).

BUILD_DIR=${BUILD_DIR:-build}
BENCH_DISPLAY=${BENCH_DISPLAY:-:99}
BENCH_LINK=${BENCH_LINK:-/dev/ttyRZKSIM-bench}
BENCH_NICE=${BENCH_NICE:--10}
MAIN_TITLE="ПрогРЗК 1.14"
# shellcheck disable=SC2034  # used by soak.sh
TEST_TITLE="Тест РЗК65"
bench_pids=()

die() { echo "$(basename "$0"): $*" >&2; exit 1; }
log() { echo "[$(date -u +%H:%M:%S)] $*" >&2; }

# Ends everything this script started, newest first.
bench_cleanup()
{
    local i
    for ((i = ${#bench_pids[@]} - 1; i >= 0; i--)); do
        kill "${bench_pids[i]}" 2>/dev/null || true
        wait "${bench_pids[i]}" 2>/dev/null || true
    done
    bench_pids=()
}

# Starts Xvfb on $BENCH_DISPLAY (1280x800, 24 bits, black root) unless a server already answers there.
start_display()
{
    export DISPLAY=$BENCH_DISPLAY
    if xdpyinfo >/dev/null 2>&1; then
        log "display $DISPLAY already running; using it"
        return
    fi
    nice -n "$BENCH_NICE" Xvfb "$DISPLAY" -screen 0 1280x800x24 -br -noreset -nolisten tcp >/dev/null 2>&1 &
    bench_pids+=("$!")
    local _
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && return
        sleep 0.05
    done
    die "Xvfb did not start on $DISPLAY"
}

# Starts the simulator (extra arguments go to it) on $BENCH_LINK and waits for the link.
start_sim()
{
    [ -e "$BENCH_LINK" ] && die "$BENCH_LINK exists: another simulator serves it (set BENCH_LINK)"
    local out
    out=$(mktemp)
    "$BUILD_DIR/rzk-sim" --link "$BENCH_LINK" "$@" >"$out" &
    sim_pid=$!
    bench_pids+=("$sim_pid")
    local _
    for _ in $(seq 100); do
        [ -s "$out" ] && [ -e "$BENCH_LINK" ] && { rm -f "$out"; return; }
        kill -0 "$sim_pid" 2>/dev/null || break
        sleep 0.05
    done
    rm -f "$out"
    die "the simulator did not start on $BENCH_LINK"
}

# Id of the mapped top-level window titled $1 (waits up to 20 s).
window_id()
{
    local _ id
    for _ in $(seq 400); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.05
    done
    die "no window \"$1\""
}

# Clicks at window-relative x y in window $1.
click_at()
{
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.2
}

# Starts the program, waits for its main window, types $BENCH_LINK into the
# port box and presses "Пуск". Sets prog_pid and main_win.
start_program_connected()
{
    "$BUILD_DIR/progrzk" >/dev/null 2>&1 &
    prog_pid=$!
    bench_pids+=("$prog_pid")
    main_win=$(window_id "$MAIN_TITLE")
    sleep 0.5
    # The port box's edit (group "Порт" at 8,36; box at 8,28 inside it) and "Пуск".
    click_at "$main_win" 50 76
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 5 "$BENCH_LINK"
    click_at "$main_win" 168 76
    local pts fd _
    pts=$(readlink -f "$BENCH_LINK")
    for _ in $(seq 50); do
        for fd in /proc/"$prog_pid"/fd/*; do
            [ "$(readlink "$fd")" = "$pts" ] && { sleep 1; return; }
        done
        sleep 0.1
    done
    die "the program did not open $BENCH_LINK ($pts)"
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# User plus system CPU of a process in clock ticks.
cpu_ticks()
{
    # Fields after the command name (which may hold spaces): utime is the 12th, stime the 13th.
    sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

# Write system calls made by a process so far.
write_calls() { awk '/^syscw:/ { print $2 }' "/proc/$1/io"; }

median()
{
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit; if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

cpu_seconds() { awk -v t="$(cpu_ticks "$1")" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz }'; }

# One line per live thread of a process: id, name, CPU nanoseconds (schedstat's
# first field), context switches (its wake-ups).
thread_table()
{
    local t
    for t in /proc/"$1"/task/*; do
        printf '%s %s %s %s\n' "${t##*/}" "$(tr ' ' '_' <"$t/comm" 2>/dev/null)" \
            "$(awk '{ print $1 }' "$t/schedstat" 2>/dev/null)" \
            "$(awk '/ctxt_switches:/ { s += $2 } END { print s + 0 }' "$t/status" 2>/dev/null)"
    done
}
