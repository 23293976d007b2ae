#!/usr/bin/python3
"""MODBUS devices for tests: a pymodbus server in a child process, over TCP on 127.0.0.1 or over RTU
on a socat pty pair, with units, registers and refusals chosen by the test, and a control channel
through which the test reads and changes the registers and sees every request the device received.

    import servers
    unit = servers.Device(1, holding=servers.words(struct.pack(">f", 1.5)), input=[7, 8])
    with servers.start_tcp([unit]) as device:          # or servers.start_rtu([unit])
        run(["read"] + device.connection + ["--unit", "1", "-t", "f32", "0"])
        device.holding(1, 0, 2)        # -> [0x3FC0, 0x0000], after whatever the program wrote
        device.requests()              # -> [{"unit": 1, "function": 3, "address": 0, ...}]

How a Device answers, in this order:
  - a unit that no Device has gets no answer (the client times out);
  - a function other than 03, 06, 16, and 04 where the unit has input registers: exception 01;
  - a request that a refusal of the Device matches: that refusal's exception code;
  - more than max_count registers in a read or a write-multiple: exception 03;
  - otherwise pymodbus's own handling: exception 02 for any register outside the unit's block,
    03 for a quantity outside 1..125 (read) or 1..123 (write), else the values or the write.
Addresses are PDU addresses (0-based): holding=[a, b] with holding_start=100 are registers 100, 101.

CLI, for trying a program by hand: prints one JSON line {"connection": [...], ...} and serves until
interrupted or its standard input ends:
    servers.py tcp|rtu [--unit N] [--holding START:V,V,...] [--input START:V,V,...]
                       [--max-count N] [--refuse FUNCTION:FIRST-LAST:CODE]... [--verbose]
"""
import argparse
import dataclasses
import json
import os
import queue
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptys  # noqa: E402

PYTHON = "/usr/bin/python3"
START_TIMEOUT = 10.0  # seconds for the child to report that it serves
PROBE_TIMEOUT = 10.0  # seconds of probing until the device answers
CONTROL_TIMEOUT = 5.0  # seconds for one answer on the control channel

READ_HOLDING = 3
READ_INPUT = 4
WRITE_SINGLE = 6
WRITE_MULTIPLE = 16
REGISTER_MASK = 0xFFFF


@dataclasses.dataclass
class Refusal:
    """Requests of `function` that touch any register in first..last are answered with exception
    `code` (1, 2, 3, 4 or any other byte)."""
    function: int
    first: int
    last: int
    code: int


@dataclasses.dataclass
class Device:
    """One unit of a server. holding and input are the register values (0..65535) from
    holding_start and input_start on; input=None means the unit has no input registers, so that
    function 04 gets exception 01. max_count: the most registers one read or write-multiple may
    carry before exception 03. refusals: Refusal rows, checked before everything else."""
    unit: int
    holding: list = dataclasses.field(default_factory=list)
    holding_start: int = 0
    input: list = None
    input_start: int = 0
    max_count: int = 125
    refusals: list = dataclasses.field(default_factory=list)

    def to_json(self):
        return dataclasses.asdict(self)


def words(data):
    """The 16-bit registers that carry `data` (an even number of bytes), first byte most
    significant: words(struct.pack(">f", 1.5)) == [0x3FC0, 0x0000]."""
    if len(data) % 2:
        raise ValueError("an odd number of bytes does not fill registers: %d" % len(data))
    return [int.from_bytes(data[i:i + 2], "big") for i in range(0, len(data), 2)]


def register_bytes(registers):
    """The bytes of `registers`, each most significant byte first: the inverse of words()."""
    return b"".join((r & REGISTER_MASK).to_bytes(2, "big") for r in registers)


def quiet_pymodbus(verbose=False):
    """pymodbus logs every exception answer and closed connection as an error: in a test that
    provokes them on purpose, only its debug output on request (verbose) or nothing."""
    import logging
    logging.getLogger("pymodbus").setLevel(logging.DEBUG if verbose else logging.CRITICAL)


