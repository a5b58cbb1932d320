#!/usr/bin/env bash
# Soak of the RZK65 test window's poll: the program connected to the simulator,
# the test window open (its 2-second poll running) for SECONDS (default 3600,
# i.e. 1,800 exchanges); resident memory at the start, every INTERVAL seconds
# (default 60) and at the end, with the count of replies the simulator wrote.
# Usage: bench/whole/soak.sh [SECONDS [INTERVAL]]   (see common.sh for settings)
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/whole/common.sh
seconds=${1:-3600}
interval=${2:-60}
trap bench_cleanup EXIT

start_display
start_sim
start_program_connected
sleep 5  # the connection's initial reads
# "Тест РЗК65" on the main window (the right-hand column of window buttons).
click_at "$main_win" 658 159
window_id "$TEST_TITLE" >/dev/null
sleep 3
# A picture of the screen at the start, to see what ran (BENCH_SHOT=file.png).
[ -n "${BENCH_SHOT:-}" ] && import -window root "$BENCH_SHOT"

rss0=$(rss_kb "$prog_pid")
w0=$(write_calls "$sim_pid")
t0=$(date +%s)
log "soak: $seconds s, program pid $prog_pid, simulator pid $sim_pid"
printf '%8s %10s %10s %10s\n' "seconds" "RSS_kB" "replies" "CPU_s"
printf '%8d %10d %10d %10.2f\n' 0 "$rss0" 0 "$(cpu_seconds "$prog_pid")"
elapsed=0
while [ "$elapsed" -lt "$seconds" ]; do
    step=$((seconds - elapsed < interval ? seconds - elapsed : interval))
    sleep "$step"
    kill -0 "$prog_pid" 2>/dev/null || die "the program ended during the soak"
    elapsed=$(($(date +%s) - t0))
    printf '%8d %10d %10d %10.2f\n' "$elapsed" "$(rss_kb "$prog_pid")" "$(($(write_calls "$sim_pid") - w0))" \
        "$(cpu_seconds "$prog_pid")"
done
xdotool search --onlyvisible --name "^$TEST_TITLE\$" >/dev/null || die "the test window closed during the soak"
rss1=$(rss_kb "$prog_pid")
echo "soak: RSS $rss0 kB at start, $rss1 kB at end ($((rss1 - rss0)) kB); $(($(write_calls "$sim_pid") - w0)) replies in $elapsed s"
