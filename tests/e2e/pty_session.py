#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal and acts on it as a user or the system would.

    pty_session.py [--rows N] [--cols N] [--stdout FILE] [--screen FILE] [--text FILE]
                [--report FILE] [--timeout S] [--exit-status] [STEP]... -- COMMAND ARG...

The command is a session leader with the pseudo-terminal as its controlling
terminal, standard input and standard error, and with the default signal
dispositions, as a shell starts it; standard output is the terminal too,
or FILE with --stdout. The steps run in order:

    wait:TEXT        wait until TEXT has appeared on the terminal (control
                     sequences left out) after what the last wait found
    waitfile:F:TEXT  wait until file F holds TEXT
    waitwchan:TEXT   wait until the command sleeps in a kernel function whose
                     name holds TEXT (waitwchan:pipe_write: a write is held)
    type:KEYS        type KEYS (Python escapes: type:\\x03 is Ctrl+C)
    signal:NAME      send signal NAME (TERM, HUP, INT...) to the command
    sleep:S          let S seconds pass, reading the terminal meanwhile
    hangup           close the terminal's master side: the terminal is gone
    shell:COMMAND    run COMMAND with sh (the command's pid in $SESSION_PID),
                     within the time left

Everything the command wrote to the terminal is saved in --screen FILE, and
the same without control sequences and carriage returns in --text FILE. The
--report FILE gets lines "key value": status (the exit status, or
"signal N", or "timeout"), modes (restored or changed: the terminal modes
after the end against those before), cursor (visible or hidden: the last
cursor sequence written), unmet (the steps never reached) and after_steps
(the seconds from the end of the last step to the command's end). The exit
status of this script is 0 when the command ended on its own within the
time, 124 otherwise; with --exit-status it is the command's own (128 + N
for signal N), and 124 when the time ran out or a step was never met.
"""

import argparse
import codecs
import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import sys
import termios
import time

CONTROL_SEQUENCE = re.compile(
    rb"\x1b(\[[0-?]*[ -/]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\)|[()][0-9A-Za-z]|.)")
CURSOR_SEQUENCE = re.compile(rb"\x1b\[\?25([hl])")


def plain(data):
    """The terminal's bytes without control sequences and carriage returns."""
    return CONTROL_SEQUENCE.sub(b"", data).replace(b"\r", b"")


def default_signal_dispositions():
    """Gives the command the signal dispositions a shell gives it: Python
    ignores SIGPIPE and SIGXFSZ, a test run as a background job of a script
    starts with SIGINT and SIGQUIT ignored, and a forked child would keep
    that."""
    for name in ("SIGPIPE", "SIGXFSZ", "SIGINT", "SIGQUIT"):
        signal.signal(getattr(signal, name), signal.SIG_DFL)


class Session:
    def __init__(self, args):
        self.args = args
        self.screen = b""
        self.seen_upto = 0
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ,
                    struct.pack("HHHH", args.rows, args.cols, 0, 0))
        self.modes_before = termios.tcgetattr(self.slave)
        self.deadline = time.monotonic() + args.timeout
        self.status = None
        self.steps_done_at = time.monotonic()
        self.ended_at = None
        self.pid = self.start(args.command)

    def start(self, command):
        out_fd = None
        if self.args.stdout:
            out_fd = os.open(self.args.stdout, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        pid = os.fork()
        if pid == 0:
            try:
                default_signal_dispositions()
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                if out_fd is not None:
                    os.dup2(out_fd, 1)
                os.closerange(3, 256)
                os.execvp(command[0], command)
            finally:
                os._exit(127)
        if out_fd is not None:
            os.close(out_fd)
        return pid

    def time_left(self):
        return self.deadline - time.monotonic()

    def pump(self, seconds):
        """Reads what the command writes for up to `seconds`; False once it has ended."""
        end = time.monotonic() + seconds
        while True:
            if self.master is not None:
                ready, _, _ = select.select([self.master], [], [], max(0, min(end - time.monotonic(), 0.05)))
                if ready:
                    try:
                        data = os.read(self.master, 65536)
                    except OSError:
                        data = b""
                    self.screen += data
            else:
                time.sleep(max(0, min(end - time.monotonic(), 0.05)))
            if self.status is None:
                done, wait_status = os.waitpid(self.pid, os.WNOHANG)
                if done:
                    self.status = wait_status
                    self.ended_at = time.monotonic()
            if self.status is not None:
                self.drain()
                return False
            if time.monotonic() >= end:
                return True

    def drain(self):
        while self.master is not None and select.select([self.master], [], [], 0.1)[0]:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.screen += data

    def wait_until(self, found):
        while self.time_left() > 0:
            if found():
                return True
            if not self.pump(0.1):
                return found()
        return False

    def run_step(self, step):
        kind, _, arg = step.partition(":")
        if kind == "wait":
            text = arg.encode()

            def on_screen():
                at = plain(self.screen).find(text, self.seen_upto)
                if at >= 0:
                    self.seen_upto = at + len(text)
                return at >= 0
            return self.wait_until(on_screen)
        if kind == "waitfile":
            path, _, text = arg.partition(":")

            def in_file():
                try:
                    with open(path, "rb") as f:
                        return text.encode() in f.read()
                except OSError:
                    return False
            return self.wait_until(in_file)
        if kind == "waitwchan":
            def sleeping_in():
                try:
                    with open("/proc/%d/wchan" % self.pid) as f:
                        return arg in f.read()
                except OSError:
                    return False
            return self.wait_until(sleeping_in)
        if self.status is not None:
            return False
        if kind == "type":
            os.write(self.master, codecs.decode(arg, "unicode_escape").encode("latin-1"))
        elif kind == "signal":
            os.kill(self.pid, getattr(signal, "SIG" + arg))
        elif kind == "sleep":
            self.pump(float(arg))
        elif kind == "hangup":
            os.close(self.master)
            self.master = None
        elif kind == "shell":
            env = dict(os.environ, SESSION_PID=str(self.pid))
            try:
                subprocess.run(["sh", "-c", arg], env=env, timeout=max(self.time_left(), 0.1))
            except subprocess.TimeoutExpired:
                return False
        else:
            raise SystemExit("pty_session: unknown step " + step)
        return True

    def finish(self):
        while self.status is None and self.time_left() > 0:
            self.pump(0.2)
        timed_out = self.status is None
        if timed_out:
            os.kill(self.pid, signal.SIGKILL)
            _, self.status = os.waitpid(self.pid, 0)
        self.drain()
        try:
            modes_after = termios.tcgetattr(self.slave)
            modes = "restored" if modes_after == self.modes_before else "changed"
        except termios.error:
            modes = "gone"
        if timed_out:
            status = "timeout"
        elif os.WIFEXITED(self.status):
            status = str(os.WEXITSTATUS(self.status))
        else:
            status = "signal %d" % os.WTERMSIG(self.status)
        cursor = CURSOR_SEQUENCE.findall(self.screen)
        return timed_out, {
            "status": status,
            "modes": modes,
            "cursor": "visible" if not cursor or cursor[-1] == b"h" else "hidden",
            "after_steps": "-" if self.ended_at is None
            else "%.2f" % max(0.0, self.ended_at - self.steps_done_at),
        }


def main():
    argv = sys.argv[1:]
    if "--" not in argv:
        raise SystemExit("usage: pty_session.py [options] [steps] -- command...")
    split = argv.index("--")
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=25)
    parser.add_argument("--cols", type=int, default=80)
    parser.add_argument("--stdout")
    parser.add_argument("--screen")
    parser.add_argument("--text")
    parser.add_argument("--report")
    parser.add_argument("--exit-status", action="store_true")
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("steps", nargs="*")
    args = parser.parse_args(argv[:split])
    args.command = argv[split + 1:]

    session = Session(args)
    unmet = []
    for i, step in enumerate(args.steps):
        if not session.run_step(step):
            unmet = args.steps[i:]
            break
        session.steps_done_at = time.monotonic()
    timed_out, report = session.finish()
    report["unmet"] = " | ".join(unmet) if unmet else "-"
    if args.screen:
        with open(args.screen, "wb") as f:
            f.write(session.screen)
    if args.text:
        with open(args.text, "wb") as f:
            f.write(plain(session.screen))
    if args.report:
        with open(args.report, "w") as f:
            for key, value in report.items():
                f.write("%s %s\n" % (key, value))
    if timed_out or (args.exit_status and unmet):
        for step in unmet:
            sys.stderr.write("pty_session: never met: %s\n" % step)
        return 124
    if not args.exit_status:
        return 0
    if os.WIFEXITED(session.status):
        return os.WEXITSTATUS(session.status)
    return 128 + os.WTERMSIG(session.status)


if __name__ == "__main__":
    sys.exit(main())