class Server:
    """A running device. connection: the program's connection arguments (["--tcp", "127.0.0.1:P"]
    or ["--rtu", PATH]); kind: "tcp" or "rtu"; host and port (TCP); client_path, client_tty,
    server_path (RTU: the program's end, the /dev/pts/N behind it, the device's end).

    holding(unit, address, count) / input(...): the values now in the store; set_holding(unit,
    address, values) / set_input(...): change them while the device serves; requests(): every
    request received since the start (the readiness probe not counted) or the last
    clear_requests(), oldest first, each {"unit", "function", "address", "count", "values"
    (writes), "exception" (the code it was answered with, or null), "answered" (false for unknown
    units)}. Control calls raise RuntimeError with the device's message for a bad unit or range.
    stop(): ends the child (SIGTERM, then SIGKILL after 2 s) and the pty pair; also on leaving a
    `with` block."""

    def __init__(self, kind, devices, settings, line=None, verbose=False):
        if not devices:
            raise ValueError("a server needs at least one Device to answer its readiness probe")
        self.kind = kind
        self.devices = list(devices)
        self._line = line
        config = {"kind": kind, "devices": [d.to_json() for d in self.devices]}
        config.update(settings)
        command = [PYTHON, os.path.abspath(__file__), "_serve", json.dumps(config)]
        if verbose:
            command.append("--verbose")
        self._process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         bufsize=0)
        self._lines = queue.Queue()
        self._reader = threading.Thread(target=self._read_lines, daemon=True)
        self._reader.start()
        try:
            ready = self._answer(START_TIMEOUT)
            if kind == "tcp":
                self.host, self.port = ready["host"], ready["port"]
                self.connection = ["--tcp", "%s:%d" % (self.host, self.port)]
            else:
                self.client_path = line.client_path
                self.client_tty = line.client_tty
                self.server_path = line.server_path
                self.connection = ["--rtu", self.client_path]
            self._probe()
            self.clear_requests()
        except BaseException:
            self.stop()
            raise

    def _read_lines(self):
        for line in self._process.stdout:
            self._lines.put(line)
        self._lines.put(None)

    def _answer(self, timeout):
        try:
            line = self._lines.get(timeout=timeout)
        except queue.Empty:
            raise RuntimeError("the device process gave no answer in %g s" % timeout) from None
        if line is None:
            raise RuntimeError("the device process ended with status %s" % self._process.wait())
        answer = json.loads(line)
        if not answer.get("ok"):
            raise RuntimeError(answer.get("error"))
        return answer

    def _control(self, **request):
        self._process.stdin.write((json.dumps(request) + "\n").encode())
        return self._answer(CONTROL_TIMEOUT)

    def _probe(self):
        """Polls with pymodbus's client until the first unit answers a read, exception or not."""
        from pymodbus.client import ModbusSerialClient, ModbusTcpClient
        from pymodbus.exceptions import ModbusException
        quiet_pymodbus()
        first = self.devices[0]
        deadline = time.monotonic() + PROBE_TIMEOUT
        while True:
            if self.kind == "tcp":
                client = ModbusTcpClient(self.host, self.port, timeout=1, retries=0)
            else:
                client = ModbusSerialClient(port=self.client_path, timeout=1, retries=0,
                                            strict=False)
            try:
                if client.connect():
                    answer = client.read_holding_registers(first.holding_start, 1,
                                                           slave=first.unit)
                    if not isinstance(answer, ModbusException):
                        return
            finally:
                client.close()
            if self._process.poll() is not None:
                raise RuntimeError("the device process ended with status %d"
                                   % self._process.returncode)
            if time.monotonic() > deadline:
                raise RuntimeError("the device did not answer in %g s" % PROBE_TIMEOUT)
            time.sleep(0.05)

    def holding(self, unit, address, count):
        return self._control(op="get", unit=unit, table="holding", address=address,
                             count=count)["values"]

    def input(self, unit, address, count):
        return self._control(op="get", unit=unit, table="input", address=address,
                             count=count)["values"]

    def set_holding(self, unit, address, values):
        self._control(op="set", unit=unit, table="holding", address=address, values=list(values))

    def set_input(self, unit, address, values):
        self._control(op="set", unit=unit, table="input", address=address, values=list(values))

    def requests(self):
        return self._control(op="log")["requests"]

    def clear_requests(self):
        self._control(op="clear")

    def stop(self):
        if self._process.stdin:
            try:
                self._process.stdin.close()
            except OSError:
                pass
        ptys.end_process(self._process)
        self._process.stdout.close()
        if self._line is not None:
            self._line.stop()
            self._line = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def start_tcp(devices, verbose=False):
    """A server of `devices` (Device list, at least one) on 127.0.0.1 at a port the system chose;
    returns once it answers. Raises RuntimeError when it does not within START_TIMEOUT +
    PROBE_TIMEOUT."""
    return Server("tcp", devices, {"host": "127.0.0.1"}, verbose=verbose)


