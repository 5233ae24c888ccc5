#!/usr/bin/env python3
"""Runs a command in a pseudo-terminal, the way a user at a terminal runs it.

    pty_session.py [--stdout FILE] [--screen FILE] [--text FILE] [--rows N] [--cols N]
                   [--when TEXT --type KEYS]... [--timeout S] -- COMMAND ARG...

The command's standard input, standard error and controlling terminal are
the pseudo-terminal; its standard output goes to FILE when --stdout is
given (else to the terminal too). Each --when TEXT --type KEYS pair waits
until TEXT has appeared on the terminal (control sequences left out) and
then types KEYS. Everything the command wrote to the terminal is saved in
--screen FILE, and the same without control sequences and carriage
returns in --text FILE. The exit status is the command's, or 124 when the time ran
out or a text never appeared.
"""

import argparse
import fcntl
import os
import re
import select
import signal
import struct
import sys
import termios
import time

CONTROL_SEQUENCE = re.compile(rb"\x1b(\[[0-?]*[ -/]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\)|[()][0-9A-Za-z]|.)")


def plain(data):
    """The terminal's bytes without control sequences and with line ends."""
    return CONTROL_SEQUENCE.sub(b"", data).replace(b"\r", b"")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--stdout")
    parser.add_argument("--screen")
    parser.add_argument("--text")
    parser.add_argument("--rows", type=int, default=25)
    parser.add_argument("--cols", type=int, default=80)
    parser.add_argument("--when", action="append", default=[])
    parser.add_argument("--type", action="append", default=[])
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()
    if len(args.when) != len(args.type):
        parser.error("every --when needs its --type")
    steps = list(zip(args.when, args.type))

    out_fd = None
    if args.stdout:
        out_fd = os.open(args.stdout, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    pid, master = os.forkpty()
    if pid == 0:
        try:
            # As a shell starts it: Python ignores SIGPIPE and SIGXFSZ.
            for name in ("SIGPIPE", "SIGXFSZ"):
                signal.signal(getattr(signal, name), signal.SIG_DFL)
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", args.rows, args.cols, 0, 0))
            if out_fd is not None:
                os.dup2(out_fd, 1)
                os.close(out_fd)
            os.execvp(args.command[0], args.command)
        finally:
            os._exit(127)
    if out_fd is not None:
        os.close(out_fd)

    screen = b""
    seen_upto = 0  # the next step looks for its text only after the last one's
    deadline = time.monotonic() + args.timeout
    status = None
    timed_out = False
    while True:
        if steps:
            text = plain(screen)
            found = text.find(steps[0][0].encode(), seen_upto)
            if found >= 0:
                seen_upto = found + len(steps[0][0].encode())
                os.write(master, steps[0][1].encode())
                steps.pop(0)
                continue
        left = deadline - time.monotonic()
        if left <= 0:
            timed_out = True
            break
        ready, _, _ = select.select([master], [], [], min(left, 0.2))
        if ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                data = b""
            if not data:
                break
            screen += data
        else:
            done, wait_status = os.waitpid(pid, os.WNOHANG)
            if done:
                status = wait_status
                # Take what is still on its way.
                while select.select([master], [], [], 0.1)[0]:
                    try:
                        data = os.read(master, 65536)
                    except OSError:
                        break
                    if not data:
                        break
                    screen += data
                break
    if status is None:
        if timed_out:
            os.kill(pid, signal.SIGKILL)
        _, status = os.waitpid(pid, 0)
    os.close(master)
    if args.screen:
        with open(args.screen, "wb") as f:
            f.write(screen)
    if args.text:
        with open(args.text, "wb") as f:
            f.write(plain(screen))
    if timed_out or steps:
        for text, _ in steps:
            sys.stderr.write("pty_session: never appeared: %r\n" % text)
        if timed_out:
            sys.stderr.write("pty_session: timed out\n")
        return 124
    if os.WIFEXITED(status):
        return os.WEXITSTATUS(status)
    return 128 + os.WTERMSIG(status)


if __name__ == "__main__":
    sys.exit(main())
