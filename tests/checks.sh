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

# yes_no COMMAND...: "yes" when the command succeeds, else "no", for check's ACTUAL.
yes_no() { "$@" && echo yes || echo no; }

checks_done() {
    ((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
    echo "all checks passed"
}
