#!/usr/bin/python3
r"""COM ports of a Wine prefix for the device tests of the Windows build: Wine opens COMn as the
Unix file that $WINEPREFIX/dosdevices/comN links to, looked up at each open, so linking comN to the
client end of a pty pair lets a Windows program talk to a device of the test.

    import wine_com
    with servers.start_rtu([device]) as server:
        wine_com.link_com(prefix, 5, server.client_tty)   # then run `zrv-cli.exe ... --rtu COM5`

Wine's mount manager makes its own links when the prefix's wineserver starts: each serial port of
the machine (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*, in that order) gets the lowest COM number not
reserved in HKLM\Software\Wine\Ports, so COM1 is /dev/ttyS0 and COM5 may well be a USB adapter
on a real bus. The tests link only TEST_PORTS, which the test prefix reserves (`reserve`, at the
start of each session: tests/win32/wine-session.sh) with an empty path: Wine gives them to no port
of the machine and removes their links when a session starts, so the tests link after the session
has started (the `wine` fixture of the Windows tests). A reserved port without a link opens as no
serial port; for one that does not exist at all, take absent_port().

CLI:
    wine_com.py link PREFIX N TARGET   makes the link, prints its path
    wine_com.py reserve PREFIX         reserves TEST_PORTS in the prefix where they are not yet,
                                       prints "reserved COMN" for each it reserved (they take
                                       effect when the next session starts)
    wine_com.py absent PREFIX          prints the name of a COM port that the prefix has not, e.g.
                                       COM9 (its session running)
    wine_com.py check PREFIX [N]       checks that TEST_PORTS are reserved, links comN (5 by
                                       default) to a new pty pair, has Wine's cmd write a line to
                                       COMN, and reads it at the device end; prints "COMN reaches
                                       /dev/pts/M" and exits 0, or says what came instead and exits
                                       1; removes the link again
"""
import os
import re
import select
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ptys  # noqa: E402

WINE_RUN = os.path.join(HERE, "..", "win32", "wine-run.sh")
MAX_PORT = 256  # the highest COM number Wine maps
CHECK_TIMEOUT = 60  # seconds for Wine's cmd, a prefix's first start included
CHECK_TEXT = b"zrv-com-check"
# The COM ports that the tests link to their pty pairs: COM5, and COM12, which opens only by its
# device name \\.\COM12.
TEST_PORTS = (5, 12)
PORTS_KEY = r"HKLM\Software\Wine\Ports"  # COMn = the Unix path Wine gives COMn, "" for none
SERIAL_MAP_KEY = r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM"  # the ports of the session, COMn as data


def com_link(prefix, number):
    """The path of comN in the prefix: com_link("/p", 5) == "/p/dosdevices/com5"."""
    if not 1 <= number <= MAX_PORT:
        raise ValueError("COM%d: Wine maps COM1 to COM%d" % (number, MAX_PORT))
    return os.path.join(prefix, "dosdevices", "com%d" % number)


def link_com(prefix, number, target):
    """Makes comN of `prefix` link to the device behind `target` (symlinks resolved, as Wine's own
    links name /dev/ttyS0), replacing any link of that number; returns the link's path. Raises
    ValueError for a number that is not one of TEST_PORTS (Wine may give it to a serial port of the
    machine), FileNotFoundError when the prefix has no dosdevices folder (not created yet) or
    `target` does not exist."""
    link = com_link(prefix, number)
    if number not in TEST_PORTS:
        ours = ", ".join("COM%d" % n for n in TEST_PORTS)
        raise ValueError("COM%d is not one of the tests' ports %s: Wine may give it to a serial "
                         "port of the machine" % (number, ours))
    device = os.path.realpath(target)
    if not os.path.exists(device):
        raise FileNotFoundError("no device %s to link COM%d to" % (target, number))
    if not os.path.isdir(os.path.dirname(link)):
        raise FileNotFoundError("%s is no Wine prefix yet: it has no dosdevices" % prefix)
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(device, link)
    return link


def unlink_com(prefix, number):
    """Removes comN of `prefix` if it exists."""
    link = com_link(prefix, number)
    if os.path.lexists(link):
        os.unlink(link)


