#!/usr/bin/env python3
"""Meter-like blocks of registers with the truth they carry, for guess's rate test and benchmark.

Each block is a run of 4 to 40 registers from one register map, in one type and byte order as
devices send them. The maps are modelled on the value ranges of published register maps of
several kinds of device (no one device): one- and three-phase energy meters, power analysers,
PV inverters and PLC data. The bytes come from Python's struct and integers here, independent of
the code under test. Deterministic: the same draw number gives the same blocks.

Usage: corpus.py [--draw N] [--count N] [--registers N]   (JSON lines on standard output)
Each line: {"hex": "4366 1999 ...", "type": "f32", "order": "ABCD", "values": [...],
            "zero": false}; values are ints, or floats exactly as the type holds them.
"""
import argparse
import json
import math
import random
import struct

# How often devices use each encoding of a block (weights), and what it can carry.
ENCODINGS = [
    # type, order, weight
    ("f32", "ABCD", 30), ("f32", "CDAB", 22), ("f32", "BADC", 3), ("f32", "DCBA", 3),
    ("u16", "AB", 10), ("s16", "AB", 6), ("u16", "BA", 1), ("s16", "BA", 1),
    ("u32", "ABCD", 4), ("u32", "CDAB", 4), ("s32", "ABCD", 3), ("s32", "CDAB", 3),
    ("u64", "ABCDEFGH", 2), ("u64", "GHEFCDAB", 2), ("s64", "ABCDEFGH", 1), ("s64", "GHEFCDAB", 1),
    ("f64", "ABCDEFGH", 2), ("f64", "GHEFCDAB", 2),
    ("mu32", "CDAB", 2), ("mu32", "ABCD", 2), ("mu48", "EFCDAB", 1), ("mu48", "ABCDEF", 1),
    ("mu64", "GHEFCDAB", 1), ("mu64", "ABCDEFGH", 1),
]
REGISTERS = {"u16": 1, "s16": 1, "u32": 2, "s32": 2, "f32": 2, "mu32": 2, "u64": 4, "s64": 4,
             "f64": 4, "mu48": 3, "mu64": 4}
ENERGY_ONLY = {"u64", "s64", "mu32", "mu48", "mu64"}


class Site:
    """One device's moment: nominal voltage and frequency, load, the counters' age."""

    def __init__(self, rng):
        self.rng = rng
        self.nominal = rng.choice([230, 230, 230, 220, 240, 120, 110, 127])
        self.frequency = rng.choice([50, 50, 50, 60])
        self.load = rng.choice([0, 0.01, 0.1, 0.3, 0.6, 1.0]) * rng.uniform(0.5, 1.5)
        self.max_current = rng.choice([5, 10, 40, 63, 100])
        self.idle_phases = rng.choice([0, 0, 0, 1, 2])
        self.counter_age = 10 ** rng.uniform(2, 9)  # energy so far, in kWh... Wh later
        self.export = rng.random() < 0.3

    def voltage(self):
        return self.nominal * self.rng.uniform(0.94, 1.06)

    def line_voltage(self):
        return self.voltage() * math.sqrt(3)

    def current(self, phase):
        if phase >= 3 - self.idle_phases or self.load == 0:
            return 0.0
        return self.max_current * self.load * self.rng.uniform(0.7, 1.1)

    def power(self, phase):
        p = self.voltage() * self.current(phase) * self.power_factor()
        return -p if self.export else p

    def reactive(self, phase):
        return self.voltage() * self.current(phase) * self.rng.uniform(-0.4, 0.4)

    def apparent(self, phase):
        return self.voltage() * self.current(phase)

    def power_factor(self):
        if self.load == 0:
            return self.rng.choice([0.0, 1.0])
        return self.rng.uniform(0.75, 1.0) * self.rng.choice([1, 1, 1, -1])

    def hz(self):
        return self.frequency + self.rng.uniform(-0.2, 0.2)

    def energy(self, share):
        return self.counter_age * share * self.rng.uniform(0.9, 1.1)


