"""Writes COUNT lines of four random hex bytes ("40 49 99 9A"), or with BYTES 8 of eight, to standard
output, the same lines on every run. Signalling-NaN patterns of the single (or of the double:
exponent all ones, quiet bit clear, fraction not zero) are drawn again: the program reports them
as errors, the baselines print nan. Usage: make_lines.py COUNT [BYTES]"""
import random
import sys

# (exponent, quiet bit, fraction) masks of the single and the double
MASKS = {4: (0x7F800000, 0x00400000, 0x007FFFFF),
         8: (0x7FF0000000000000, 0x0008000000000000, 0x000FFFFFFFFFFFFF)}


def signalling_nan(bits, size):
    exponent, quiet, fraction = MASKS[size]
    return bits & exponent == exponent and bits & quiet == 0 and bits & fraction != 0


def main():
    count = int(sys.argv[1])
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    draw = random.Random(20250611)  # a fixed start, so that every run reads the same lines
    lines = []
    while len(lines) < count:
        bits = draw.getrandbits(8 * size)
        if not signalling_nan(bits, size):
            lines.append(" ".join("%02X" % b for b in bits.to_bytes(size, "big")) + "\n")
    sys.stdout.write("".join(lines))


main()
