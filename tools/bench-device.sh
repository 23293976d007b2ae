#!/bin/bash
# Device benchmark: builds zrv-cli optimised (build-bench-cli, as tools/bench-cli.sh) with the
# bench device server and the bare libmodbus read loop (bench/device), starts the server on a port
# of its own on 127.0.0.1, and measures, alternating:
#   (a) a one-shot `zrv-cli read 0 10` as a whole process against mbpoll reading the same 10
#       holding registers once (`-r 0 -0`: register 0 as on the wire, as zrv-cli's default base);
#       medians of wall and CPU time;
#   (b) `zrv-cli watch --interval 0 --count N 0 10 > /dev/null` against the bare loop doing N
#       reads; reads per second over each whole process (start-up and connection included, the
#       same for both);
#   (c) the peak resident memory of that watch over N polls against 1,000 polls.
# Every run's output is checked: the 10 registers hold 0 to 9, and every poll answered.
# Usage: tools/bench-device.sh [--runs N] [--polls N]
set -euo pipefail
cd "$(dirname "$0")/.."
# EPOCHREALTIME and the figures below with a decimal point whatever the user's locale.
export LC_ALL=C
tools/deps.sh build bench

runs=5
polls=100000
few=1000
while (($#)); do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --polls) polls="$2"; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--polls N]" >&2; exit 2 ;;
    esac
done

build=build-bench-cli
cmake --preset bench-cli >/dev/null
cmake --build "$build" --target zrv_cli zrv_bench_device_server zrv_bench_device_loop -j "$(nproc)"
cli="$build/cli/zrv-cli"
server="$build/bench/device/zrv_bench_device_server"
loop="$build/bench/device/zrv_bench_device_loop"
mbpoll=/usr/bin/mbpoll
python=/usr/bin/python3

work="$build/bench-device"
mkdir -p "$work"

# The server on a port the system chooses, on 127.0.0.1 only; it ends by itself after an hour at
# the latest, and at once when this script ends.
"$server" 0 3600 >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
port=
for ((wait = 0; wait < 100; wait++)); do
    port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$work/server.out")"
    [[ -n "$port" ]] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
done
if [[ -z "$port" ]]; then
    echo "the bench server did not start:" >&2
    cat "$work/server.err" >&2
    exit 1
fi
host="127.0.0.1:$port"

calc() { awk "BEGIN {printf \"%.6f\", $1}"; }
# fail NAME COMMAND...: stops the benchmark after a run that failed; its figures would be a
# failure's.
fail() {
    local name="$1"
    shift
    echo "$name failed: $*" >&2
    cat "$work/$name.err" >&2
    exit 1
}
# measure NAME OUTPUT COMMAND...: runs the command once into OUTPUT and $work/NAME.err and appends
# "SECONDS KIB CPU" (wall time, peak resident memory, user + system time) to $work/NAME.times.
measure() {
    local name="$1" output="$2" start end usage
    shift 2
    start=$EPOCHREALTIME
    /usr/bin/time -f '%M %U %S' -o "$work/$name.rss" "$@" >"$output" 2>"$work/$name.err" ||
        fail "$name" "$@"
    end=$EPOCHREALTIME
    read -r -a usage < <(tail -n1 "$work/$name.rss")
    echo "$(calc "$end - $start") ${usage[0]} $(calc "${usage[1]} + ${usage[2]}")" \
        >>"$work/$name.times"
}
# measure_short NAME COMMAND...: the same for a run of a few milliseconds, into $work/NAME.out,
# timed without GNU time, whose own start-up is as long as the run and whose CPU time is to 10 ms
# only (bench/device/timed.py); the peak memory is the one of another run, under GNU time.
measure_short() {
    local name="$1" times rss
    shift
    times="$("$python" -E bench/device/timed.py "$work/$name.out" "$work/$name.err" "$@")" ||
        fail "$name" "$@"
    /usr/bin/time -f '%M' -o "$work/$name.rss" "$@" >/dev/null 2>&1 || fail "$name" "$@"
    rss="$(tail -n1 "$work/$name.rss")"
    read -r -a times <<<"$times"
    echo "${times[0]} $rss ${times[1]}" >>"$work/$name.times"
}
# median NAME COLUMN: the median of that column of $work/NAME.times.
median() {
    sort -g -k"$2,$2" "$work/$1.times" | awk -v c="$2" '{v[NR] = $c}
        END {if (NR % 2) print v[(NR + 1) / 2]
             else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
# least NAME COLUMN: the least value of that column, the run that other work on the machine
# disturbed least.
least() {
    sort -g -k"$2,$2" "$work/$1.times" | awk -v c="$2" 'NR == 1 {print $c}'
}
# expect NAME WANTED ACTUAL: stops the benchmark when a run's output is not what it should be.
expect() {
    if [[ "$2" != "$3" ]]; then
        echo "$1 gave the wrong output: wanted $2, got $3 (see $work/$1.out)" >&2
        exit 1
    fi
}
# The values of the registers 0 to 9, as each program writes them: 45 is their sum.
check_read() {
    expect zrv-read "45 10" "$(awk 'NR > 1 {s += $NF; n++} END {print s, n}' "$work/zrv-read.out")"
    expect mbpoll "45 10" \
        "$(awk '/^\[[0-9]+\]:/ {s += $2; n++} END {print s, n}' "$work/mbpoll.out")"
}
# check_watch NAME COUNT [LINES]: every poll answered, and LINES lines written when the output was
# kept.
check_watch() {
    local name="$1" count="$2"
    (($# > 2)) && expect "$name" "$((count * 10))" "$(wc -l <"$work/$name.out")"
    expect "$name" "zrv-cli: $count polls, 0 failed" \
        "$(grep -o '^zrv-cli: [0-9]* polls, [0-9]* failed' "$work/$name.err")"
}

names=(zrv-read mbpoll watch loop watch-few)
for name in "${names[@]}"; do rm -f "$work/$name.times"; done
echo "== server at $host; $runs alternating runs each, $polls polls ($(nproc) cores)"
for ((run = 1; run <= runs; run++)); do
    measure_short zrv-read "$cli" read --tcp "$host" 0 10
    measure_short mbpoll "$mbpoll" -1 -m tcp -p "$port" -r 0 -c 10 -0 127.0.0.1
    check_read
    measure watch /dev/null "$cli" watch --tcp "$host" --interval 0 --count "$polls" 0 10
    check_watch watch "$polls"
    measure loop "$work/loop.out" "$loop" "$port" "$polls"
    expect loop "$polls reads" "$(grep -o '^[0-9]* reads' "$work/loop.out")"
    measure watch-few "$work/watch-few.out" "$cli" watch --tcp "$host" --interval 0 --count "$few" \
        0 10
    check_watch watch-few "$few" lines
    echo "   run $run done"
done

read_s="$(median zrv-read 1)" mbpoll_s="$(median mbpoll 1)"
read_cpu="$(median zrv-read 3)" mbpoll_cpu="$(median mbpoll 3)"
watch_rate="$(calc "$polls / $(median watch 1)")" loop_rate="$(calc "$polls / $(median loop 1)")"
watch_cpu="$(calc "$(median watch 3) / $polls * 1e6")"
loop_cpu="$(calc "$(median loop 3) / $polls * 1e6")"
# row TEXT NAME FIGURE CPU: a program's figure (seconds or reads/s), CPU time and peak RSS.
row() {
    printf '%-48s %12s %10s %14s\n' "$1" "$3" "$4" "$(median "$2" 2)"
}
printf '%-48s %12s %10s %14s\n' program "figure" "CPU" "peak RSS KiB"
row "zrv-cli read 0 10 (one process)" zrv-read "$(printf '%.2f ms' "$(calc "$read_s * 1000")")" \
    "$(printf '%.2f ms' "$(calc "$read_cpu * 1000")")"
row "mbpoll -1 -r 0 -c 10 -0 (one process)" mbpoll \
    "$(printf '%.2f ms' "$(calc "$mbpoll_s * 1000")")" \
    "$(printf '%.2f ms' "$(calc "$mbpoll_cpu * 1000")")"
row "zrv-cli watch --interval 0, $polls polls" watch "$(printf '%.0f/s' "$watch_rate")" \
    "$(printf '%.1f us' "$watch_cpu")"
row "bare libmodbus loop, $polls reads" loop "$(printf '%.0f/s' "$loop_rate")" \
    "$(printf '%.1f us' "$loop_cpu")"
row "zrv-cli watch --interval 0, $few polls" watch-few "" ""
echo "(CPU: user + system time, of the process for read and mbpoll, a poll's share for the loops)"
printf 'read, zrv-cli/mbpoll:  %.2fx, CPU %.2fx (goal at most 1.0x)\n' \
    "$(calc "$read_s / $mbpoll_s")" "$(calc "$read_cpu / $mbpoll_cpu")"
printf '  fastest runs:         %.2f ms against %.2f ms, %.2fx\n' \
    "$(calc "$(least zrv-read 1) * 1000")" "$(calc "$(least mbpoll 1) * 1000")" \
    "$(calc "$(least zrv-read 1) / $(least mbpoll 1)")"
printf 'watch, zrv-cli/loop:   %.2fx of the reads per second, CPU a poll %.2fx (goal at least 0.9x)\n' \
    "$(calc "$watch_rate / $loop_rate")" "$(calc "$watch_cpu / $loop_cpu")"
printf '  fastest runs:         %.0f/s against %.0f/s, %.2fx\n' \
    "$(calc "$polls / $(least watch 1)")" "$(calc "$polls / $(least loop 1)")" \
    "$(calc "$(least loop 1) / $(least watch 1)")"
printf 'watch peak RSS, %s polls against %s: %s KiB against %s KiB (%.2fx)\n' "$polls" "$few" \
    "$(median watch 2)" "$(median watch-few 2)" "$(calc "$(median watch 2) / $(median watch-few 2)")"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
