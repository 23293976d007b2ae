#!/usr/bin/env python3
"""Runs the real zrv-cli program as a terminal or a script does: arguments, pipes, exit codes, the
locale, and its CSV and JSON read back by Python's own parsers.

Usage: e2e.py PROGRAM [RUNNER...]   e.g. e2e.py build/cli/zrv-cli
                                         e2e.py zrv-cli.exe tests/win32/wine-run.sh PREFIX
"""
import csv
import io
import json
import os
import queue
import resource
import select
import subprocess
import sys
import threading
import unittest

PROGRAM = []
TIMEOUT = 60  # seconds for one run, Wine's start included
PROMPT = 20  # seconds for an output line to follow its input line, Wine's start included


def run(args, stdin=b"", env=None):
    """The program's exit code, standard output and standard error (bytes)."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    done = subprocess.run(PROGRAM + args, input=stdin, capture_output=True, timeout=TIMEOUT,
                          env=full_env)
    return done.returncode, done.stdout, done.stderr


def lines(data):
    return data.decode("utf-8").split("\n")[:-1]


def native():
    """Whether the program runs by itself, not under Wine (which has its own reasons' words)."""
    return len(PROGRAM) == 1


def sanitized():
    """Whether the program is built with AddressSanitizer, whose own calls to the system on each
    exception outweigh what a test of the program's writes measures."""
    with open(PROGRAM[-1], "rb") as program:
        return b"AddressSanitizer" in program.read()


class Running:
    """The program running on pipes, each line it writes to standard output and error taken as it
    comes, so that a test waits for one (a bounded wait) while it still feeds the input. With
    watch_out=False the test reads standard output itself."""

    def __init__(self, args, watch_out=True, **options):
        self.process = subprocess.Popen(PROGRAM + args, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        bufsize=0, **options)
        self.readers = []
        self.out = self._reader(self.process.stdout) if watch_out else None
        self.err = self._reader(self.process.stderr)

    def _reader(self, stream):
        lines = queue.Queue()

        def read():
            for line in iter(stream.readline, b""):
                lines.put(line)
            lines.put(None)  # the end

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        self.readers.append(reader)
        return lines

    @staticmethod
    def next_line(lines):
        """The next line, or fails the test after PROMPT seconds without one."""
        try:
            return lines.get(timeout=PROMPT)
        except queue.Empty:
            raise AssertionError(f"no line within {PROMPT} s") from None

    def wait(self):
        """The exit code, once the program ends by itself within PROMPT seconds."""
        try:
            return self.process.wait(timeout=PROMPT)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"still running {PROMPT} s later") from None

    def rest(self, lines):
        """What is left of `lines` up to the end."""
        left = []
        while (line := self.next_line(lines)) is not None:
            left.append(line)
        return left

    def close(self):
        """Ends the program if it still runs and lets the readers see the end."""
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for reader in self.readers:
            reader.join(PROMPT)
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            try:
                stream.close()
            except OSError:  # input that the program no longer read
                pass


class Operands(unittest.TestCase):
    def test_conversions(self):
        rows = [
            (["combine", "-t", "f32", "40", "49", "99", "9A"], "3.15000009536743"),
            (["combine", "-t", "f32", "-o", "CDAB", "999A4049"], "3.15000009536743"),
            (["split", "-t", "s16", "-1"], "FF FF"),
            (["split", "-t", "f32", "-o", "DCBA", "--", "-2"], "00 00 00 C0"),
            (["combine", "-t", "IEEE 单精度浮点数", "0x3F800000"], "1"),
            (["split", "-t", "f32", "-d", "\u066b", "0\u066b5"], "3F 00 00 00"),
            (["combine", "-t", "f32", "-d", "\u066b", "3F000000"], "0\u066b5"),
        ]
        for args, out in rows:
            with self.subTest(args=args):
                status, stdout, stderr = run(args)
                self.assertEqual((status, lines(stdout), stderr), (0, [out], b""))

    def test_version_help_and_usage(self):
        status, stdout, stderr = run(["--version"])
        self.assertEqual((status, stderr), (0, b""))
        self.assertRegex(stdout.decode(), r"^zrv-cli 1\.0\.0\.0\n"
                         r"uses libmodbus \d+\.\d+\.\d+ \(LGPL-2\.1-or-later\)\n$")
        status, stdout, _ = run(["--help"])
        self.assertEqual(status, 0)
        self.assertIn("Examples:", stdout.decode())
        status, stdout, stderr = run(["combine", "-t", "f64", "40"])
        self.assertEqual((status, stdout), (2, b""))
        self.assertIn(b'unknown data type "f64"', stderr)

    def test_chinese_table_reaches_the_pipe(self):
        status, stdout, _ = run(["decode", "4049999A"])
        self.assertEqual(status, 0)
        text = stdout.decode("utf-8")
        self.assertIn("IEEE 单精度浮点数", text)
        self.assertIn("788905.5625", text)

    def test_locale_decimal(self):
        env = {"LANG": "de_DE.UTF-8", "LC_ALL": "de_DE.UTF-8"}
        status, stdout, stderr = run(["combine", "-t", "f32", "-l", "3F000000"], env=env)
        self.assertEqual((status, lines(stdout), stderr), (0, ["0,5"], b""))
        status, stdout, _ = run(["combine", "-t", "f32", "3F000000"], env=env)
        self.assertEqual(lines(stdout), ["0.5"], "without -l the point is \".\"")


