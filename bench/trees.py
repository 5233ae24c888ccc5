"""Builds and describes the benchmark's trees.

"real": the shape of /usr (its directories, and an empty file for every other
entry, under their real names) copied several times side by side, so that it
holds about 900,000 files in about 100,000 directories.  "wide": one directory
holding 20,000 subdirectories of one file each beside 20,000 files.
"twins": names that upper-case alike beside as many distinct ones: the 4,096
case mixes of one 12-letter name and 100,000 pairs nameN/NAMEN, each beside a
directory of distinct names of the same count.  "control": 1,000 names holding
a tab (each raises the alert of a control character) beside 1,000 plain ones.
"chains": directories one below the other, 1,000, 10,000 and 100,000 deep,
each holding one file, the deepest also "bottom.txt".  "links": 80,000
entries in 400 directories, one in ten a symbolic link to a file of the tree.

A tree is built once and reused: its manifest (DIR/<tree>.json), written last,
says that it is complete and holds its counts.  A tree directory without a
manifest is a build that was cut short; it is removed and built again.
"""

import json
import math
import os
import subprocess
import sys
import time

TARGET_FILES = 900_000
TARGET_DIRS = 100_000
WIDE_COUNT = 20_000
TWIN_NAME = "twelveletter"
TWIN_MIXES = 1 << len(TWIN_NAME)
TWIN_PAIRS = 100_000
CONTROL_COUNT = 1_000
CHAIN_DEPTHS = (1_000, 10_000, 100_000)
CHAIN_BOTTOM = "bottom.txt"
LINK_DIRS = 400
LINK_ENTRIES = 200  # in each directory, one in ten a link

# Texts tried as the rare search on "real"; the one whose hit count lies
# nearest to RARE_HITS is taken, so the search stays "a few thousand hits"
# whatever /usr holds on the machine.  Letters and digits only: such a text
# cannot match across a path separator, so nameseek (which sees C:\USR1\...)
# and the other tools (which see /DIR/real/usr1/...) find the same files.
RARE_CANDIDATES = [
    "TCL", "CLANG", "UNICODE", "ASYNC", "ENCODINGS", "GTK", "MAN8", "X11",
    "HTTP", "GIT", "TYPES", "ZONEINFO", "VIM", "JSON", "XML", "MAN3", "PERL",
    "TERMINFO", "GCC", "LLVM", "CMAKE", "SSL", "CONFIG", "TEST", "LOCALE",
]
RARE_HITS = 3000
WIDE_RARE = "1234"

# nameseek's upper-casing: a-z, and seven accented letters (as UTF-8).
_ACCENTED = [
    (b"\xc3\xbc", b"\xc3\x9c"),  # u umlaut
    (b"\xc3\xa9", b"\xc3\x89"),  # e acute
    (b"\xc3\xa4", b"\xc3\x84"),  # a umlaut
    (b"\xc3\xa5", b"\xc3\x85"),  # a ring
    (b"\xc3\xa7", b"\xc3\x87"),  # c cedilla
    (b"\xc3\xb6", b"\xc3\x96"),  # o umlaut
    (b"\xc3\xb1", b"\xc3\x91"),  # n tilde
]


def upper(name: bytes) -> bytes:
    name = name.upper()
    for small, capital in _ACCENTED:
        name = name.replace(small, capital)
    return name


def log(message):
    print(message, file=sys.stderr, flush=True)


def read_shape(source: bytes):
    """Returns the shape of `source` as a list of (relative dir, [subdir names],
    [file names]) in pre-order, plus the names left out and why.

    Left out, because nameseek cannot show them as the other tools do: names
    that begin with "." (hidden for nameseek, so never listed or entered) and
    names that upper-case like an earlier name of the same directory (nameseek
    reaches only the first of them).  Every entry that is not a directory
    (files, symbolic links, devices) becomes an empty file.
    """
    shape = []
    skipped = {"hidden": 0, "same upper-case name": 0, "unreadable": 0}

    def visit(path: bytes, rel: bytes):
        try:
            entries = sorted(os.scandir(path), key=lambda e: e.name)
        except OSError:
            skipped["unreadable"] += 1
            return
        seen = set()
        subdirs, files = [], []
        for entry in entries:
            if entry.name.startswith(b"."):
                skipped["hidden"] += 1
                continue
            key = upper(entry.name)
            if key in seen:
                skipped["same upper-case name"] += 1
                continue
            seen.add(key)
            try:
                is_dir = entry.is_dir(follow_symlinks=False)
            except OSError:
                is_dir = False
            (subdirs if is_dir else files).append(entry.name)
        shape.append((rel, subdirs, files))
        for name in subdirs:
            visit(os.path.join(path, name), os.path.join(rel, name) if rel else name)

    visit(source, b"")
    return shape, skipped


