"""What the suite's Python drivers of real X programs share: ending a
process they started, and an Xvfb on a display it picks itself."""
import os
import signal
import subprocess
import time


def stop(proc, grace=5.0):
    """Ends one process the driver started, by its id: TERM, then KILL."""
    if proc is None or proc.poll() is not None:
        return
    try:
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout=grace)
    except ProcessLookupError:
        pass


def start_xvfb(screen="1280x1024x24"):
    """An Xvfb of the given screen on the display it chooses (-displayfd):
    the process and its display name (":N"). Raises RuntimeError when it
    does not start within 20 s."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", screen, "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    deadline = time.time() + 20
    while not number.endswith(b"\n") and time.time() < deadline:
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    if not number.strip():
        stop(xvfb)
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number.decode().strip()