# The quantities of each map, in map order: (name, kind, phase or share)
def three_phase_meter():
    q = [("V1", "V", 0), ("V2", "V", 1), ("V3", "V", 2), ("V12", "VLL", 0), ("V23", "VLL", 1),
         ("V31", "VLL", 2), ("I1", "A", 0), ("I2", "A", 1), ("I3", "A", 2), ("P1", "W", 0),
         ("P2", "W", 1), ("P3", "W", 2), ("Ptot", "Wtot", 0), ("Q1", "var", 0), ("Q2", "var", 1),
         ("Q3", "var", 2), ("S1", "VA", 0), ("S2", "VA", 1), ("S3", "VA", 2), ("PF1", "PF", 0),
         ("PF2", "PF", 1), ("PF3", "PF", 2), ("f", "Hz", 0)]
    return q + [("E+", "E", 1.0), ("E-", "E", 0.05), ("Eq+", "E", 0.3), ("Eq-", "E", 0.02)]


def one_phase_meter():
    return [("V", "V", 0), ("I", "A", 0), ("P", "W", 0), ("Q", "var", 0), ("S", "VA", 0),
            ("PF", "PF", 0), ("f", "Hz", 0), ("E+", "E", 1.0), ("E-", "E", 0.1)]


def analyser():
    return three_phase_meter()[:23] + [("THD-V1", "pct", 0), ("THD-V2", "pct", 0),
                                       ("THD-I1", "pct", 0), ("Pdem", "Wtot", 0),
                                       ("In", "A", 0)]


def inverter():
    return [("Vdc", "Vdc", 0), ("Idc", "A", 0), ("Pdc", "W", 0), ("Vac", "V", 0), ("Iac", "A", 0),
            ("Pac", "W", 0), ("f", "Hz", 0), ("T", "degC", 0), ("Eday", "E", 0.001),
            ("Etot", "E", 1.0)]


def counters():
    return [("E+", "E", 1.0), ("E-", "E", 0.05), ("Eq+", "E", 0.3), ("Eq-", "E", 0.02),
            ("T1", "E", 0.6), ("T2", "E", 0.4), ("Es", "E", 1.1)]


MAPS = [three_phase_meter, one_phase_meter, analyser, inverter]


def physical(site, kind, arg):
    """The quantity's value, in the unit its kind names (V, A, W, Hz, Wh...)."""
    rng = site.rng
    if kind == "V":
        return site.voltage()
    if kind == "VLL":
        return site.line_voltage()
    if kind == "Vdc":
        return rng.uniform(300, 800) if site.load else 0.0
    if kind == "A":
        return site.current(arg)
    if kind == "W":
        return site.power(arg)
    if kind == "Wtot":
        return sum(site.power(p) for p in range(3))
    if kind == "var":
        return site.reactive(arg)
    if kind == "VA":
        return site.apparent(arg)
    if kind == "PF":
        return site.power_factor()
    if kind == "Hz":
        return site.hz()
    if kind == "pct":
        return rng.uniform(0.5, 12)
    if kind == "degC":
        return rng.uniform(15, 65)
    return site.energy(arg) * 1000  # Wh


# Integer scales devices use: value sent = physical x scale.
INT_SCALES = {"V": [10, 100, 1], "VLL": [10, 1], "Vdc": [10, 1], "A": [100, 1000, 10],
              "W": [1, 0.1, 0.001], "Wtot": [1, 0.1, 0.001], "var": [1, 0.1], "VA": [1, 0.1],
              "PF": [1000, 100], "Hz": [100, 10], "pct": [10, 100], "degC": [10, 1],
              "E": [1, 0.001, 0.01]}
FLOAT_UNITS = {"W": [1, 0.001], "Wtot": [1, 0.001], "var": [1, 0.001], "VA": [1, 0.001],
               "E": [0.001, 1]}  # float powers in W or kW, energy in kWh or Wh

LIMITS = {"u16": (0, 65535), "s16": (-32768, 32767), "u32": (0, 2**32 - 1),
          "s32": (-2**31, 2**31 - 1), "u64": (0, 2**64 - 1), "s64": (-2**63, 2**63 - 1),
          # the modulo-10000 counters roll over where their first register would pass 9999
          "mu32": (0, 10**8 - 1), "mu48": (0, 10**12 - 1), "mu64": (0, 10**16 - 1)}