class Batch(unittest.TestCase):
    def test_failing_lines_keep_their_place(self):
        data = b"\xef\xbb\xbf3F800000\r\nxx\r\n\r\n40 00 00 00\r\n4040\n\x1a\x00\n40400000"
        status, stdout, stderr = run(["combine", "-t", "f32"], data)
        self.assertEqual(status, 1)
        self.assertEqual(lines(stdout), ["1", "", "", "2", "", "", "3"])
        self.assertEqual(stderr.decode().splitlines(), [
            'zrv-cli: line 2: "xx" is not hex',
            "zrv-cli: line 5: f32 takes 4 bytes, not 2",
            'zrv-cli: line 6: "\\x1A\\x00" is not hex',
        ])

    def test_a_ten_megabyte_line(self):
        data = b"3F800000\n" + b"4" * (10 * 1024 * 1024) + b"\n40000000\n"
        status, stdout, stderr = run(["combine", "-t", "f32"], data)
        self.assertEqual((status, lines(stdout)), (1, ["1", "", "2"]))
        self.assertEqual(stderr, b"zrv-cli: line 2: the line is longer than 65536 bytes\n")

    def test_json_lines(self):
        status, stdout, _ = run(["combine", "-t", "f32", "-f", "json"], b"40490FDB\nzz\n")
        self.assertEqual(status, 1)
        objects = [json.loads(line) for line in lines(stdout)]
        self.assertEqual(objects, [
            {"line": 1, "type": "f32", "order": "ABCD", "bytes": "40 49 0F DB",
             "value": "3.14159274101257"},
            {"line": 2, "type": "f32", "order": "ABCD", "error": '"zz" is not hex'},
        ])
        status, stdout, _ = run(["decode", "-f", "json", "40 49 99 9A"])
        rows = [json.loads(line) for line in lines(stdout)]
        self.assertEqual(len(rows), 28)
        found = {(r["type"], r["order"], r["bytes"]): r["value"] for r in rows}
        self.assertEqual(found[("f32", "BADC", "40 49 99 9A")], "788905.5625")
        self.assertEqual(found[("s16", "AB", "99 9A")], "-26214")

    def test_frame_json(self):
        status, stdout, _ = run(["frame", "-t", "f32", "-o", "CDAB", "-f", "json",
                                 "00 07 00 00 00 07 01 03 04 99 9A 40 49"])
        self.assertEqual(status, 0)
        (frame,) = [json.loads(line) for line in lines(stdout)]
        self.assertEqual(frame["transport"], "tcp")
        self.assertEqual(frame["transaction"], 7)
        self.assertEqual(frame["values"], [{"offset": 0, "bytes": "99 9A 40 49",
                                            "value": "3.15000009536743"}])
        status, stdout, stderr = run(["frame", "-f", "json"], b"01 03 00 00 00 01 84 0B\n")
        self.assertEqual(status, 1)
        (frame,) = [json.loads(line) for line in lines(stdout)]
        self.assertEqual((frame["crc"], frame["crc_expected"], frame["crc_good"]),
                         ("84 0B", "84 0A", False))
        self.assertEqual(stderr, b"zrv-cli: line 1: CRC 84 0B is wrong, expected 84 0A\n")

    def test_csv_with_a_comma_separator(self):
        status, stdout, _ = run(["combine", "-t", "f32", "-d", ",", "-f", "csv"], b"3FC00000\n")
        self.assertEqual(status, 0)
        rows = list(csv.DictReader(io.StringIO(stdout.decode())))
        self.assertEqual(rows, [{"line": "1", "type": "f32", "order": "ABCD",
                                 "bytes": "3F C0 00 00", "value": "1,5", "error": ""}])


