#!/bin/bash
# The shell's completion of zrv-cli held to the program's command table, as cli_table prints it:
# in this bash, started without rc files and so without the bash-completion package, the script
# is sourced and its function called with COMP_WORDS, COMP_CWORD, COMP_LINE and COMP_POINT set as
# bash sets them: each command's options, the values of each kind of option in each form of
# writing it, the orders for each type, under the C locale and a UTF-8 one; the host names of
# --tcp from a hosts file of the test's and the files of --rtu from a directory of its own. Then
# every command and option of the table must be in `zrv-cli --help` and in the manual page.
# Usage: bash --norc --noprofile completion_test.sh CLI_TABLE COMPLETION ZRV_CLI PAGE
set -uo pipefail
# shellcheck source=SCRIPTDIR/../checks.sh
source "$(dirname "$0")/../checks.sh"
table_program="$1" completion="$2" cli="$3" page="$4"

table="$("$table_program")"
check "cli_table agrees with the parser" "0" "$?"

commands=() all_options=() long_options=() types=() formats=() transports=()
declare -A needs_type=() takes=() untyped=() kind_of=() width_of=() orders=() listed_values=()
type_forms=()  # each type as -t takes it: "WIDTH NAME", by short name, index and list text
while read -r key rest; do
    case "$key" in
        command)
            read -r name flag <<<"$rest"
            commands+=("$name")
            [[ "$flag" == needs-type ]] && needs_type[$name]=yes
            ;;
        option)
            read -r kind names <<<"$rest"
            for name in $names; do
                all_options+=("$name")
                kind_of[$name]="$kind"
                [[ "$name" == --* ]] && long_options+=("$name")
            done
            ;;
        takes)
            read -r name names <<<"$rest"
            takes[$name]="$names"
            ;;
        untyped-orders)
            read -r name names <<<"$rest"
            untyped[$name]="$names"
            ;;
        type)
            read -r short width index text <<<"$rest"
            types+=("$short")
            width_of[$short]="$width"
            type_forms+=("$width $short")
            [[ -n "$index" ]] && type_forms+=("$width $index" "$width \"$text\"")
            ;;
        order)
            read -r width name <<<"$rest"
            orders[$width]="${orders[$width]:+${orders[$width]} }$name"
            ;;
        format) formats+=("$rest") ;;
        transport) transports+=("$rest") ;;
        value)
            read -r kind name <<<"$rest"
            listed_values[$kind]="${listed_values[$kind]:+${listed_values[$kind]} }$name"
            ;;
    esac
done <<<"$table"
all_orders="${orders[2]} ${orders[4]} ${orders[6]:-} ${orders[8]:-}"
check "the table has commands, options, types and orders" "yes" \
    "$([[ ${#commands[@]} -gt 0 && ${#all_options[@]} -gt 0 && ${#types[@]} -gt 0 &&
        -n "${orders[2]:-}" && -n "${orders[4]:-}" && -n "${orders[6]:-}" &&
        -n "${orders[8]:-}" ]] && echo yes || echo no)"

# shellcheck source=SCRIPTDIR/../../dist/completion/zrv-cli
source "$completion"

# What bash offers for --tcp and --rtu: the names of the hosts file that HOSTFILE names (an
# address is no name), and the files and directories of the working directory.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
printf '127.0.0.5 plc-one plc-two\n127.0.0.6 gateway\n' >"$scratch/hosts"
HOSTFILE="$scratch/hosts"
host_names="plc-one plc-two gateway"
mkdir "$scratch/ports" "$scratch/ports/rs485"
touch "$scratch/ports/ttyUSB0" "$scratch/ports/ttyACM0"
port_files="ttyUSB0 ttyACM0 rs485"

