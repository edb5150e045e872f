#!/usr/bin/python3
"""The suite keeps out of the home of whoever runs it.

usage: keep_out_of_home.py CTEST BUILD_DIR TEST_HOME [--file-dialog]

Every registered test runs with HOME and XDG_CONFIG_HOME inside the build
tree's TEST_HOME; and, with --file-dialog (a build with the desktop program),
the tests that make Qt write its QtProject.conf (the file dialog's), run as
ctest runs them but from a shell whose HOME is a fresh folder, leave that
folder without one and write theirs into TEST_HOME.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

ctest, build, test_home = sys.argv[1:4]
file_dialog = "--file-dialog" in sys.argv[4:]


def registered_tests():
    # ctest rewrites Testing/Temporary/LastTest.log of the tree it lists, even
    # for --show-only; this check runs inside a ctest run of the build tree,
    # so it lists a copy of the tree's test files instead.
    with tempfile.TemporaryDirectory() as copy:
        for folder, _, files in os.walk(build):
            if "CTestTestfile.cmake" in files:
                target = os.path.join(copy, os.path.relpath(folder, build))
                os.makedirs(target, exist_ok=True)
                shutil.copy(os.path.join(folder, "CTestTestfile.cmake"), target)
        listed = subprocess.run([ctest, "--test-dir", copy, "--show-only=json-v1"], check=True,
                                capture_output=True, text=True, cwd=copy)
        return json.loads(listed.stdout)


listing = registered_tests()


def environment(test):
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            return dict(entry.split("=", 1) for entry in prop["value"])
    return {}


wanted = {"HOME": test_home, "XDG_CONFIG_HOME": os.path.join(test_home, ".config")}
outside = [t["name"] for t in listing["tests"]
           if any(environment(t).get(k) != v for k, v in wanted.items())]
if outside:
    sys.exit("these tests do not run with HOME and XDG_CONFIG_HOME in %s:\n  %s" % (test_home, "\n  ".join(outside)))

if not file_dialog:
    print("%d tests run with HOME in %s" % (len(listing["tests"]), test_home))
    sys.exit(0)
writers = [t for t in listing["tests"] if t["name"].startswith("QtFileDialogTest.")]
if not writers:
    sys.exit("no QtFileDialogTest case is registered: nothing here writes QtProject.conf to check")
written = os.path.join(test_home, ".config", "QtProject.conf")
if os.path.exists(written):
    os.remove(written)
with tempfile.TemporaryDirectory() as fresh:
    base = {k: v for k, v in os.environ.items() if not k.startswith("XDG_CONFIG")}
    base["HOME"] = fresh
    for test in writers:
        env = dict(base, **environment(test))
        cwd = next((p["value"] for p in test.get("properties", []) if p["name"] == "WORKING_DIRECTORY"), build)
        run = subprocess.run(test["command"], env=env, cwd=cwd, capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            sys.exit("%s failed:\n%s%s" % (test["name"], run.stdout, run.stderr))
    left = [os.path.join(d, f) for d, _, files in os.walk(fresh) for f in files]
    if left:
        sys.exit("a run with HOME=%s left files in it:\n  %s" % (fresh, "\n  ".join(left)))
if not os.path.exists(written):
    sys.exit("the file dialog's tests wrote no %s: they no longer show what this checks" % written)
print("%d tests run with HOME in %s; the file dialog's QtProject.conf went there, none into a fresh HOME"
      % (len(listing["tests"]), test_home))
