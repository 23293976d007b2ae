# Sourced by the end-to-end scripts: check WHAT EXPECTED ACTUAL prints one line per check and
# counts the failures; checks_done ends the script with the count.
failures=0

check() {
    if [[ "$2" == "$3" ]]; then
        echo "ok   $1"
    else
        echo "FAIL $1: expected '$2', got '$3'"
        failures=$((failures + 1))
    fi
}

# check_soon WHAT EXPECTED SNIPPET: as check, with what the shell snippet prints, which is run
# again until it prints EXPECTED or 10 s have passed; for what the program or the window manager
# does in answer to an input, so that a busy machine slows the check instead of failing it. Not
# for a check that something does not happen: it would pass before the answer came.
check_soon() {
    local out
    for _ in $(seq 200); do
        out="$(eval "$3" 2>/dev/null || true)"
        [[ "$out" == "$2" ]] && break
        sleep 0.05
    done
    check "$1" "$2" "$out"
}

# poll COMMAND...: runs the command again until it succeeds, for up to 10 s; returns 1 when it never
# does. For what an input brings about, before a check of it.
poll() {
    for _ in $(seq 200); do
        "$@" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

# wait_until WHAT COMMAND...: poll, and when the command never succeeds prints "FAIL waiting until
# WHAT" and returns 1, which ends a script under set -e: what it would do next has no ground. For
# what an input must have brought about before the next one.
wait_until() {
    local what="$1"
    shift
    poll "$@" && return 0
    echo "FAIL waiting until $what"
    return 1
}

# yes_no COMMAND...: "yes" when the command succeeds, else "no", for check's ACTUAL.
yes_no() { "$@" && echo yes || echo no; }

checks_done() {
    ((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
    echo "all checks passed"
}