def f32(x):
    return struct.unpack(">f", struct.pack(">f", x))[0]


def encode_value(type_, value):
    """The type's own bytes (ABCD...: first register most significant) of the value."""
    if type_ == "f32":
        return struct.pack(">f", value)
    if type_ == "f64":
        return struct.pack(">d", value)
    if type_ in ("u16", "s16", "u32", "s32", "u64", "s64"):
        fmt = {"u16": ">H", "s16": ">h", "u32": ">I", "s32": ">i", "u64": ">Q", "s64": ">q"}
        return struct.pack(fmt[type_], value)
    registers = REGISTERS[type_]  # modulo 10000: R1 most significant
    parts = []
    for _ in range(registers):
        parts.append(value % 10000)
        value //= 10000
    parts[-1] += value * 10000  # the first register takes what is left
    return b"".join(struct.pack(">H", r) for r in reversed(parts))


def reorder(order, data):
    """The type's own bytes as sent in `order` (each order is its own inverse)."""
    regs = [data[i:i + 2] for i in range(0, len(data), 2)]
    reverse = order[:2] in ("CD", "EF", "GH", "DC", "FE", "HG") and len(regs) > 1
    swap = order[0] in "BDFH"
    if reverse:
        regs.reverse()
    if swap:
        regs = [r[::-1] for r in regs]
    return b"".join(regs)


def block(rng, registers=None):
    # With a width given, the encodings whose values fill it exactly.
    fits = [e for e in ENCODINGS if registers is None or registers % REGISTERS[e[0]] == 0]
    type_, order, _ = rng.choices(fits, weights=[e[2] for e in fits])[0]
    width = REGISTERS[type_]
    site = Site(rng)
    if type_ in ENERGY_ONLY:
        quantities = counters()
    else:
        quantities = rng.choice(MAPS)()
    if registers is None:
        count = rng.randint(max(1, -(-4 // width)), 40 // width)
    else:
        count = registers // width
    start = rng.randrange(len(quantities))
    values = []
    scales = {}
    for i in range(count):
        _, kind, arg = quantities[(start + i) % len(quantities)]
        x = physical(site, kind, arg)
        if type_ in ("f32", "f64"):
            x *= rng.choice(FLOAT_UNITS.get(kind, [1]))
            if x != 0 and rng.random() < 0.15:  # some devices round their floats
                x = round(x, 1)
            values.append(f32(x) if type_ == "f32" else x)
            continue
        low, high = LIMITS[type_]
        if kind not in scales:
            # The device's scale for the kind: its usual one, or the next that fits the type.
            options = INT_SCALES[kind][:]
            rng.shuffle(options)
            options += sorted(INT_SCALES[kind]) + [0.0001, 0.00001]
            scales[kind] = next((s for s in options if high >= abs(x) * s * 2), options[-1])
        scale = scales[kind]
        while abs(x) * scale > high:  # a larger value of the kind: a register of coarser scale
            scale /= 10
        n = int(round(x * scale))
        if type_ in ("u16", "u32", "u64") or type_.startswith("mu"):
            n = abs(n)
        values.append(max(low, min(high, n)))
    data = b"".join(reorder(order, encode_value(type_, v)) for v in values)
    return {"hex": data.hex(" ", 2).upper(), "type": type_, "order": order, "values": values,
            "zero": not any(data)}


def zero_block(rng):
    registers = rng.choice([4, 6, 8, 12, 20, 40])
    return {"hex": " ".join(["0000"] * registers), "type": "u16", "order": "AB",
            "values": [0] * registers, "zero": True}


def corpus(draw=1, count=1500, registers=None):
    rng = random.Random(draw)
    blocks = [block(rng, registers) for _ in range(count)]
    blocks += [zero_block(rng) for _ in range(count // 100)]
    return blocks


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--draw", type=int, default=1)
    parser.add_argument("--count", type=int, default=1500)
    parser.add_argument("--registers", type=int, help="every block this many registers")
    args = parser.parse_args()
    for b in corpus(args.draw, args.count, args.registers):
        print(json.dumps(b))


if __name__ == "__main__":
    main()
