#!/usr/bin/python3
"""Runs a command once and prints "SECONDS CPU" of it: the wall time from its start to its end and
its user + system time, to the microsecond (GNU time prints CPU time to 10 ms only, too coarse for
a process that lasts a few milliseconds). Only the command is timed, not this script's start-up.
Peak memory is not told: a spawned child starts out counting its parent's pages, and this
interpreter's are many times a small command's; `/usr/bin/time -f %M` is the one to ask.

Usage: timed.py OUT ERR COMMAND...
  The command reads /dev/null and writes to the files OUT and ERR; the exit code is the command's.
  Example: timed.py /dev/null /dev/null /bin/true  ->  "0.004426 0.003218", exit code 0
"""
import os
import sys
import time


def main() -> int:
    if len(sys.argv) < 4:
        print("usage: timed.py OUT ERR COMMAND...", file=sys.stderr)
        return 2
    out_path, err_path, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
    stdin = os.open(os.devnull, os.O_RDONLY)
    out = os.open(out_path, flags, 0o644)
    err = os.open(err_path, flags, 0o644)
    actions = [(os.POSIX_SPAWN_DUP2, stdin, 0), (os.POSIX_SPAWN_DUP2, out, 1),
               (os.POSIX_SPAWN_DUP2, err, 2)]
    start = time.perf_counter()
    pid = os.posix_spawnp(command[0], command, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    seconds = time.perf_counter() - start
    print(f"{seconds:.6f} {usage.ru_utime + usage.ru_stime:.6f}")
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main())
