#!/bin/bash
# Device benchmark: builds zrv-cli optimised (build-bench-cli, as tools/bench-cli.sh) with the
# bench device server and its peers (bench/device), starts the server on a port of its own on
# 127.0.0.1, and measures, alternating:
#   (a) a one-shot `zrv-cli read 0 10` as a whole process against a bare C libmodbus program doing
#       the same one read (connect, read the 10 holding registers from 0, print them, exit), and
#       against mbpoll reading them once (`-r 0 -0`: register 0 as on the wire, as zrv-cli's
#       default base); medians of wall and CPU time over 10 runs of each in every run;
#   (b) `zrv-cli watch --interval 0 --count N 0 R > /dev/null` against the bare libmodbus loop
#       doing N reads of R registers, at 10 and at 125 registers (a whole request); reads per
#       second over each whole process (start-up and connection included, the same for both);
#   (c) the peak resident memory of that watch (10 registers) over N polls against 1,000 polls.
# Then, where valgrind is installed, the instructions that callgrind counts (the same from run to
# run, where the wall times vary with the machine's other work): of the one-shot read and its C
# peer as whole processes, and of a poll of watch and of the loop (the difference between runs of
# 2,000 and 1,000 polls, start-up left out).
# Every run's output is checked: the registers read hold their own addresses (0 to 9 and 0 to
# 124), and every poll answered.
# The ratios are printed beside the issue's goals and the figures before the exchange was rewritten.
# The server and the programs measured run on two CPUs of their own (taskset), unless --no-pin.
# Usage: tools/bench-device.sh [--runs N] [--polls N] [--no-instructions] [--no-pin]
set -euo pipefail
cd "$(dirname "$0")/.."
# EPOCHREALTIME and the figures below with a decimal point whatever the user's locale.
export LC_ALL=C
tools/deps.sh build bench

runs=5
polls=100000
few=1000
shorts=10
instructions=1
pin=1
while (($#)); do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --polls) polls="$2"; shift 2 ;;
        --no-instructions) instructions=0; shift ;;
        --no-pin) pin=0; shift ;;
        *) echo "usage: $0 [--runs N] [--polls N] [--no-instructions] [--no-pin]" >&2; exit 2 ;;
    esac
done

build="build-bench-cli"
cmake --preset bench-cli >/dev/null
cmake --build "$build" --target zrv_cli zrv_bench_device_server zrv_bench_device_loop \
    zrv_bench_device_read -j "$(nproc)"
cli="$build/cli/zrv-cli"
server="$build/bench/device/zrv_bench_device_server"
loop="$build/bench/device/zrv_bench_device_loop"
one_read="$build/bench/device/zrv_bench_device_read"
mbpoll=/usr/bin/mbpoll
python=/usr/bin/python3
valgrind=/usr/bin/valgrind

work="$build/bench-device"
mkdir -p "$work"

