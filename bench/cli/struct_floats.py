"""What people write today for `zrv-cli combine -t f32`: each line of hex bytes ("40 49 99 9A")
read as a big-endian IEEE 754 single with struct, printed with 15 significant digits."""
import struct
import sys

for line in sys.stdin:
    (value,) = struct.unpack(">f", bytes.fromhex(line))
    print(f"{value:.15g}")
