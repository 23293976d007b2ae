#!/bin/bash
# Command-line benchmark: builds zrv-cli optimised and, beside it, the least program that does the
# same work (bench/cli/floor.cpp, same flags), then times, alternating, `zrv-cli combine -t f32`
# on a million lines of four random hex bytes, that floor, and the Python struct script people
# write today (bench/cli/struct_floats.py), and `zrv-cli combine -t f64` on a million lines of
# eight random hex bytes against the floor's doubles. Prints the medians (wall and CPU time), the
# ratios, the peak resident memory of zrv-cli for a million lines and for ten thousand, and the
# value count of each output.
# The lines are the same on every run and hold no signalling-NaN pattern (zrv-cli reports those as
# errors; bench/cli/make_lines.py).
# Usage: tools/bench-cli.sh [--runs N] [--lines N]
set -euo pipefail
cd "$(dirname "$0")/.."
# EPOCHREALTIME and the figures below with a decimal point whatever the user's locale.
export LC_ALL=C
tools/deps.sh build bench

runs=5
count=1000000
small=10000
while (($#)); do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --lines) count="$2"; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--lines N]" >&2; exit 2 ;;
    esac
done

build=build-bench-cli
cmake --preset bench-cli >/dev/null
cmake --build "$build" --target zrv_cli zrv_cli_floor -j "$(nproc)"
cli="$build/cli/zrv-cli"
floor="$build/bench/cli/zrv_cli_floor"
# Debian's interpreter (package python3), run with -E: its defaults whatever PYTHON* variables say
# (PYTHONUNBUFFERED=1 makes print() write each line by itself and the script half as fast).
python=/usr/bin/python3

work="$build/bench-cli"
mkdir -p "$work"
lines="$work/lines.txt"
lines_small="$work/lines-small.txt"
lines_double="$work/lines-double.txt"
if [[ ! -s "$lines" || "$(wc -l <"$lines")" -ne "$count" ]]; then
    "$python" bench/cli/make_lines.py "$count" >"$lines"
fi
if [[ ! -s "$lines_double" || "$(wc -l <"$lines_double")" -ne "$count" ]]; then
    "$python" bench/cli/make_lines.py "$count" 8 >"$lines_double"
fi
head -n "$small" "$lines" >"$lines_small"

calc() { awk "BEGIN {printf \"%.6f\", $1}"; }
# measure NAME INPUT COMMAND...: runs the command once on INPUT into $work/NAME.out and appends
# "SECONDS KIB CPU" (wall time, peak resident memory, user + system time) to $work/NAME.times. The
# CPU time shows what the wall time means on a machine that other work shares.
measure() {
    local name="$1" input="$2" start end usage
    shift 2
    start=$EPOCHREALTIME
    /usr/bin/time -f '%M %U %S' -o "$work/$name.rss" "$@" <"$input" >"$work/$name.out" \
        2>"$work/$name.err" || true
    end=$EPOCHREALTIME
    read -r -a usage < <(tail -n1 "$work/$name.rss")
    echo "$(calc "$end - $start") ${usage[0]} $(calc "${usage[1]} + ${usage[2]}")" \
        >>"$work/$name.times"
}
# median NAME COLUMN: the median of that column of $work/NAME.times.
median() {
    sort -g -k"$2,$2" "$work/$1.times" | awk -v c="$2" '{v[NR] = $c}
        END {if (NR % 2) print v[(NR + 1) / 2]
             else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

names=(zrv-cli floor python unbuffered small zrv-cli-f64 floor-f64)
for name in "${names[@]}"; do rm -f "$work/$name.times"; done
echo "== $count lines, $runs alternating runs each ($("$python" --version), $(nproc) cores)"
for ((run = 1; run <= runs; run++)); do
    measure zrv-cli "$lines" "$cli" combine -t f32
    measure floor "$lines" "$floor"
    measure python "$lines" "$python" -E bench/cli/struct_floats.py
    # The same script with PYTHONUNBUFFERED=1, as this machine's kind sets it for every process.
    measure unbuffered "$lines" env PYTHONUNBUFFERED=1 "$python" bench/cli/struct_floats.py
    measure small "$lines_small" "$cli" combine -t f32
    measure zrv-cli-f64 "$lines_double" "$cli" combine -t f64
    measure floor-f64 "$lines_double" "$floor" f64
    echo "   run $run done"
done

cli_s="$(median zrv-cli 1)" floor_s="$(median floor 1)" python_s="$(median python 1)"
cli_cpu="$(median zrv-cli 3)" floor_cpu="$(median floor 3)" python_cpu="$(median python 3)"
# row TEXT NAME: wall seconds, CPU seconds and peak RSS of NAME's runs.
row() {
    printf '%-36s %10.3f %10.2f %14s\n' "$1" "$(median "$2" 1)" "$(median "$2" 3)" \
        "$(median "$2" 2)"
}
printf '%-36s %10s %10s %14s\n' program "seconds" "CPU s" "peak RSS KiB"
row "zrv-cli combine -t f32" zrv-cli
row "floor (parse + std::to_chars)" floor
row "python3 struct" python
row "python3 struct, PYTHONUNBUFFERED=1" unbuffered
row "zrv-cli combine -t f32, $small lines" small
row "zrv-cli combine -t f64" zrv-cli-f64
row "floor f64 (parse + std::to_chars)" floor-f64
printf 'zrv-cli/floor:  %.2fx, CPU %.2fx (goal at most 1.0x)\n' "$(calc "$cli_s / $floor_s")" \
    "$(calc "$cli_cpu / $floor_cpu")"
printf 'zrv-cli/floor, f64:  %.2fx, CPU %.2fx (goal at most 1.5x)\n' \
    "$(calc "$(median zrv-cli-f64 1) / $(median floor-f64 1)")" \
    "$(calc "$(median zrv-cli-f64 3) / $(median floor-f64 3)")"
printf 'python/zrv-cli: %.1fx, CPU %.1fx (goal at least 20x)\n' "$(calc "$python_s / $cli_s")" \
    "$(calc "$python_cpu / $cli_cpu")"
printf 'python (PYTHONUNBUFFERED=1)/zrv-cli: %.1fx, CPU %.1fx\n' \
    "$(calc "$(median unbuffered 1) / $cli_s")" "$(calc "$(median unbuffered 3) / $cli_cpu")"
printf 'zrv-cli peak RSS, %s lines against %s: %s KiB against %s KiB\n' "$count" "$small" \
    "$(median zrv-cli 2)" "$(median small 2)"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

# A value is a non-empty output line; zrv-cli leaves a failing line's slot empty.
echo "values written (of $count lines):"
for name in zrv-cli floor python unbuffered zrv-cli-f64 floor-f64; do
    printf '  %-11s %s lines, %s values, %s error lines\n' "$name" "$(wc -l <"$work/$name.out")" \
        "$(grep -c . "$work/$name.out" || true)" "$(grep -c . "$work/$name.err" || true)"
done
