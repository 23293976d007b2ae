#!/usr/bin/env python3
"""zrv-cli guess as a script runs it: blocks from operands, lines and frames, its options and
their errors, its CSV and JSON read back by Python's parsers. What each reading ranks is
guess_tests'; here, what the command adds.

Usage: command_test.py ZRV_CLI [RUNNER...]
"""
import csv
import io
import json
import struct
import subprocess
import sys
import unittest

PROGRAM = []


def run(args, stdin=""):
    done = subprocess.run(PROGRAM + args, input=stdin, capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


def crc16(data):
    """CRC-16/MODBUS, bit by bit, low byte first as sent."""
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])


def rtu(payload):
    return (payload + crc16(payload)).hex(" ").upper()


def singles(*values):
    return struct.pack(">" + "f" * len(values), *values)


def as_single(text):
    return struct.unpack(">f", struct.pack(">f", float(text.replace(",", "."))))[0]


class Blocks(unittest.TestCase):
    def test_operands_are_one_block_and_blank_lines_part_blocks(self):
        block = singles(230.1, 50.0).hex(" ").upper()
        status, out, err = run(["guess", "-f", "json", "--top", "1"] + block.split())
        self.assertEqual((status, err), (0, ""))
        top = json.loads(out)
        self.assertEqual((top["line"], top["rank"], top["type"], top["order"]),
                         (1, 1, "f32", "ABCD"))
        self.assertEqual([as_single(v) for v in top["values"]],
                         [struct.unpack(">f", struct.pack(">f", v))[0] for v in (230.1, 50.0)])
        status, out, err = run(["guess", "-f", "json", "--top", "1"],
                               f"{block}\n\n00 01 02\n\n0000 0005\n")
        self.assertEqual(status, 1)
        self.assertEqual(err, "zrv-cli: line 3: the block has 3 bytes, no whole number of "
                              "registers\n")
        records = [json.loads(line) for line in out.splitlines()]
        self.assertEqual([r["line"] for r in records], [1, 3, 5])
        self.assertEqual(records[1]["error"],
                         "the block has 3 bytes, no whole number of registers")
        self.assertNotIn("rank", records[1])

    def test_a_value_a_line_is_one_block(self):
        # As a device read writes its values with -f hex: one register a line, no blank line.
        values = (2301, 2298, 2312, 52, 0, 4998)
        lines = "".join(f"{v >> 8:02X} {v & 0xFF:02X}\n" for v in values)
        status, out, err = run(["guess", "-f", "json", "--top", "1"], lines + "\n" + lines)
        records = [json.loads(line) for line in out.splitlines()]
        self.assertEqual((status, err), (0, ""))
        self.assertEqual([(r["line"], r["type"], r["order"]) for r in records],
                         [(1, "u16", "AB"), (8, "u16", "AB")])
        self.assertEqual(records[0]["values"], [str(v) for v in values])

    def test_a_failed_line_fails_its_block_only(self):
        status, out, err = run(["guess", "-f", "json", "--top", "1"],
                               "0001\nzz\n0002\n\n0003 0004\n")
        records = [json.loads(line) for line in out.splitlines()]
        self.assertEqual((status, err), (1, 'zrv-cli: line 2: "zz" is not hex\n'))
        self.assertEqual([r["line"] for r in records], [2, 5])
        self.assertEqual(records[1]["values"], ["3", "4"])

    def test_a_block_holds_64_kib_and_fails_at_the_line_beyond(self):
        # One line of exactly 65536 characters is a block; a line more makes it too long, and the
        # failure names that line.
        line = "0001" * (65536 // 4)
        status, out, err = run(["guess", "-f", "json", "--top", "1"], line + "\n")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(json.loads(out)["line"], 1)
        status, out, err = run(["guess", "-f", "json", "--top", "1"],
                               f"{line}\n0002\n0003\n\n0004\n")
        self.assertEqual((status, err),
                         (1, "zrv-cli: line 2: the block is longer than 65536 bytes\n"))
        self.assertEqual([json.loads(r)["line"] for r in out.splitlines()], [2, 5])

    def test_text_keeps_a_failed_line_and_shows_the_first_values(self):
        block = " ".join(f"{v:04X}" for v in range(1, 9))
        status, out, err = run(["guess"], f"zz\n\n{block}\n")
        self.assertEqual((status, err), (1, 'zrv-cli: line 1: "zz" is not hex\n'))
        blocks = out.split("\n\n")
        self.assertEqual(blocks[0], 'error: "zz" is not hex')
        rows = blocks[1].splitlines()
        self.assertEqual(rows[0].split(), ["rank", "type", "order", "values", "reason"])
        self.assertEqual(len(rows), 1 + 10)  # the default top for text
        u16 = next(row for row in rows if row.split()[1:3] == ["u16", "AB"])
        self.assertIn("  1 2 3 4 ...  ", u16)

    def test_machine_formats_carry_every_reading(self):
        # 4 registers: u16 s16 in 2 orders, five 2-register and five 4-register types in 4,
        # and str in 2.
        block = "4366 199A 4248 0000"
        status, out, _ = run(["guess", "-f", "csv", block])
        rows = list(csv.DictReader(io.StringIO(out)))
        self.assertEqual((status, len(rows)), (0, 2 * 2 + 5 * 4 + 5 * 4 + 2))
        self.assertEqual(sorted(int(r["rank"]) for r in rows), [int(r["rank"]) for r in rows])
        u16 = next(r for r in rows if (r["type"], r["order"]) == ("u16", "AB"))
        self.assertEqual(u16["values"], " ".join(str(int(g, 16)) for g in block.split()))
        s16 = next(r for r in rows if (r["type"], r["order"]) == ("s16", "AB"))
        self.assertEqual(s16["same_as"], "u16 AB")
        status, out, _ = run(["guess", "-f", "json", "--top", "5", block])
        self.assertEqual((status, len(out.splitlines())), (0, 5))
        for record in map(json.loads, out.splitlines()):
            self.assertIsInstance(record["values"], list)
            self.assertIsInstance(record["score"], float)
            self.assertIs(record["ambiguous"], False)

    def test_the_decimal_separator_writes_the_values(self):
        status, out, _ = run(["guess", "-f", "json", "--top", "1", "-d", ",", "--expect",
                              "230,1@0", "4366 199A 4248 0000"])
        top = json.loads(out)
        self.assertEqual((status, top["values"], top["match_index"]), (0, ["230,1", "50"], 0))

    def test_a_frame_gives_its_register_data(self):
        frame = rtu(bytes([1, 3, 8]) + singles(230.1, 49.98))
        status, out, err = run(["guess", "--frame", "-f", "json", "--top", "1", frame])
        top = json.loads(out)
        self.assertEqual((status, err, top["type"], top["order"]), (0, "", "f32", "ABCD"))
        self.assertEqual(as_single(top["values"][1]), as_single("49.98"))
        wrong = frame[:-5] + "00 00"
        status, out, err = run(["guess", "--frame", "--transport", "rtu", "--top", "1", wrong])
        self.assertEqual(status, 1)
        self.assertRegex(err, r"^zrv-cli: CRC 00 00 is wrong, expected [0-9A-F]{2} [0-9A-F]{2}\n$")
        self.assertIn("f32", out)
        request = rtu(bytes([1, 3, 0, 0, 0, 2]))
        status, out, err = run(["guess", "--frame", request])
        self.assertEqual((status, err), (1, "zrv-cli: the frame holds no register data\n"))

    def test_all_zeros_cannot_tell_and_succeed(self):
        status, out, _ = run(["guess", "-f", "json", "0000 0000 0000"])
        records = [json.loads(line) for line in out.splitlines()]
        self.assertEqual(status, 0)
        self.assertTrue(all(r["ambiguous"] and r["rank"] == 1 for r in records))
        self.assertEqual({r["reason"] for r in records},
                         {"every reading is 0: the block cannot tell"})


class UsageErrors(unittest.TestCase):
    def test_wrong_options_exit_two(self):
        rows = [
            (["--expect", "x"], '--expect takes VALUE[@INDEX], and "x" is not a number'),
            (["--expect", "1e400"],
             '--expect takes VALUE[@INDEX], and "1e400" is beyond the range of a double'),
            (["--expect", "5@a"], '--expect takes VALUE[@INDEX], and "a" is no index from 0'),
            (["--top", "0"], '--top "0" is not a number from 1 to 999999999'),
            (["-f", "hex"], "guess writes no bytes: -f text, csv or json"),
            (["-t", "f32"], "guess takes no option -t"),
        ]
        for args, message in rows:
            with self.subTest(args=args):
                status, out, err = run(["guess"] + args + ["0001"])
                self.assertEqual((status, out), (2, ""))
                self.assertEqual(err.splitlines()[0], "zrv-cli: " + message)


if __name__ == "__main__":
    PROGRAM = sys.argv[2:] + [sys.argv[1]]
    unittest.main(argv=sys.argv[:1])
