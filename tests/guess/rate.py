#!/usr/bin/env python3
"""How often zrv-cli guess ranks the true reading of a meter-like block first.

The corpus (corpus.py, always the same blocks) through the real program: all blocks in one process
as standard input, a blank line after each, then each block again with --expect of its true value at
a random index, one process a block (under a runner such as Wine, every 20th block). First means the
top reading decodes to the same values as the truth (readings of the same values are the same
answer). All-zero blocks are left out of the rates and checked by themselves: every reading of them
must say that the block cannot tell.

Usage: rate.py ZRV_CLI [RUNNER...]   (exit 1 below 95 % without --expect, 99 % with it)
"""
import collections
import json
import os
import random
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus  # noqa: E402

GOAL_PLAIN = 95.0
GOAL_EXPECT = 99.0


def f32(x):
    return struct.unpack(">f", struct.pack(">f", x))[0]


def read_values(candidate):
    """The candidate's values as numbers: ints, or the floats that its type holds."""
    type_ = candidate["type"]
    if type_ == "f32":
        return [f32(float(text)) for text in candidate["values"]]
    if type_ == "f64":
        return [float(text) for text in candidate["values"]]
    if type_ == "str":
        return candidate["values"]
    return [int(text) for text in candidate["values"]]


def is_hit(candidate, truth):
    if candidate["type"] == "str":
        return False
    return read_values(candidate) == truth["values"]


def run(cli, args, stdin):
    result = subprocess.run(cli + args, input=stdin, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        sys.exit(f"FAIL: {' '.join(args)} exited {result.returncode}: {result.stderr[:500]}")
    return [json.loads(line) for line in result.stdout.splitlines() if line]


def expect_text(value):
    return str(value) if isinstance(value, int) else repr(float(value))


def main():
    cli = sys.argv[2:] + [sys.argv[1]]
    blocks = corpus.corpus()
    zero = [b for b in blocks if b["zero"]]
    blocks = [b for b in blocks if not b["zero"]]
    failed = False

    records = run(cli, ["guess", "-f", "json", "--top", "1"],
                  "".join(b["hex"] + "\n\n" for b in blocks))
    top = {r["line"]: r for r in records}
    misses = collections.Counter()
    totals = collections.Counter()
    examples = {}
    hits = 0
    for index, truth in enumerate(blocks):
        line = 2 * index + 1  # each block's line, with its blank one after it
        key = f"{truth['type']} {truth['order']}"
        totals[key] += 1
        if is_hit(top[line], truth):
            hits += 1
        else:
            misses[key] += 1
            examples.setdefault(key, (truth["hex"][:60], top[line]["type"], top[line]["order"]))
    plain = 100.0 * hits / len(blocks)
    print(f"guess ranks the right reading first in {plain:.1f} % of {len(blocks)} blocks "
          f"(goal {GOAL_PLAIN} %)")
    for key, n in misses.most_common():
        hexes, t, o = examples[key]
        print(f"  {key}: {n} of {totals[key]} missed, e.g. {hexes}... read as {t} {o}")
    failed |= plain < GOAL_PLAIN

    rng = random.Random(2)
    hits = 0
    missed = collections.Counter()
    # A process a block: under a runner (Wine), whose start takes half a second, every 20th.
    if len(sys.argv) > 2:
        blocks = blocks[::20]
    for truth in blocks:
        index = rng.randrange(len(truth["values"]))
        wanted = f"{expect_text(truth['values'][index])}@{index}"
        best = run(cli, ["guess", "-f", "json", "--top", "1", "--expect", wanted, truth["hex"]],
                   None)[0]
        if is_hit(best, truth):
            hits += 1
        else:
            missed[f"{truth['type']} {truth['order']}"] += 1
    expect = 100.0 * hits / len(blocks)
    print(f"with --expect of the true value at a random index: {expect:.1f} % of {len(blocks)} "
          f"blocks (goal {GOAL_EXPECT} %)")
    for key, n in missed.most_common():
        print(f"  {key}: {n} missed")
    failed |= expect < GOAL_EXPECT

    records = run(cli, ["guess", "-f", "json"], "".join(b["hex"] + "\n\n" for b in zero))
    unsure = [r for r in records if r["ambiguous"] is not True or "cannot tell" not in r["reason"]]
    lines = {r["line"] for r in records}
    print(f"all-zero blocks: {len(zero)}, every reading says the block cannot tell: "
          f"{'yes' if not unsure and len(lines) == len(zero) else 'no'}")
    failed |= bool(unsure) or len(lines) != len(zero)
    if failed:
        print("FAIL")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