class MachineFormats(unittest.TestCase):
    def test_csv_rows_have_the_header_s_fields(self):
        """Every row, a failure's included, read back by Python's CSV reader, has as many fields as
        the header, and each failure's message sits in its error column."""
        cases = [
            (["combine", "-t", "f32", "-f", "csv"], b"3F800000\nzz\n40\n",
             {"2": '"zz" is not hex', "3": "f32 takes 4 bytes, not 1"}),
            (["split", "-t", "u16", "-f", "csv"], b"1\nx\n1e19\n",
             {"2": '"x" is not a number', "3": "Invalid floating point operation"}),
            (["decode", "-f", "csv"], b"FF7F\nzz\n7F800001\n", {"2": '"zz" is not hex'}),
            (["frame", "-t", "f32", "-f", "csv"],
             b"01 03 04 40 49 99 9A D4 1E\nzz\n11 06 00 01 00 03 9A 9B\n01 03 04 40 49\n",
             {"2": '"zz" is not hex',
              "3": "f32 values take 2 registers each, and the frame holds 1 register",
              "4": "read as RTU, since it is too short for TCP: byte count 4 does not match"
                   " the 0 data bytes that follow it"}),
        ]
        for args, data, failures in cases:
            with self.subTest(args=args):
                status, stdout, _ = run(args, data)
                self.assertEqual(status, 1)
                rows = list(csv.reader(io.StringIO(stdout.decode())))
                header, body = rows[0], rows[1:]
                self.assertEqual((header[0], header[-1]), ("line", "error"))
                for row in body:
                    self.assertEqual(len(row), len(header), row)
                errors = {row[0]: row[-1] for row in body if row[-1]}
                for line, message in failures.items():
                    self.assertEqual(errors.get(line), message, line)


class Readme(unittest.TestCase):
    """The README's examples of the command line, run as shown, give what it shows."""

    def test_examples(self):
        readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
        with open(readme, encoding="utf-8") as f:
            text = f.read()
        section = text[text.index("## The command line"):text.index("### Devices")]
        examples = []
        for block in section.split("\n\n"):
            lines = [line.strip() for line in block.splitlines()]
            for i, line in enumerate(lines):
                if line.startswith("$ ") and "zrv-cli" in line:
                    out = []
                    for more in lines[i + 1:]:
                        if more.startswith("$ "):
                            break
                        out.append(more)
                    examples.append((line[2:], out))
        self.assertGreaterEqual(len(examples), 6)
        program = " ".join("'%s'" % part for part in PROGRAM)
        for command, expected in examples:
            with self.subTest(command=command):
                script = 'zrv-cli() { %s "$@"; }\n%s 2>&1' % (program, command)
                done = subprocess.run(["bash", "-c", script], capture_output=True,
                                      timeout=TIMEOUT)
                got = [line.strip() for line in done.stdout.decode("utf-8").splitlines()]
                self.assertEqual(sorted(got), sorted(expected))

