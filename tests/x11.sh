# Sourced by the end-to-end scripts: what they ask the X server and the window manager.

# The managed windows, bottom of the stacking order first.
clients() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'; }
# stack_index WINDOW: its place in the stacking order, 1 at the bottom.
stack_index() { clients | tr ' ' '\n' | grep -n -x "$1" | cut -d: -f1; }

# wait_for COMMAND...: retries for up to 30 s until the command prints something, and prints it
# (a busy machine can be slow to show the first window).
wait_for() {
    local out
    for _ in $(seq 600); do
        out="$("$@" || true)"
        [[ -n "$out" ]] && { echo "$out"; return 0; }
        sleep 0.05
    done
    return 1
}

# Time for the window manager and the program to answer what was just done.
settle() { sleep 0.3; }