def reg(prefix, *args):
    """The output of Wine's reg with `args` in the prefix; raises OSError when reg fails."""
    done = subprocess.run([WINE_RUN, prefix, "reg"] + list(args), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=CHECK_TIMEOUT)
    if done.returncode != 0:
        raise OSError("reg %s: %s" % (" ".join(args), done.stderr.decode(errors="replace").strip()))
    return done.stdout.decode(errors="replace")


def reserved_ports(prefix):
    """The COM numbers that the prefix reserves with an empty path, so that Wine gives them to no
    serial port of the machine: {5, 12} after reserve(prefix)."""
    values = re.findall(r"^ +COM(\d+) +REG_SZ *(.*?)\r?$", reg(prefix, "query", PORTS_KEY),
                        re.MULTILINE | re.IGNORECASE)
    return {int(number) for number, path in values if not path}


def reserve(prefix):
    """Reserves each of TEST_PORTS that the prefix does not yet reserve (replacing any path that
    names a port of the machine); returns the numbers it reserved. They hold from the next start of
    the prefix's session on."""
    missing = [n for n in TEST_PORTS if n not in reserved_ports(prefix)]
    for number in missing:
        reg(prefix, "add", PORTS_KEY, "/v", "COM%d" % number, "/t", "REG_SZ", "/d", "", "/f")
    return missing


def absent_port(prefix, lowest=9):
    """The lowest COM number from `lowest` up that the prefix has not: none of the session's ports
    (SERIAL_MAP_KEY, the reserved ones included) and no link; 9 on a machine with at most 7 serial
    ports. Opening it fails with "it does not exist". Needs the session running."""
    ports = {int(n) for n in re.findall(r"REG_SZ +COM(\d+)", reg(prefix, "query", SERIAL_MAP_KEY),
                                        re.IGNORECASE)}
    for number in range(lowest, MAX_PORT + 1):
        if number not in ports and not os.path.lexists(com_link(prefix, number)):
            return number
    raise ValueError("the prefix has every COM port from COM%d to COM%d" % (lowest, MAX_PORT))


def check(prefix, number):
    """True when TEST_PORTS are reserved and a line that Wine's cmd writes to COMn arrives at the
    device end of a pty pair."""
    unreserved = sorted(set(TEST_PORTS) - reserved_ports(prefix))
    if unreserved:
        print("not reserved in %s of the prefix, so Wine may give them to serial ports of the "
              "machine: %s" % (PORTS_KEY, ", ".join("COM%d" % n for n in unreserved)))
        return False
    with ptys.PtyPair() as line:
        link_com(prefix, number, line.client_path)
        device = os.open(line.server_path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            # cmd's redirection opens COMn with CreateFile, as a program does.
            done = subprocess.run([WINE_RUN, prefix, "cmd", "/c",
                                   "echo %s>COM%d" % (CHECK_TEXT.decode(), number)],
                                  stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=CHECK_TIMEOUT)
            received = b""
            deadline = time.monotonic() + 5
            while CHECK_TEXT not in received and time.monotonic() < deadline:
                ready, _, _ = select.select([device], [], [], deadline - time.monotonic())
                if ready:
                    received += os.read(device, 4096)
        finally:
            os.close(device)
            unlink_com(prefix, number)
        if CHECK_TEXT in received:
            print("COM%d reaches %s" % (number, line.client_tty))
            return True
        print("COM%d: the device end received %r; cmd exited %d: %s"
              % (number, received, done.returncode, done.stderr.decode(errors="replace")))
        return False


def main(argv):
    try:
        if len(argv) == 5 and argv[1] == "link":
            print(link_com(argv[2], int(argv[3]), argv[4]))
            return 0
        if len(argv) == 3 and argv[1] == "reserve":
            for number in reserve(argv[2]):
                print("reserved COM%d" % number)
            return 0
        if len(argv) == 3 and argv[1] == "absent":
            print("COM%d" % absent_port(argv[2]))
            return 0
        if len(argv) in (3, 4) and argv[1] == "check":
            return 0 if check(argv[2], int(argv[3]) if len(argv) == 4 else 5) else 1
    except (ValueError, OSError, subprocess.SubprocessError) as error:
        sys.stderr.write("wine_com.py: %s\n" % error)
        return 1
    sys.stderr.write("usage: wine_com.py link PREFIX N TARGET | reserve PREFIX | absent PREFIX | "
                     "check PREFIX [N]\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