def choose_copies(files: int, dirs: int) -> int:
    """The number of copies whose totals lie nearest to the targets (both
    counted on a log scale, so neither dominates)."""
    def distance(n):
        return (abs(math.log(files * n / TARGET_FILES)) +
                abs(math.log(max(dirs, 1) * n / TARGET_DIRS)))
    return min(range(1, 65), key=distance)


def count_matches(shape, texts):
    """Hits of each text, searched in the upper-cased path below one copy."""
    counts = dict.fromkeys(texts, 0)
    encoded = {t: t.encode() for t in texts}
    for rel, _, files in shape:
        up_dir = upper(rel)
        for name in files:
            path = up_dir + b"/" + upper(name)
            for text, raw in encoded.items():
                if raw in path:
                    counts[text] += 1
    return counts


def _make_files(dir_fd, names):
    flags = os.O_CREAT | os.O_EXCL | os.O_WRONLY | os.O_CLOEXEC
    for name in names:
        os.close(os.open(name, flags, 0o644, dir_fd=dir_fd))


def _build_real(root: bytes, source: bytes):
    started = time.monotonic()
    log(f"reading the shape of {source.decode()} ...")
    shape, skipped = read_shape(source)
    files = sum(len(f) for _, _, f in shape)
    dirs = len(shape)
    copies = choose_copies(files, dirs)
    log(f"  {files:,} files in {dirs:,} directories; {copies} copies; "
        f"left out: " + ", ".join(f"{v:,} {k}" for k, v in skipped.items()))
    os.mkdir(root)
    for copy in range(1, copies + 1):
        log(f"  building copy {copy} of {copies} ...")
        top = os.path.join(root, b"usr%d" % copy)
        for rel, _, names in shape:
            path = os.path.join(top, rel) if rel else top
            os.mkdir(path)
            fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
            try:
                _make_files(fd, names)
            finally:
                os.close(fd)
    counts = count_matches(shape, RARE_CANDIDATES)
    return {
        "source": source.decode(errors="replace"),
        "copies": copies,
        "files": files * copies,
        "dirs": dirs * copies + 1,  # the copies' directories and the root
        "skipped_per_copy": skipped,
        "hits": {t: n * copies for t, n in counts.items()},
        "build_seconds": round(time.monotonic() - started, 1),
    }


def _build_wide(root: bytes):
    started = time.monotonic()
    os.mkdir(root)
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    try:
        for i in range(WIDE_COUNT):
            name = b"dir%05d" % i
            os.mkdir(name, dir_fd=fd)
            sub = os.open(name, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC, dir_fd=fd)
            try:
                _make_files(sub, [b"file.txt"])
            finally:
                os.close(sub)
        _make_files(fd, [b"file%05d.dat" % i for i in range(WIDE_COUNT)])
    finally:
        os.close(fd)
    rare = sum(1 for i in range(WIDE_COUNT) if WIDE_RARE in "%05d" % i)
    return {
        "files": 2 * WIDE_COUNT,
        "dirs": WIDE_COUNT + 1,
        "hits": {WIDE_RARE: 2 * rare},
        "build_seconds": round(time.monotonic() - started, 1),
    }


def _build_twins(root: bytes):
    """mixes/: every case mix of TWIN_NAME; mixes-distinct/: as many distinct
    names of the same length; pairs/: nameN and NAMEN; pairs-distinct/: as
    many distinct names."""
    started = time.monotonic()
    mixes = ["".join(c.upper() if m >> i & 1 else c for i, c in enumerate(TWIN_NAME))
             for m in range(TWIN_MIXES)]
    distinct = ["%s%04d" % (TWIN_NAME[:8], m) for m in range(TWIN_MIXES)]
    pairs = [n for i in range(TWIN_PAIRS) for n in ("name%d" % i, "NAME%d" % i)]
    pairs_distinct = ["name%d" % i for i in range(2 * TWIN_PAIRS)]
    os.mkdir(root)
    for sub, names in ((b"mixes", mixes), (b"mixes-distinct", distinct),
                       (b"pairs", pairs), (b"pairs-distinct", pairs_distinct)):
        path = os.path.join(root, sub)
        os.mkdir(path)
        fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        try:
            _make_files(fd, [n.encode() for n in names])
        finally:
            os.close(fd)
    return {
        "files": {"mixes": TWIN_MIXES, "pairs": 2 * TWIN_PAIRS},
        "build_seconds": round(time.monotonic() - started, 1),
    }