def start_rtu(devices, verbose=False):
    """A server of `devices` on the device end of a new PtyPair; the program opens
    server.client_path, with any line settings: the device's end stays at 19200 8N1, and a pty
    carries the bytes whatever the settings of either end. (This machine's ptys refuse or drop
    parity and 7 data bits; 8N1 and 8N2 are kept.) Returns once the device answers; raises
    RuntimeError as start_tcp."""
    line = ptys.PtyPair()
    try:
        return Server("rtu", devices, {"port": line.server_path}, line=line, verbose=verbose)
    except BaseException:
        line.stop()
        raise


# ----------------------------------------------------------------------------------------------
# The child process: the pymodbus server and the control channel on its standard input and output.

def _serve(config, verbose):
    import asyncio

    from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                    ModbusSlaveContext)
    from pymodbus.framer.rtu_framer import ModbusRtuFramer
    from pymodbus.framer.socket_framer import ModbusSocketFramer
    from pymodbus.pdu import ModbusExceptions
    from pymodbus.server.async_io import (ModbusConnectedRequestHandler, ModbusSerialServer,
                                          ModbusSingleRequestHandler, ModbusTcpServer)

    # pymodbus sets up the root logger when imported; its own logger says only what is asked for.
    quiet_pymodbus(verbose)
    devices = {}
    for fields in config["devices"]:
        fields["refusals"] = [Refusal(**r) if isinstance(r, dict) else Refusal(*r)
                              for r in fields["refusals"]]
        device = Device(**fields)
        tables = {"hr": ModbusSequentialDataBlock(device.holding_start, list(device.holding))}
        if device.input is not None:
            tables["ir"] = ModbusSequentialDataBlock(device.input_start, list(device.input))
        devices[device.unit] = (device, ModbusSlaveContext(zero_mode=True, **tables))
    log = []

    def functions_of(device):
        supported = {READ_HOLDING, WRITE_SINGLE, WRITE_MULTIPLE}
        if device.input is not None:
            supported.add(READ_INPUT)
        return supported

    def refusal(device, function, address, count):
        if function not in functions_of(device):
            return ModbusExceptions.IllegalFunction
        for rule in device.refusals:
            if rule.function == function and address <= rule.last and rule.first < address + count:
                return rule.code
        if function != WRITE_SINGLE and count > device.max_count:
            return ModbusExceptions.IllegalValue
        return None

    class Rules:
        """The device's own answers, ahead of pymodbus's handling of the request."""

        def execute(self, request, *addr):
            function = request.function_code
            address = getattr(request, "address", 0)
            values = None
            if function == WRITE_SINGLE:
                values = [request.value]
            elif function == WRITE_MULTIPLE:
                values = list(request.values)
            count = len(values) if values is not None else getattr(request, "count", 0)
            entry = {"unit": request.unit_id, "function": function, "address": address,
                     "count": count, "values": values, "exception": None, "answered": False}
            log.append(entry)
            if request.unit_id not in devices:
                return
            device, context = devices[request.unit_id]
            code = refusal(device, function, address, count)
            if code is not None:
                response = request.doException(code)
            else:
                try:
                    response = request.execute(context)
                except Exception:  # pylint: disable=broad-except
                    response = request.doException(ModbusExceptions.SlaveFailure)
            if response.function_code & 0x80:
                entry["exception"] = response.exception_code
            entry["answered"] = True
            response.transaction_id = request.transaction_id
            response.unit_id = request.unit_id
            self.send(response, *addr)

    class TcpHandler(Rules, ModbusConnectedRequestHandler):
        pass

    class SerialHandler(Rules, ModbusSingleRequestHandler):
        pass

    class EveryUnit(ModbusServerContext):
        """Lets every unit's request through the framer, so that the log sees those the device
        does not answer."""

        def slaves(self):
            return list(range(256))

    context = EveryUnit(slaves={}, single=False)

    def control(request):
        op = request.get("op")
        if op == "log":
            return {"requests": list(log)}
        if op == "clear":
            log.clear()
            return {}
        if op not in ("get", "set"):
            raise ValueError("unknown control operation %r" % op)
        unit = request["unit"]
        if unit not in devices:
            raise ValueError("no unit %d on this device" % unit)
        key = {"holding": "h", "input": "i"}[request["table"]]
        store = devices[unit][1].store[key]
        address = request["address"]
        count = request["count"] if op == "get" else len(request["values"])
        if request["table"] == "input" and devices[unit][0].input is None:
            raise ValueError("unit %d has no input registers" % unit)
        if not store.validate(address, count):
            raise ValueError("registers %d..%d are outside unit %d's %s registers"
                             % (address, address + count - 1, unit, request["table"]))
        if op == "get":
            return {"values": store.getValues(address, count)}
        store.setValues(address, [v & REGISTER_MASK for v in request["values"]])
        return {}

    def reply(answer):
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()

    async def main():
        loop = asyncio.get_running_loop()
        if config["kind"] == "tcp":
            server = ModbusTcpServer(context, ModbusSocketFramer, address=(config["host"], 0),
                                     handler=TcpHandler, ignore_missing_slaves=True)
            serving = asyncio.create_task(server.serve_forever())
            await asyncio.wait([server.serving, serving], return_when=asyncio.FIRST_COMPLETED)
            if serving.done():
                serving.result()
            host, port = server.server.sockets[0].getsockname()[:2]
            reply({"ok": True, "host": host, "port": port})
        else:
            server = ModbusSerialServer(context, ModbusRtuFramer, port=config["port"],
                                        handler=SerialHandler, ignore_missing_slaves=True)
            try:
                await server.start()
            except OSError as error:
                reply({"ok": False, "error": "cannot open %s: %s" % (config["port"], error)})
                return
            if server.transport is None:
                reply({"ok": False, "error": "cannot open " + config["port"]})
                return
            reply({"ok": True, "port": config["port"]})
        reader = asyncio.StreamReader()
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
        while line := await reader.readline():
            try:
                answer = control(json.loads(line))
                answer["ok"] = True
            except (ValueError, KeyError, TypeError) as error:
                answer = {"ok": False, "error": str(error)}
            reply(answer)

    asyncio.run(main())
    # pymodbus's own stop waits; nothing of the device needs an orderly end.
    os._exit(0)