# The lists of words here are strings, the words separated by blanks.
# sorted WORDS...: the words of the arguments sorted, on one line.
sorted() {
    local words i j word
    read -ra words <<<"$*"
    # Insertion sort in the shell: a few hundred checks would start sort a thousand times.
    for ((i = 1; i < ${#words[@]}; i++)); do
        word="${words[i]}"
        for ((j = i - 1; j >= 0; j--)); do
            [[ "${words[j]}" > "$word" ]] || break
            words[j + 1]="${words[j]}"
        done
        words[j + 1]="$word"
    done
    echo "${words[*]}"
}

# starting PREFIX WORDS: the words that start with PREFIX.
starting() {
    local words word out=()
    read -ra words <<<"$2"
    for word in "${words[@]}"; do
        [[ "$word" == "$1"* ]] && out+=("$word")
    done
    echo "${out[*]}"
}

# prefixed PREFIX WORDS: each word after PREFIX.
prefixed() {
    local words word out=()
    read -ra words <<<"$2"
    for word in "${words[@]}"; do
        out+=("$1$word")
    done
    echo "${out[*]}"
}

# completed WORD...: what the function offers, sorted, for the line of these words (the program's
# name first) with the cursor at the end of the last, an empty last word being a new one. The
# line is joined as bash split it, the default COMP_WORDBREAKS making a word of each "=".
completed() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$1"
    local word last="$1"
    for word in "${@:2}"; do
        if [[ "$word" == = || "$last" == = ]]; then
            COMP_LINE+="$word"
        else
            COMP_LINE+=" $word"
        fi
        last="$word"
    done
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _zrv_cli
    sorted "${COMPREPLY[@]}"
}

# values KIND: the values that the table has for an option of KIND (orders apart).
values() {
    case "$1" in
        type) echo "${types[*]}" ;;
        format) echo "${formats[*]}" ;;
        transport) echo "${transports[*]}" ;;
        host) echo "$host_names" ;;
        device) echo "$port_files" ;;
        *) echo "${listed_values[$1]:-}" ;;  # a number or a character has no list
    esac
}

run_cases() {
    local at="$1" command name kind form width typed expected first short all some line
    # Before a command: the commands and every option; after one, its own options only.
    check "$at: a new word before a command" "$(sorted "${commands[@]}" "${all_options[@]}")" \
        "$(completed zrv-cli "")"
    check "$at: \"-\" before a command" "$(sorted "${all_options[@]}")" "$(completed zrv-cli -)"
    check "$at: \"--\" before a command" "$(sorted "${long_options[@]}")" "$(completed zrv-cli --)"
    for command in "${commands[@]}"; do
        expected="$(sorted "${takes[$command]}")"
        check "$at: $command's options" "$expected" "$(completed zrv-cli "$command" -)"
        check "$at: $command's options after an operand" "$expected" \
            "$(completed zrv-cli "$command" 40 -)"
        check "$at: $command's options after an option and its value before it" "$expected" \
            "$(completed zrv-cli -f "${formats[0]}" "$command" -)"
        check "$at: $command's command name" "$command" "$(completed zrv-cli "${command:0:3}")"
        check "$at: nothing for $command's operands" "" "$(completed zrv-cli "$command" "")"
        check "$at: no options after $command --" "" "$(completed zrv-cli "$command" -- -)"
        check "$at: no options after -- $command" "" "$(completed zrv-cli -- "$command" -)"
    done
    check "$at: commands after a leading --" "$(sorted "${commands[@]}")" \
        "$(completed zrv-cli -- "")"
    check "$at: a negative value is no option" "" "$(completed zrv-cli split -t s16 -1)"

    # Each option that takes a value, in each way of writing it, before a command and after one
    # that takes it. The orders of a 4-byte type, the type given first.
    for name in "${all_options[@]}"; do
        kind="${kind_of[$name]}"
        [[ "$kind" == none ]] && continue
        command=""
        for candidate in "${commands[@]}"; do
            [[ -z "$command" && " ${takes[$candidate]} " == *" $name "* ]] && command="$candidate"
        done
        typed=()
        expected="$(values "$kind")"
        if [[ "$kind" == order ]]; then
            typed=(-t f32)
            expected="${orders[4]}"
        fi
        all="$(sorted "$expected")"
        first="${expected:0:1}"
        some="$(sorted "$(starting "$first" "$expected")")"
        for form in before after; do
            line=(zrv-cli "${typed[@]}")
            [[ "$form" == after ]] && line=(zrv-cli "$command" "${typed[@]}")
            check "$at: $name VALUE $form a command" "$all" "$(completed "${line[@]}" "$name" "")"
            [[ "$name" == --* ]] && check "$at: $name=VALUE $form a command" "$all" \
                "$(completed "${line[@]}" "$name" =)"
            # A value with no list (the decimal separator) has no prefix to try.
            [[ -z "$expected" ]] && continue
            check "$at: $name ${first}... $form a command" "$some" \
                "$(completed "${line[@]}" "$name" "$first")"
            if [[ "$name" == --* ]]; then
                check "$at: $name=${first}... $form a command" "$some" \
                    "$(completed "${line[@]}" "$name" = "$first")"
                # A COMP_WORDBREAKS without "=": the word and its reply keep the option.
                check "$at: $name=${first}... as one word $form a command" \
                    "$(sorted "$(prefixed "$name=" "$(starting "$first" "$expected")")")" \
                    "$(completed "${line[@]}" "$name=$first")"
            else
                check "$at: $name${first}... $form a command" \
                    "$(sorted "$(prefixed "$name" "$(starting "$first" "$expected")")")" \
                    "$(completed "${line[@]}" "$name$first")"
            fi
        done
    done
    check "$at: a type in upper case" "$(sorted "$(starting f "${types[*]}")")" \
        "$(completed zrv-cli combine -t F)"

    # The orders: those of the type's width wherever -t stands and however the type is named;
    # without -t, all of them for a command that needs a type, else those the parser takes.
    for command in "${commands[@]}"; do
        [[ " ${takes[$command]} " == *" -o "* ]] || continue
        for form in "${type_forms[@]}"; do
            read -r width typed <<<"$form"
            check "$at: $command -t $typed -o" "$(sorted "${orders[$width]}")" \
                "$(completed zrv-cli "$command" -t "$typed" -o "")"
        done
        if [[ -n "${needs_type[$command]:-}" ]]; then
            expected="$all_orders"
        else
            expected="${untyped[$command]}"
        fi
        check "$at: $command -o without -t" "$(sorted "$expected")" \
            "$(completed zrv-cli "$command" -o "")"
    done
    for short in "${types[@]}"; do
        width="${width_of[$short]}"
        check "$at: --type=$short -o" "$(sorted "${orders[$width]}")" \
            "$(completed zrv-cli combine --type = "$short" -o "")"
        check "$at: -t${short^^} -o" "$(sorted "${orders[$width]}")" \
            "$(completed zrv-cli combine "-t${short^^}" -o "")"
        # The cursor in the blanks before "-t TYPE", where bash points COMP_CWORD at "-t".
        COMP_WORDS=(zrv-cli combine -o -t "$short")
        COMP_CWORD=3
        COMP_LINE="zrv-cli combine -o  -t $short"
        COMP_POINT=19
        COMPREPLY=()
        _zrv_cli
        check "$at: -o before -t $short" "$(sorted "${orders[$width]}")" \
            "$(sorted "${COMPREPLY[@]}")"
    done
    first="${orders[4]:0:1}"
    check "$at: an order in lower case" "$(sorted "$(starting "$first" "${orders[4]}")")" \
        "$(completed zrv-cli combine -t f32 -o "${first,,}")"
}