# The server on a port the system chooses, on 127.0.0.1 only; it ends by itself after an hour at
# the latest, and at once when this script ends.
# The server and the clients each on a CPU of its own, as a device on the network works beside
# its client. Left to the scheduler, the two shared one CPU in some runs, where a poll costs the
# CPU time of both (8 us a poll for the loop here), and not in others, where it costs two wake-ups
# (75 us), and the rates jumped between the two from run to run.
on_server=() on_client=() placed="the scheduler's CPUs"
if ((pin)) && [[ -x /usr/bin/taskset ]]; then
    read -r -a cpus < <("$python" -E -c 'import os; print(*sorted(os.sched_getaffinity(0)))')
    if ((${#cpus[@]} >= 2)); then
        on_server=(/usr/bin/taskset -c "${cpus[-1]}")
        on_client=(/usr/bin/taskset -c "${cpus[-2]}")
        placed="server on CPU ${cpus[-1]}, clients on CPU ${cpus[-2]}"
    fi
fi
"${on_server[@]}" "$server" 0 3600 >"$work/server.out" 2>"$work/server.err" &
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
    "${on_client[@]}" /usr/bin/time -f '%M %U %S' -o "$work/$name.rss" "$@" >"$output" \
        2>"$work/$name.err" ||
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
    times="$("${on_client[@]}" "$python" -E bench/device/timed.py "$work/$name.out" \
        "$work/$name.err" "$@")" ||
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
             else printf "%.6g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'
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
    expect c-read "45 10" "$(awk '{s += $NF; n++} END {print s, n}' "$work/c-read.out")"
    expect mbpoll "45 10" \
        "$(awk '/^\[[0-9]+\]:/ {s += $2; n++} END {print s, n}' "$work/mbpoll.out")"
}
# check_watch NAME COUNT [REGISTERS]: every poll answered, and, when the output was kept, every
# poll's REGISTERS values, which hold their addresses.
check_watch() {
    local name="$1" count="$2"
    if (($# > 2)); then
        expect "$name" "$((count * $3)) $((count * $3 * ($3 - 1) / 2))" \
            "$(awk '{n++; s += $NF} END {print n, s}' "$work/$name.out")"
    fi
    expect "$name" "zrv-cli: $count polls, 0 failed" \
        "$(grep -o '^zrv-cli: [0-9]* polls, [0-9]* failed' "$work/$name.err")"
}
# check_loop NAME COUNT REGISTERS: every read made.
check_loop() {
    expect "$1" "$2 reads of $3 registers" \
        "$(grep -o '^[0-9]* reads of [0-9]* registers' "$work/$1.out")"
}

names=(zrv-read c-read mbpoll watch loop watch-125 loop-125 watch-few)
for name in "${names[@]}"; do rm -f "$work/$name.times"; done
echo "== server at $host; $runs alternating runs each, $polls polls, the one-shot reads" \
    "$shorts times a run ($(nproc) cores; $placed)"
for ((run = 1; run <= runs; run++)); do
    # The one-shot reads, of a few milliseconds each, many times a run: their medians steady.
    for ((short = 0; short < shorts; short++)); do
        measure_short zrv-read "$cli" read --tcp "$host" 0 10
        measure_short c-read "$one_read" "$port"
        measure_short mbpoll "$mbpoll" -1 -m tcp -p "$port" -r 0 -c 10 -0 127.0.0.1
        check_read
    done
    measure watch /dev/null "$cli" watch --tcp "$host" --interval 0 --count "$polls" 0 10
    check_watch watch "$polls"
    measure loop "$work/loop.out" "$loop" "$port" "$polls" 10
    check_loop loop "$polls" 10
    measure watch-125 /dev/null "$cli" watch --tcp "$host" --interval 0 --count "$polls" 0 125
    check_watch watch-125 "$polls"
    measure loop-125 "$work/loop-125.out" "$loop" "$port" "$polls" 125
    check_loop loop-125 "$polls" 125
    measure watch-few "$work/watch-few.out" "$cli" watch --tcp "$host" --interval 0 --count "$few" \
        0 10
    check_watch watch-few "$few" 10
    echo "   run $run done"
done

# instructions NAME COMMAND...: the instructions callgrind counts in one run of the command, whose
# output goes to $work/NAME.out and $work/NAME.err.
instructions() {
    local name="$1"
    shift
    "$valgrind" --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/$name.valgrind" \
        "$@" >"$work/$name.out" 2>"$work/$name.err" || fail "$name" "$@"
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$work/$name.valgrind"
}
# poll_instructions NAME COMMAND...: the instructions of a poll: the command is run with the
# count 2,000 and 1,000 in place of the word COUNT, and the difference shared out.
poll_instructions() {
    local name="$1" many few_ word
    shift
    local -a with_many=() with_few=()
    for word in "$@"; do
        with_many+=("${word/#COUNT/2000}")
        with_few+=("${word/#COUNT/1000}")
    done
    many="$(instructions "$name" "${with_many[@]}")"
    few_="$(instructions "$name" "${with_few[@]}")"
    calc "($many - $few_) / 1000"
}
counted=0
if ((instructions)) && [[ -x "$valgrind" ]]; then
    echo "== instructions under callgrind"
    ir_read="$(instructions ir-zrv-read "$cli" read --tcp "$host" 0 10)"
    ir_c_read="$(instructions ir-c-read "$one_read" "$port")"
    ir_watch="$(poll_instructions ir-watch "$cli" watch --tcp "$host" --interval 0 --count COUNT 0 10)"
    ir_loop="$(poll_instructions ir-loop "$loop" "$port" COUNT 10)"
    ir_watch_125="$(poll_instructions ir-watch-125 "$cli" watch --tcp "$host" --interval 0 \
        --count COUNT 0 125)"
    ir_loop_125="$(poll_instructions ir-loop-125 "$loop" "$port" COUNT 125)"
    counted=1
fi

read_s="$(median zrv-read 1)" c_read_s="$(median c-read 1)" mbpoll_s="$(median mbpoll 1)"
read_cpu="$(median zrv-read 3)" c_read_cpu="$(median c-read 3)" mbpoll_cpu="$(median mbpoll 3)"
# rate NAME: reads per second of the median run; cpu NAME: microseconds of CPU time a read.
rate() { calc "$polls / $(median "$1" 1)"; }
cpu() { calc "$(median "$1" 3) / $polls * 1e6"; }
# row TEXT NAME FIGURE CPU: a program's figure (seconds or reads/s), CPU time and peak RSS.
row() {
    printf '%-48s %12s %10s %14s\n' "$1" "$3" "$4" "$(median "$2" 2)"
}
ms() { printf '%.2f ms' "$(calc "$1 * 1000")"; }
printf '%-48s %12s %10s %14s\n' program "figure" "CPU" "peak RSS KiB"
row "zrv-cli read 0 10 (one process)" zrv-read "$(ms "$read_s")" "$(ms "$read_cpu")"
row "bare C libmodbus read of 10 (one process)" c-read "$(ms "$c_read_s")" "$(ms "$c_read_cpu")"
row "mbpoll -1 -r 0 -c 10 -0 (one process)" mbpoll "$(ms "$mbpoll_s")" "$(ms "$mbpoll_cpu")"
for name in watch loop watch-125 loop-125; do
    registers=10
    [[ "$name" == *-125 ]] && registers=125
    if [[ "$name" == watch* ]]; then
        text="zrv-cli watch --interval 0, $polls polls of $registers"
    else
        text="bare libmodbus loop, $polls reads of $registers"
    fi
    row "$text" "$name" "$(printf '%.0f/s' "$(rate "$name")")" "$(printf '%.1f us' "$(cpu "$name")")"
done
row "zrv-cli watch --interval 0, $few polls of 10" watch-few "" ""
echo "(CPU: user + system time, of the process for the one-shot reads, a poll's share for the loops)"
printf 'read, zrv-cli/bare C:    %.2fx, CPU %.2fx (goal at most 1.2x; before the rewrite 1.43-1.56x)\n' \
    "$(calc "$read_s / $c_read_s")" "$(calc "$read_cpu / $c_read_cpu")"
printf '  fastest runs:           %.2f ms against %.2f ms, %.2fx\n' \
    "$(calc "$(least zrv-read 1) * 1000")" "$(calc "$(least c-read 1) * 1000")" \
    "$(calc "$(least zrv-read 1) / $(least c-read 1)")"
printf 'read, zrv-cli/mbpoll:    %.2fx, CPU %.2fx (mbpoll waits after it connects)\n' \
    "$(calc "$read_s / $mbpoll_s")" "$(calc "$read_cpu / $mbpoll_cpu")"
# watch_ratio REGISTERS WATCH LOOP BEFORE: the reads per second of watch against the loop's.
watch_ratio() {
    printf 'watch of %s, zrv-cli/loop: %.2fx of the reads per second, CPU a poll %.2fx (goal at least 1.0x; before the rewrite %s)\n' \
        "$1" "$(calc "$(rate "$2") / $(rate "$3")")" "$(calc "$(cpu "$2") / $(cpu "$3")")" "$4"
    printf '  fastest runs:           %.0f/s against %.0f/s, %.2fx\n' \
        "$(calc "$polls / $(least "$2" 1)")" "$(calc "$polls / $(least "$3" 1)")" \
        "$(calc "$(least "$3" 1) / $(least "$2" 1)")"
}
watch_ratio 10 watch loop 0.96x
watch_ratio 125 watch-125 loop-125 "about 0.75x"
printf 'watch peak RSS, %s polls against %s: %s KiB against %s KiB (%.2fx; goal flat)\n' "$polls" \
    "$few" "$(median watch 2)" "$(median watch-few 2)" \
    "$(calc "$(median watch 2) / $(median watch-few 2)")"
if ((counted)); then
    printf 'instructions, read 0 10: zrv-cli %s, bare C %s, %.2fx (before the rewrite 1.9 M, 1.8 M of it the loader relocating libstdc++)\n' \
        "$ir_read" "$ir_c_read" "$(calc "$ir_read / $ir_c_read")"
    printf 'instructions a poll of 10: zrv-cli %.0f, loop %.0f; of 125: zrv-cli %.0f, loop %.0f (%.0f a value more than at 10)\n' \
        "$ir_watch" "$ir_loop" "$ir_watch_125" "$ir_loop_125" \
        "$(calc "($ir_watch_125 - $ir_watch) / 115")"
elif ((instructions)); then
    echo "instructions: not counted, $valgrind is not installed (Debian package valgrind)"
fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
