#!/usr/bin/env python3
"""Compares two runs' standard output streams, NAMESEEK.EXE's in DOSBox and
the Linux build's: every line ended by CR LF, the last the completion line
("Complete in", minutes, seconds), which may differ in its time alone.

  same_stream.py [--sorted] DOS-OUTPUT LINUX-OUTPUT

With --sorted, each run of hit lines (lines that begin with a drive's path)
is compared as a set, in sorted order: DOSBox returns a host directory's
entries sorted, directories first, Linux in the order its file system keeps
them, so the walks meet the same files in another order. Every other line
(the drive lines, the empty lines) is compared in place. Prints the
differences and exits 1 when the streams differ.
"""
import difflib
import re
import sys

COMPLETION = re.compile(rb"Complete in [ 0-9]{2}:[0-9]{2}")
HIT = re.compile(rb"[A-Z]:\\")


def lines_of(path):
    data = open(path, "rb").read()
    if data and not data.endswith(b"\r\n"):
        return None, f"{path}: the stream does not end with CR LF"
    lines = data.split(b"\r\n")[:-1]
    if any(b"\n" in line or b"\r" in line for line in lines):
        return None, f"{path}: a line end other than CR LF"
    if not lines or not COMPLETION.fullmatch(lines[-1]):
        return None, f"{path}: the last line is not the completion line"
    return lines[:-1], None


def sorted_runs(lines):
    out, run = [], []
    for line in lines + [None]:
        if line is not None and HIT.match(line):
            run.append(line)
            continue
        out.extend(sorted(run))
        run = []
        if line is not None:
            out.append(line)
    return out


def main():
    args = sys.argv[1:]
    in_sets = args[0] == "--sorted"
    dos_path, linux_path = args[1:] if in_sets else args
    dos, why = lines_of(dos_path)
    if dos is None:
        sys.exit(print(why) or 1)
    linux, why = lines_of(linux_path)
    if linux is None:
        sys.exit(print(why) or 1)
    if in_sets:
        dos, linux = sorted_runs(dos), sorted_runs(linux)
    if dos == linux:
        return
    show = lambda lines: [line.decode("cp437") for line in lines]
    for line in difflib.unified_diff(show(linux), show(dos), "Linux", "DOS", lineterm=""):
        print(line)
    sys.exit(1)


main()
