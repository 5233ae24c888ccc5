"""For the end-to-end tests: a run of nameseek held at a known point while
the test changes the tree it walks. Its standard output is a pipe that is
not read until it is full, so that the program waits in its write; then the
change is made and everything is read to the end."""
import array
import fcntl
import os
import subprocess
import termios
import time

PIPE_BYTES = 65536


def run_held(binary, args, env, change, settle=0.2, timeout=60, stderr=subprocess.DEVNULL):
    """Runs `binary` with `args` in a session of its own and `env`, its
    standard error to `stderr` (a file, or nowhere); once the
    pipe is nearly full (within 60 s), waits `settle` seconds, calls
    change(), and reads the output to its end. Returns the exit status, or
    "hang" when the run had not ended `timeout` seconds later (it is then
    killed), and the bytes written."""
    r, w = os.pipe()
    p = subprocess.Popen(["env", "--default-signal=INT", "setsid", "-w", binary] + args, stdin=subprocess.DEVNULL, stdout=w,
                         stderr=stderr, env=env)
    os.close(w)
    held = array.array("i", [0])
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        fcntl.ioctl(r, termios.FIONREAD, held)
        if held[0] >= PIPE_BYTES - 512:
            break
        time.sleep(0.02)
    time.sleep(settle)
    change()
    data = b""
    while True:
        chunk = os.read(r, PIPE_BYTES)
        if not chunk:
            break
        data += chunk
    os.close(r)
    try:
        status = p.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        status = "hang"
    return status, data