class Streams(unittest.TestCase):
    def test_a_last_line_without_a_line_end(self):
        """The last line is read where it is, after the lines before it have been taken."""
        rows = [
            (["split", "-t", "u16"], b"1\n100", 0, ["00 01", "00 64"], b""),
            (["combine", "-t", "f32"], b"0000\n40490FDB", 1, ["", "3.14159274101257"],
             b"zrv-cli: line 1: f32 takes 4 bytes, not 2\n"),
            (["combine", "-t", "u16"], b"0001\r\n" + b" " * 65530 + b"0002", 0, ["1", "2"], b""),
        ]
        for args, data, code, out, err in rows:
            with self.subTest(data=data[:20]):
                status, stdout, stderr = run(args, data)
                self.assertEqual((status, lines(stdout), stderr), (code, out, err))

    def test_lines_written_slowly_come_out_one_by_one(self):
        """A writer that sends a line and waits for its output, as `tail -f` or a person at a
        terminal does; the output of the lines so far must be the batch's of the same lines, also
        on standard error."""
        frame = b"01 03 04 40 49 99 9A D4 1E\n"
        rows = [
            (["combine", "-t", "f32"], [b"3F800000\n", b"xx\n", b"\n", b"40000000\r\n"]),
            (["split", "-t", "u16", "-f", "csv"], [b"", b"1\n", b"10", b"0\n"]),
            (["frame", "-t", "f32"], [frame, b"01 03 04 40 49 99 9A D4 1F\n", frame]),
        ]
        for args, writes in rows:
            with self.subTest(args=args):
                running = Running(args)
                try:
                    sent = b""
                    out_seen, err_seen = 0, 0
                    for data in writes:
                        running.process.stdin.write(data)
                        sent += data
                        whole = sent[:sent.rfind(b"\n") + 1]
                        _, out, err = run(args, whole)
                        out, err = out.splitlines(True), err.splitlines(True)
                        for expected in out[out_seen:]:
                            self.assertEqual(running.next_line(running.out), expected, whole)
                        for expected in err[err_seen:]:
                            self.assertEqual(running.next_line(running.err), expected, whole)
                        out_seen, err_seen = len(out), len(err)
                    running.process.stdin.close()
                    running.wait()
                    self.assertEqual((running.rest(running.out), running.rest(running.err)),
                                     ([], []))
                finally:
                    running.close()

    def test_output_that_is_closed_stops_the_run(self):
        """`zrv-cli decode < endless | head -1`: once head has gone, the program stops at its next
        write, says why and exits 1. SIGPIPE is left ignored (Python's own setting), as it is for
        a Windows program, so that a Linux build reports the failed write too."""
        running = Running(["decode"], watch_out=False, restore_signals=False)
        stop = threading.Event()

        def feed():
            block = b"4049999A\n" * 10000
            try:
                while not stop.is_set():
                    running.process.stdin.write(block)
            except OSError:  # the program has ended
                pass

        feeder = threading.Thread(target=feed, daemon=True)
        feeder.start()
        try:
            out = running.process.stdout
            self.assertTrue(select.select([out], [], [], PROMPT)[0], f"no output in {PROMPT} s")
            self.assertTrue(out.read(4096).startswith(b"type  name"))
            out.close()
            self.assertEqual(running.wait(), 1)
            (message,) = running.rest(running.err)
            if native():
                self.assertEqual(message, b"zrv-cli: cannot write the output: Broken pipe\n")
            else:
                self.assertRegex(message, rb"^zrv-cli: cannot write the output: \S.*\n$")
        finally:
            stop.set()
            running.close()
            feeder.join(PROMPT)

    def test_input_that_cannot_be_read(self):
        """Standard input a directory, or closed: a failure with the system's reason, exit 1."""
        closed = ["/bin/sh", "-c", 'exec "$@" <&-', "sh"]
        rows = [
            ("a directory", [], "/", "Is a directory"),
            ("closed", closed, None, "Bad file descriptor"),
        ]
        for note, prefix, path, reason in rows:
            with self.subTest(note):
                stdin = os.open(path, os.O_RDONLY) if path else None
                try:
                    done = subprocess.run(prefix + PROGRAM + ["combine", "-t", "u16"], stdin=stdin,
                                          capture_output=True, timeout=TIMEOUT)
                finally:
                    if stdin is not None:
                        os.close(stdin)
                self.assertEqual((done.returncode, done.stdout), (1, b""))
                if native():
                    self.assertEqual(done.stderr,
                                     f"zrv-cli: cannot read the standard input: {reason}\n"
                                     .encode())
                else:
                    self.assertRegex(done.stderr,
                                     rb"^zrv-cli: cannot read the standard input: \S.*\n$")

    def test_failing_lines_are_reported_in_blocks(self):
        """Each line's message goes to standard error in blocks, as output does, not in a write
        of its own: a batch of failing lines spends no more time in the system than one of lines
        that convert. (System time, not wall time, which a loaded machine stretches.)"""
        if sanitized():
            self.skipTest("the sanitizer's calls to the system outweigh the writes")
        count = 300000

        def system_seconds(data):
            before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_stime
            status, stdout, stderr = run(["combine", "-t", "f32"], data)
            spent = resource.getrusage(resource.RUSAGE_CHILDREN).ru_stime - before
            return spent, status, stdout.count(b"\n"), stderr.count(b"\n")

        good = min(system_seconds(b"3F800000\n" * count) for _ in range(2))
        bad = min(system_seconds(b"3F80000G\n" * count) for _ in range(2))
        self.assertEqual((good[1:], bad[1:]), ((0, count, 0), (1, count, count)))
        self.assertLess(bad[0], good[0] + 0.25, f"{bad[0]:.2f} s against {good[0]:.2f} s")


if __name__ == "__main__":
    PROGRAM = sys.argv[2:] + [sys.argv[1]]
    unittest.main(argv=sys.argv[:1], verbosity=2)
