#!/usr/bin/python3
"""A MODBUS device that misbehaves on purpose, in one way chosen per run, over TCP on 127.0.0.1 or
over RTU on a socat pty pair. It frames and answers by its own code (MBAP header, CRC-16/MODBUS
computed bit by bit), without pymodbus, so that what it sends is exactly what it says.

    import rogue
    with rogue.start_tcp("tid", registers=[0x3FC0, 0]) as device:    # or rogue.start_rtu(...)
        run(["read"] + device.connection + ["-t", "f32", "0"])
        device.requests   # [{"raw": b"...", "unit": 1, "function": 3, "address": 0, "count": 2}]

It holds one table of registers, from `start` on, read by functions 03 and 04 alike and written by
06 and 16. Its correct answer to a request for its unit: the values, the write's echo, or an
exception (01 another function, 02 a register outside the table, 03 a quantity outside 1..125 for
a read or 1..123 for a write). Requests for another unit, and RTU frames whose CRC is wrong, get no
answer. The mode changes that answer for the first `times` requests (all when None); after them it
answers correctly:
    good      the correct answer
    short     the correct answer less its last SHORT_BY bytes, then silence (TCP: the connection
              stays open)
    tid       TCP only: the transaction id plus 1
    unit      the unit plus 1 (RTU: with the CRC of that frame)
    function  the function code plus 1, the rest unchanged (RTU: with the CRC of that frame)
    crc       RTU only: the last CRC byte inverted
    silent    no answer
    delay     the correct answer, delay_ms milliseconds late
    garbage   GARBAGE, then delay_ms (0 by default for this mode) later, the correct answer
    close     TCP only: closes the connection instead of answering

CLI, for trying a program by hand: prints one JSON line {"connection": [...], ...} and serves until
interrupted or its standard input ends:
    rogue.py tcp|rtu --mode MODE [--unit N] [--registers START:V,V,...] [--times N] [--delay MS]
"""
import argparse
import json
import os
import select
import socket
import sys
import termios
import threading
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptys  # noqa: E402

MODES = ("good", "short", "tid", "unit", "function", "crc", "silent", "delay", "garbage", "close")
TCP_ONLY = ("tid", "close")
RTU_ONLY = ("crc",)
SHORT_BY = 2
GARBAGE = bytes([0x00, 0xFF, 0x55, 0xAA, 0x13])
DEFAULT_DELAY_MS = 300

READ_HOLDING, READ_INPUT, WRITE_SINGLE, WRITE_MULTIPLE = 3, 4, 6, 16
ILLEGAL_FUNCTION, ILLEGAL_ADDRESS, ILLEGAL_VALUE = 1, 2, 3
EXCEPTION_FLAG = 0x80
MAX_READ, MAX_WRITE = 125, 123
MBAP_SIZE = 7
CRC_SIZE = 2
CRC_POLYNOMIAL = 0xA001  # 0x8005 reflected
BYTE_MASK, REGISTER_MASK = 0xFF, 0xFFFF
POLL_SECONDS = 0.05  # how often the loops look at the stop flag
FRAME_SILENCE = 0.02  # seconds without a byte that end an RTU frame of unknown length


def crc16(data):
    """CRC-16/MODBUS of `data`, bit by bit: crc16(b"123456789") == 0x4B37. Sent low byte first."""
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ CRC_POLYNOMIAL if crc & 1 else crc >> 1
    return crc


def rtu_adu(unit, pdu):
    """The RTU frame of `pdu` for `unit`: address, PDU, CRC low byte first."""
    body = bytes([unit]) + pdu
    return body + crc16(body).to_bytes(CRC_SIZE, "little")


def tcp_adu(transaction, unit, pdu):
    """The MODBUS TCP frame of `pdu`: MBAP header (transaction, protocol 0, length, unit), PDU."""
    return (transaction.to_bytes(2, "big") + bytes(2) + (len(pdu) + 1).to_bytes(2, "big")
            + bytes([unit]) + pdu)


