#!/usr/bin/python3
"""An RTF pasted into a real AbiWord from the X clipboard, saved as .abw.

  abiword_paste.py RTF ABW

Under an Xvfb of its own (with openbox when there is one), xclip owns the
CLIPBOARD with RTF as text/rtf; AbiWord opens a new empty document at ABW,
takes ctrl+v (the clipboard paste, which is not AbiWord's RTF file import)
and ctrl+s, which writes ABW in AbiWord's own format. Exit 0 when ABW was
saved, 1 when something failed, 77 when Xvfb, xclip, xdotool or abiword is
missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

# The shared helpers are imported from the source tree, which a test run
# leaves as it is: no bytecode beside them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import start_xvfb, stop  # noqa: E402


def wait_for(what, test, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = test()
        if found:
            return found
        time.sleep(0.1)
    raise RuntimeError("timed out waiting for " + what)


def saved_whole(path):
    with open(path, "rb") as f:
        return f.read().rstrip().endswith(b"</abiword>")


def main():
    rtf, abw = sys.argv[1], sys.argv[2]
    for tool in ("Xvfb", "xclip", "xdotool", "abiword"):
        if not shutil.which(tool):
            print("skipped: %s missing" % tool)
            return 77
    work = tempfile.mkdtemp(prefix="abiword_paste_")
    env = dict(os.environ, HOME=work)
    env.pop("WAYLAND_DISPLAY", None)
    # An empty document, so that ctrl+s saves without a dialog.
    empty = os.path.join(work, "empty.txt")
    open(empty, "w").close()
    subprocess.run(["abiword", "--to=abw", "-o", abw, empty], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60, check=True)
    before = os.path.getmtime(abw)
    procs = []
    xvfb = None
    try:
        xvfb, display = start_xvfb()
        env["DISPLAY"] = display
        if shutil.which("openbox"):
            procs.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", "text/rtf", "-i", rtf],
                                 env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(owner)
        wait_for("xclip to own the clipboard", lambda: "text/rtf" in subprocess.run(
            ["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"], env=env, capture_output=True,
            text=True, timeout=10).stdout, 20)
        procs.append(subprocess.Popen(["abiword", abw], env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL))
        window = wait_for("AbiWord's window", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--class", "abiword"], env=env, capture_output=True,
            text=True).stdout.split(), 60)[-1]
        time.sleep(1.0)  # the document laid out and the cursor in it
        subprocess.run(["xdotool", "windowactivate", "--sync", window], env=env, timeout=20)
        # Keys are taken in order: the save follows the finished paste.
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+v"], env=env, timeout=20)
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+s"], env=env, timeout=20)
        wait_for("the saved document", lambda: os.path.getmtime(abw) != before and saved_whole(abw), 60)
        return 0
    except (RuntimeError, subprocess.SubprocessError, OSError) as e:
        print("failed: %s" % e)
        return 1
    finally:
        for p in reversed(procs):
            stop(p)
        stop(xvfb)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