check "the table has the values of parity, data bits, stop bits and base" "yes" \
    "$([[ -n "${listed_values[parity]:-}" && -n "${listed_values[data-bits]:-}" &&
        -n "${listed_values[stop-bits]:-}" && -n "${listed_values[base]:-}" ]] && echo yes ||
        echo no)"

cd "$scratch/ports" || exit 1
LC_ALL=C
run_cases C
LC_ALL=C.UTF-8
run_cases C.UTF-8
LC_ALL=C
cd - >/dev/null || exit 1

# The table in --help and in the manual page as a reader sees it (not hyphenated or adjusted, so
# that a word stays whole).
help="$("$cli" --help)"
text="$(groff -man -Tutf8 -P-cbou -rHY=0 -dAD=l "$page" 2>/dev/null)"
listed="$(awk '/^Commands:/ {listed = 1; next} /^$/ {listed = 0}
    listed && /^  [a-z]/ {print $1}' <<<"$help")"
for command in "${commands[@]}"; do
    check "--help lists the command $command" "yes" "$(yes_no grep -qxF "$command" <<<"$listed")"
    check "the manual page names the command $command" "yes" \
        "$(yes_no grep -qE "zrv-cli $command\\b" <<<"$text")"
done
for name in "${all_options[@]}"; do
    check "--help lists $name" "yes" "$(yes_no grep -qE -- "^ +(-[a-zA-Z], )?$name\\b" <<<"$help")"
    check "the manual page names $name" "yes" "$(yes_no grep -qE -- "(^|[ ,])$name\\b" <<<"$text")"
done

checks_done