class Registers:
    """The rogue's table and its correct answers; the one lock makes a write whole for readers."""

    def __init__(self, start, values):
        self.start = start
        self.values = list(values)
        self.lock = threading.Lock()

    def answer(self, pdu):
        """The correct answer PDU to request `pdu`."""
        function = pdu[0]
        if function in (READ_HOLDING, READ_INPUT) and len(pdu) == 5:
            address, count = int.from_bytes(pdu[1:3], "big"), int.from_bytes(pdu[3:5], "big")
            if not 1 <= count <= MAX_READ:
                return exception(function, ILLEGAL_VALUE)
            values = self._get(address, count)
            if values is None:
                return exception(function, ILLEGAL_ADDRESS)
            return bytes([function, 2 * count]) + b"".join(v.to_bytes(2, "big") for v in values)
        if function == WRITE_SINGLE and len(pdu) == 5:
            address = int.from_bytes(pdu[1:3], "big")
            if not self._set(address, [int.from_bytes(pdu[3:5], "big")]):
                return exception(function, ILLEGAL_ADDRESS)
            return pdu
        if function == WRITE_MULTIPLE and len(pdu) >= 6:
            address, count = int.from_bytes(pdu[1:3], "big"), int.from_bytes(pdu[3:5], "big")
            if not 1 <= count <= MAX_WRITE or pdu[5] != 2 * count or len(pdu) != 6 + 2 * count:
                return exception(function, ILLEGAL_VALUE)
            values = [int.from_bytes(pdu[6 + 2 * i:8 + 2 * i], "big") for i in range(count)]
            if not self._set(address, values):
                return exception(function, ILLEGAL_ADDRESS)
            return pdu[:5]
        return exception(function, ILLEGAL_FUNCTION)

    def _get(self, address, count):
        first = address - self.start
        with self.lock:
            if first < 0 or first + count > len(self.values):
                return None
            return self.values[first:first + count]

    def _set(self, address, values):
        first = address - self.start
        with self.lock:
            if first < 0 or first + len(values) > len(self.values):
                return False
            self.values[first:first + len(values)] = values
            return True


def exception(function, code):
    return bytes([(function | EXCEPTION_FLAG) & BYTE_MASK, code])


def describe(raw, pdu, unit):
    """A log entry of one request."""
    entry = {"raw": raw, "unit": unit, "function": pdu[0] if pdu else None}
    if len(pdu) >= 5:
        entry["address"] = int.from_bytes(pdu[1:3], "big")
        entry["count"] = 1 if pdu[0] == WRITE_SINGLE else int.from_bytes(pdu[3:5], "big")
    return entry


