"""Register bytes as the command line's end-to-end and device tests compute them on their own:
values in each byte order, and the modulo-10000 forms, from Python's integers alone."""

# The orders of each number of registers, by kind: as they are, registers reversed, the bytes of
# each register swapped, both. A text (str) takes the kinds of one register whatever its size.
ORDER_NAMES = {1: ["AB", "", "BA", ""], 2: ["ABCD", "CDAB", "BADC", "DCBA"],
               3: ["ABCDEF", "EFCDAB", "BADCFE", "FEDCBA"],
               4: ["ABCDEFGH", "GHEFCDAB", "BADCFEHG", "HGFEDCBA"]}


def sent_in(order, abcd):
    """The bytes as sent in `order` from the bytes in the type's own order (each order is its own
    inverse, so this also gives the type's own bytes of bytes as sent)."""
    kind = ORDER_NAMES[len(order) // 2].index(order)
    registers = [abcd[i:i + 2] for i in range(0, len(abcd), 2)]
    if kind in (1, 3):
        registers.reverse()
    if kind in (2, 3):
        registers = [r[::-1] for r in registers]
    return b"".join(registers)


def modulo_bytes(value, registers, signed):
    """The registers of a modulo-10000 value, each but the first 0-9999, all of its sign."""
    sign = -1 if value < 0 else 1
    magnitude, parts = abs(value), []
    for _ in range(registers - 1):
        parts.append(sign * (magnitude % 10000))
        magnitude //= 10000
    parts.append(sign * magnitude)
    return b"".join(p.to_bytes(2, "big", signed=signed) for p in reversed(parts))