def _build_control(root: bytes):
    """tabs/: CONTROL_COUNT names holding a tab; plain/: as many without."""
    started = time.monotonic()
    os.mkdir(root)
    for sub, names in ((b"tabs", [b"zq\t%04d" % i for i in range(CONTROL_COUNT)]),
                       (b"plain", [b"zq_%04d" % i for i in range(CONTROL_COUNT)])):
        path = os.path.join(root, sub)
        os.mkdir(path)
        fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        try:
            _make_files(fd, names)
        finally:
            os.close(fd)
    return {"files": CONTROL_COUNT, "build_seconds": round(time.monotonic() - started, 1)}


def _build_chains(root: bytes):
    """chainN/: N directories "d", one below the other, each holding
    "f.txt"; the deepest also holds CHAIN_BOTTOM.  Made by names relative
    to the directory above, since the deep paths are far longer than a
    path the system takes at once."""
    started = time.monotonic()
    os.mkdir(root)
    flags = os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC
    for depth in CHAIN_DEPTHS:
        log(f"  a chain of {depth:,} directories ...")
        fd = os.open(root, flags)
        try:
            os.mkdir(b"chain%d" % depth, dir_fd=fd)
            below = os.open(b"chain%d" % depth, flags, dir_fd=fd)
            os.close(fd)
            fd = below
            for _ in range(depth):
                _make_files(fd, [b"f.txt"])
                os.mkdir(b"d", dir_fd=fd)
                below = os.open(b"d", flags, dir_fd=fd)
                os.close(fd)
                fd = below
            _make_files(fd, [CHAIN_BOTTOM.encode()])
        finally:
            os.close(fd)
    return {"depths": list(CHAIN_DEPTHS),
            "build_seconds": round(time.monotonic() - started, 1)}


def _build_links(root: bytes):
    """LINK_DIRS directories dirNNN of LINK_ENTRIES entries each: files
    fNNN.txt and, one in ten, links linkNN to a file: half of them to one of
    the same directory ("f001.txt"), a quarter to one of another directory
    by a relative text ("../dir123/f002.txt"), a quarter by an absolute
    one."""
    started = time.monotonic()
    os.mkdir(root)
    links = LINK_ENTRIES // 10
    for d in range(LINK_DIRS):
        path = os.path.join(root, b"dir%03d" % d)
        os.mkdir(path)
        fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        try:
            _make_files(fd, [b"f%03d.txt" % f for f in range(LINK_ENTRIES - links)])
            for k in range(links):
                other = (d * 7 + k) % LINK_DIRS
                if k % 4 < 2:
                    text = b"f%03d.txt" % k
                elif k % 4 == 2:
                    text = b"../dir%03d/f%03d.txt" % (other, k)
                else:
                    text = os.path.join(root, b"dir%03d" % other, b"f%03d.txt" % k)
                os.symlink(text, b"link%02d" % k, dir_fd=fd)
        finally:
            os.close(fd)
    return {"files": LINK_DIRS * LINK_ENTRIES, "links": LINK_DIRS * links,
            "dirs": LINK_DIRS + 1, "build_seconds": round(time.monotonic() - started, 1)}


def ensure(base: str, name: str, source: str = "/usr"):
    """Returns the manifest of tree `name` under `base`, building it first
    when it is missing or incomplete."""
    manifest_path = os.path.join(base, name + ".json")
    root = os.path.join(base, name)
    if os.path.exists(manifest_path) and os.path.isdir(root):
        with open(manifest_path) as f:
            manifest = json.load(f)
        manifest["reused"] = True
    else:
        if os.path.exists(root):
            log(f"removing the incomplete tree {root} ...")
            # rm, which goes down a chain 100,000 deep without recursion.
            subprocess.run(["rm", "-rf", "--", root], check=True)
        log(f"building the tree {root} ...")
        os.makedirs(base, exist_ok=True)
        if name == "real":
            manifest = _build_real(os.fsencode(root), os.fsencode(source))
        elif name == "twins":
            manifest = _build_twins(os.fsencode(root))
        elif name == "control":
            manifest = _build_control(os.fsencode(root))
        elif name == "chains":
            manifest = _build_chains(os.fsencode(root))
        elif name == "links":
            manifest = _build_links(os.fsencode(root))
        else:
            manifest = _build_wide(os.fsencode(root))
        with open(manifest_path + ".tmp", "w") as f:
            json.dump(manifest, f, indent=1)
        os.rename(manifest_path + ".tmp", manifest_path)
        manifest["reused"] = False
    manifest["root"] = root
    return manifest


def pick_rare(manifest, root: str):
    """The candidate with the hit count nearest to RARE_HITS (log scale) that
    does not occur in the tree's own host path."""
    usable = {t: n for t, n in manifest["hits"].items()
              if n > 0 and t.lower() not in root.lower()}
    return min(usable, key=lambda t: abs(math.log(usable[t] / RARE_HITS)))