class Rogue:
    """A running rogue. connection: the program's connection arguments; kind, mode, unit; host and
    port (TCP) or client_path, client_tty, server_path (RTU); requests: every request received,
    oldest first ({"raw", "unit", "function", "address", "count"}, and for RTU "crc_good");
    registers(): the table now. stop() ends it (within about POLL_SECONDS) and the pty pair; also
    on leaving a `with` block."""

    def __init__(self, kind, mode, unit, start, registers, times, delay_ms):
        if mode not in MODES:
            raise ValueError("unknown mode %r: one of %s" % (mode, ", ".join(MODES)))
        if (kind == "tcp" and mode in RTU_ONLY) or (kind == "rtu" and mode in TCP_ONLY):
            raise ValueError("mode %r has no meaning over %s" % (mode, kind.upper()))
        self.kind, self.mode, self.unit = kind, mode, unit
        self.times = times
        if delay_ms is None:
            delay_ms = 0 if mode == "garbage" else DEFAULT_DELAY_MS
        self.delay = delay_ms / 1000
        self.table = Registers(start, registers)
        self.requests = []
        self._stop = threading.Event()
        self._count_lock = threading.Lock()
        self._threads = []
        self._line = None
        if kind == "tcp":
            self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self._listener.bind(("127.0.0.1", 0))
            self._listener.listen(8)
            self.host, self.port = self._listener.getsockname()
            self.connection = ["--tcp", "%s:%d" % (self.host, self.port)]
            self._spawn(self._accept_loop)
        else:
            self._line = ptys.PtyPair()
            self.client_path = self._line.client_path
            self.client_tty = self._line.client_tty
            self.server_path = self._line.server_path
            self.connection = ["--rtu", self.client_path]
            try:
                self._fd = os.open(self.server_path, os.O_RDWR | os.O_NOCTTY)
                tty.setraw(self._fd, termios.TCSANOW)
            except BaseException:
                self._line.stop()
                raise
            self._spawn(self._rtu_loop)

    def registers(self):
        with self.table.lock:
            return list(self.table.values)

    def _spawn(self, target, *args):
        thread = threading.Thread(target=target, args=args, daemon=True)
        self._threads.append(thread)
        thread.start()

    def _misbehaves(self, entry):
        """Logs the request; true while it is one of the first `times`."""
        with self._count_lock:
            self.requests.append(entry)
            return self.mode != "good" and (self.times is None or len(self.requests) <= self.times)

    def _send(self, write, build, pdu, unit, misbehave):
        """Sends the answer to `pdu`, built by build(unit, pdu) into a frame, as the mode says."""
        answer = self.table.answer(pdu)
        if not misbehave:
            write(build(unit, answer))
            return
        mode = self.mode
        if mode in ("silent", "close"):
            return
        if mode == "delay":
            if not self._stop.wait(self.delay):
                write(build(unit, answer))
            return
        if mode == "garbage":
            write(GARBAGE)
            if self.delay and self._stop.wait(self.delay):
                return
            write(build(unit, answer))
            return
        if mode == "unit":
            write(build((unit + 1) & BYTE_MASK, answer))
            return
        if mode == "function":
            write(build(unit, bytes([(answer[0] + 1) & BYTE_MASK]) + answer[1:]))
            return
        frame = build(unit, answer)
        if mode == "short":
            write(frame[:-SHORT_BY])
        elif mode == "crc":
            write(frame[:-1] + bytes([frame[-1] ^ BYTE_MASK]))
        elif mode == "tid":
            write(tcp_adu((int.from_bytes(frame[:2], "big") + 1) & REGISTER_MASK, unit, answer))

    # TCP ----------------------------------------------------------------------------------

    def _accept_loop(self):
        while not self._stop.is_set():
            ready, _, _ = select.select([self._listener], [], [], POLL_SECONDS)
            if ready:
                connection, _ = self._listener.accept()
                self._spawn(self._tcp_connection, connection)

    def _tcp_connection(self, connection):
        with connection:
            buffer = b""
            while not self._stop.is_set():
                ready, _, _ = select.select([connection], [], [], POLL_SECONDS)
                if not ready:
                    continue
                try:
                    data = connection.recv(4096)
                except OSError:
                    return
                if not data:
                    return
                buffer += data
                while len(buffer) >= MBAP_SIZE:
                    size = MBAP_SIZE - 1 + int.from_bytes(buffer[4:6], "big")
                    if len(buffer) < size:
                        break
                    raw, buffer = buffer[:size], buffer[size:]
                    transaction, unit, pdu = int.from_bytes(raw[:2], "big"), raw[6], raw[7:]
                    misbehave = self._misbehaves(describe(raw, pdu, unit))
                    if unit != self.unit or not pdu:
                        continue
                    if misbehave and self.mode == "close":
                        return

                    def build(answer_unit, answer, transaction=transaction):
                        return tcp_adu(transaction, answer_unit, answer)

                    try:
                        self._send(connection.sendall, build, pdu, unit, misbehave)
                    except OSError:
                        return

    # RTU ----------------------------------------------------------------------------------

    def _rtu_loop(self):
        buffer = b""
        last_byte = time.monotonic()
        while not self._stop.is_set():
            ready, _, _ = select.select([self._fd], [], [], FRAME_SILENCE)
            if ready:
                buffer += os.read(self._fd, 4096)
                last_byte = time.monotonic()
            while buffer:
                size = rtu_frame_size(buffer)
                silent = time.monotonic() - last_byte >= FRAME_SILENCE
                if size is None and not silent:
                    break
                if size is None:
                    size = len(buffer)
                if len(buffer) < size:
                    if silent:
                        buffer = b""  # a frame cut short: dropped, as a device would
                    break
                raw, buffer = buffer[:size], buffer[size:]
                self._rtu_frame(raw)

    def _rtu_frame(self, raw):
        if len(raw) < 1 + 1 + CRC_SIZE:
            return
        unit, pdu = raw[0], raw[1:-CRC_SIZE]
        good = crc16(raw[:-CRC_SIZE]) == int.from_bytes(raw[-CRC_SIZE:], "little")
        entry = describe(raw, pdu, unit)
        entry["crc_good"] = good
        misbehave = self._misbehaves(entry)
        if good and unit == self.unit:
            self._send(lambda data: os.write(self._fd, data), rtu_adu, pdu, unit, misbehave)

    def stop(self):
        if self._stop.is_set():
            return
        self._stop.set()
        for thread in self._threads:
            thread.join(2 * POLL_SECONDS + self.delay + 1)
        if self.kind == "tcp":
            self._listener.close()
        else:
            os.close(self._fd)
            self._line.stop()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def rtu_frame_size(buffer):
    """The size of the RTU request frame that `buffer` begins with, or None while unknown (too few
    bytes yet, or a function whose request size this device does not know)."""
    if len(buffer) < 2:
        return None
    function = buffer[1]
    if function in (READ_HOLDING, READ_INPUT, WRITE_SINGLE):
        return 1 + 5 + CRC_SIZE
    if function == WRITE_MULTIPLE:
        return 1 + 6 + buffer[6] + CRC_SIZE if len(buffer) >= 7 else None
    return None


