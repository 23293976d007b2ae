"""Writes COUNT lines of four random hex bytes ("40 49 99 9A") to standard output, the same lines on
every run. Signalling-NaN single patterns (exponent all ones, quiet bit clear, fraction not zero)
are drawn again: the program reports them as errors, the baselines print nan. Usage: make_lines.py
COUNT"""
import random
import sys

EXPONENT = 0x7F800000
QUIET = 0x00400000
FRACTION = 0x007FFFFF


def signalling_nan(bits):
    return bits & EXPONENT == EXPONENT and bits & QUIET == 0 and bits & FRACTION != 0


def main():
    count = int(sys.argv[1])
    draw = random.Random(20250611)  # a fixed start, so that every run reads the same lines
    lines = []
    while len(lines) < count:
        bits = draw.getrandbits(32)
        if not signalling_nan(bits):
            b = bits.to_bytes(4, "big")
            lines.append(f"{b[0]:02X} {b[1]:02X} {b[2]:02X} {b[3]:02X}\n")
    sys.stdout.write("".join(lines))


main()
