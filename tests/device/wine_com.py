#!/usr/bin/python3
"""COM ports of a Wine prefix for the device tests of the Windows build: Wine opens COMn as the
Unix file that $WINEPREFIX/dosdevices/comN links to, looked up at each open, so linking comN to the
client end of a pty pair lets a Windows program talk to a device of the test.

    import wine_com
    with servers.start_rtu([device]) as server:
        wine_com.link_com(prefix, 5, server.client_tty)   # then run `zrv-cli.exe ... --rtu COM5`

Wine's mount manager makes its own links (com1 -> /dev/ttyS0, ...) when the prefix's wineserver
starts, and replaces any link of a number it assigns: link after the session has started (the
`wine` fixture of the Windows tests) and pick a number above the machine's serial ports.

CLI:
    wine_com.py link PREFIX N TARGET   makes the link, prints its path
    wine_com.py check PREFIX [N]       links comN (5 by default) to a new pty pair, has Wine's cmd
                                       write a line to COMN, and reads it at the device end; prints
                                       "COMN reaches /dev/pts/M" and exits 0, or says what came
                                       instead and exits 1; removes the link again
"""
import os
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


def com_link(prefix, number):
    """The path of comN in the prefix: com_link("/p", 5) == "/p/dosdevices/com5"."""
    if not 1 <= number <= MAX_PORT:
        raise ValueError("COM%d: Wine maps COM1 to COM%d" % (number, MAX_PORT))
    return os.path.join(prefix, "dosdevices", "com%d" % number)


def link_com(prefix, number, target):
    """Makes comN of `prefix` link to the device behind `target` (symlinks resolved, as Wine's own
    links name /dev/ttyS0), replacing any link of that number; returns the link's path. Raises
    ValueError for a number outside 1..256, FileNotFoundError when the prefix has no dosdevices
    folder (not created yet) or `target` does not exist."""
    link = com_link(prefix, number)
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


def check(prefix, number):
    """True when a line that Wine's cmd writes to COMn arrives at the device end of a pty pair."""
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
        if len(argv) in (3, 4) and argv[1] == "check":
            return 0 if check(argv[2], int(argv[3]) if len(argv) == 4 else 5) else 1
    except (ValueError, OSError, subprocess.SubprocessError) as error:
        sys.stderr.write("wine_com.py: %s\n" % error)
        return 1
    sys.stderr.write("usage: wine_com.py link PREFIX N TARGET | check PREFIX [N]\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