def start_tcp(mode, unit=1, start=0, registers=(0,) * 10, times=None, delay_ms=None):
    """A rogue of `mode` on 127.0.0.1 at a port the system chose, serving at once (the socket
    listens before this returns). Raises ValueError for an unknown mode or one only for RTU."""
    return Rogue("tcp", mode, unit, start, registers, times, delay_ms)


def start_rtu(mode, unit=1, start=0, registers=(0,) * 10, times=None, delay_ms=None):
    """A rogue of `mode` on the device end of a new PtyPair, reading from it before this returns;
    the program opens rogue.client_path. Raises ValueError as start_tcp, RuntimeError from
    PtyPair."""
    return Rogue("rtu", mode, unit, start, registers, times, delay_ms)


def main(argv):
    parser = argparse.ArgumentParser(description="Serves a MODBUS unit that misbehaves.")
    parser.add_argument("kind", choices=["tcp", "rtu"])
    parser.add_argument("--mode", choices=MODES, required=True)
    parser.add_argument("--unit", type=int, default=1)
    parser.add_argument("--registers", default="0:0,0,0,0,0,0,0,0,0,0", metavar="START:V,V,...")
    parser.add_argument("--times", type=int)
    parser.add_argument("--delay", type=int, metavar="MS")
    args = parser.parse_args(argv[1:])
    start, _, values = args.registers.partition(":")
    begin = start_tcp if args.kind == "tcp" else start_rtu
    try:
        device = begin(args.mode, args.unit, int(start, 0),
                       [int(v, 0) for v in values.split(",") if v], args.times, args.delay)
    except ValueError as error:
        parser.error(str(error))
    with device:
        info = {"connection": device.connection, "mode": args.mode, "unit": args.unit}
        if args.kind == "rtu":
            info["tty"] = device.client_tty
        print(json.dumps(info), flush=True)
        try:
            sys.stdin.read()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