def _parse_block(text):
    start, _, values = text.partition(":")
    return int(start, 0), [int(v, 0) for v in values.split(",") if v]


def _parse_refusal(text):
    function, span, code = text.split(":")
    first, _, last = span.partition("-")
    return Refusal(int(function, 0), int(first, 0), int(last or first, 0), int(code, 0))


def main(argv):
    if len(argv) > 1 and argv[1] == "_serve":
        _serve(json.loads(argv[2]), "--verbose" in argv[3:])
        return 0
    parser = argparse.ArgumentParser(description="Serves one MODBUS unit for trying a program.")
    parser.add_argument("kind", choices=["tcp", "rtu"])
    parser.add_argument("--unit", type=int, default=1)
    parser.add_argument("--holding", default="0:0,0,0,0,0,0,0,0,0,0", metavar="START:V,V,...")
    parser.add_argument("--input", metavar="START:V,V,...")
    parser.add_argument("--max-count", type=int, default=125)
    parser.add_argument("--refuse", action="append", default=[],
                        metavar="FUNCTION:FIRST-LAST:CODE")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args(argv[1:])
    holding_start, holding = _parse_block(args.holding)
    input_start, input_values = _parse_block(args.input) if args.input else (0, None)
    device = Device(args.unit, holding, holding_start, input_values, input_start, args.max_count,
                    [_parse_refusal(r) for r in args.refuse])
    start = start_tcp if args.kind == "tcp" else start_rtu
    with start([device], verbose=args.verbose) as server:
        info = {"connection": server.connection, "unit": args.unit}
        if args.kind == "rtu":
            info["tty"] = server.client_tty
        print(json.dumps(info), flush=True)
        try:
            sys.stdin.read()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
