#!/usr/bin/env bash
# Idle CPU of the program with its port open and connected to the simulator
# (the probe answered, the connection's initial reads done, the main window
# alone on the screen): CPU used over SECONDS (default 60) from /proc/<pid>/stat
# (user + system clock ticks) and, finer, from the threads' schedstat, with the
# count of the threads' context switches (their wake-ups).
# Usage: bench/whole/idle.sh [SECONDS]   (see common.sh for settings)
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/whole/common.sh
seconds=${1:-60}
trap bench_cleanup EXIT
start_display
start_sim
start_program_connected
sleep 10  # the connection's initial reads, and the program settling
[ -n "${BENCH_SHOT:-}" ] && import -window root "$BENCH_SHOT"

hz=$(getconf CLK_TCK)
before=$(mktemp)
trap 'rm -f "$before"; bench_cleanup' EXIT
ticks0=$(cpu_ticks "$prog_pid")
thread_table "$prog_pid" >"$before"
sleep "$seconds"
kill -0 "$prog_pid" 2>/dev/null || die "the program ended"
ticks1=$(cpu_ticks "$prog_pid")
printf 'idle %d s, port open and connected:\n' "$seconds"
awk -v s="$seconds" -v t="$((ticks1 - ticks0))" -v hz="$hz" 'BEGIN {
    printf "  /proc/<pid>/stat: %d ticks (%.1f ms) = %.4f %% of one core\n", t, t * 1000 / hz, t * 100 / hz / s }'
# Per thread, from its schedstat (a thread that ended meanwhile is left out; one begun counts from zero).
thread_table "$prog_pid" | awk -v s="$seconds" '
    NR == FNR { ns[$1] = $3; sw[$1] = $4; next }
    { dn = $3 - ns[$1]; ds = $4 - sw[$1]; tn += dn; ts += ds
      printf "    thread %-16s %9.3f ms %6d wake-ups\n", $2, dn / 1e6, ds }
    END { printf "  threads together: %.3f ms = %.4f %% of one core; %d wake-ups (%.2f a second)\n",
          tn / 1e6, tn / 1e7 / s, ts, ts / s }' "$before" -
