#!/usr/bin/python3
"""The table pasted into a real LibreOffice Writer from the program's own
clipboard owner (writer_paste_owner: a conversion onto app::SystemClipboard),
under Xvfb, with LibreOffice's X11 backend (gen) driven through UNO: which
flavour Writer asked for (the forms the table made), what arrived (one table,
its shape, equal widths, font, size, bold, borders, padding, the paragraph
after it) and how long the paste took, for 10,000 and 100,000 values.

  writer_paste_e2e.py OWNER FOLDER

FOLDER gets writer_paste.json with every figure. Exit 0 passed, 1 failed,
77 skipped (Xvfb, a LibreOffice with its gen backend, python3-uno or
python3-xlsxwriter missing).

Paste time: from the .uno:Paste dispatch to its return, when Writer has
inserted the table and laid out what it shows. Each measured paste runs in a
LibreOffice of its own after one small paste there (the filters loaded): one
LibreOffice grows slower with every long table it closed.
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# The shared helpers are imported from the source tree, which a test run
# leaves as it is: no bytecode beside them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import start_xvfb, stop  # noqa: E402

SOFFICE = os.environ.get("TABULON_SOFFICE", "/usr/lib/libreoffice/program/soffice")
# What a paste of the package must take at most: the goals are 2 s and 10 s;
# the bounds asserted leave room for a loaded machine, the figures are
# printed either way.
CASES = [  # values, asserted bound in seconds, the goal
    (10000, 6.0, 2.0),
    (100000, 40.0, 10.0),
]
COLUMNS = 20


def skip(why):
    print("skipped: " + why)
    sys.exit(77)


class XSession:
    """An Xvfb on a display it picks itself, with openbox when there is one."""

    def __init__(self):
        self.xvfb, display = start_xvfb("1600x1200x24")
        self.env = dict(os.environ, DISPLAY=display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env["QT_QPA_PLATFORM"] = "xcb"
        # Under AddressSanitizer, libxkbcommon-x11 hands strndup() keymap
        # names that are not NUL-terminated within their length, which the
        # strict string check reports inside the system library.
        if self.env.get("ASAN_OPTIONS"):
            self.env["ASAN_OPTIONS"] += ":strict_string_checks=0"
        self.wm = None
        if shutil.which("openbox"):
            self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)

    def close(self):
        stop(self.wm)
        stop(self.xvfb)


PROFILE = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/RecoveryInfo"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
"""


class Office:
    """soffice on the display with the gen backend (it talks to the real X
    clipboard; --headless has none), a private profile, UNO over a pipe."""

    def __init__(self, env):
        import uno
        from com.sun.star.connection import NoConnectException
        self.profile = tempfile.mkdtemp(prefix="writer-paste-profile-")
        os.makedirs(os.path.join(self.profile, "user"))
        with open(os.path.join(self.profile, "user", "registrymodifications.xcu"), "w") as f:
            f.write(PROFILE)
        pipe = "tabulonpaste%d_%d" % (os.getpid(), int(time.time() * 1000) % 100000)
        self.log = open(os.path.join(self.profile, "soffice.log"), "w")
        self.proc = subprocess.Popen(
            [SOFFICE, "--nologo", "--norestore", "--nodefault", "--nofirststartwizard", "--nolockcheck",
             "-env:UserInstallation=" + uno.systemPathToFileUrl(self.profile),
             "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
            env=dict(env, SAL_USE_VCLPLUGIN="gen"), stdout=self.log, stderr=subprocess.STDOUT)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.time() + 90
        while True:
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except NoConnectException:
                if self.proc.poll() is not None or time.time() > deadline:
                    raise RuntimeError("soffice did not start")
                time.sleep(0.25)
        self.desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        self.dispatcher = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.DispatchHelper", ctx)

    def new_writer(self):
        return self.desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, ())

    def paste(self, doc):
        self.dispatcher.executeDispatch(doc.CurrentController.Frame, ".uno:Paste", "", 0, ())

    def close(self):
        try:
            self.desktop.terminate()
        except Exception:
            pass
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            pass
        stop(self.proc)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Owner:
    """writer_paste_owner on one workbook: it owns the clipboard once it
    prints "owned", and names the forms made when asked."""

    def __init__(self, program, env, book):
        self.errors = tempfile.TemporaryFile(mode="w+")
        self.proc = subprocess.Popen([program, book], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.errors, text=True)
        line = self.proc.stdout.readline().split()
        if not line or line[0] != "owned":
            stop(self.proc)
            self.errors.seek(0)
            raise RuntimeError("the owner did not take the clipboard: %s\n%s" % (" ".join(line), self.errors.read()))
        self.conversion_s = float(line[1])

    def made(self):
        self.proc.stdin.write("forms\n")
        self.proc.stdin.flush()
        return self.proc.stdout.readline().split()[1:]

    def close(self):
        try:
            self.proc.stdin.close()
            self.proc.wait(timeout=10)
        except Exception:
            pass
        stop(self.proc)


class DialogWatch:
    """A paste that fails shows a message box and waits for OK: this closes
    any such box after a while and notes its title, so that the run ends."""

    def __init__(self, env, after):
        self.env, self.seen = env, []
        self._stop = threading.Event()
        self._after = after
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        if self._stop.wait(self._after) or not shutil.which("xdotool"):
            return
        while not self._stop.is_set():
            ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=self.env,
                                 capture_output=True, text=True).stdout.split()
            for w in ids:
                name = subprocess.run(["xdotool", "getwindowname", w], env=self.env, capture_output=True,
                                      text=True).stdout.strip()
                if name and "LibreOffice" not in name:
                    self.seen.append(name)
                    subprocess.run(["xdotool", "windowactivate", "--sync", w, "key", "Return"], env=self.env,
                                   capture_output=True)
            self._stop.wait(0.5)

    def close(self):
        self._stop.set()
        self._thread.join(timeout=5)


def pt(mm100):
    return mm100 * 72.0 / 2540.0


def cell(table, col, row):
    c = table.getCellByPosition(col, row)
    para = c.createEnumeration().nextElement()
    run = para
    portions = para.createEnumeration()
    while portions.hasMoreElements():
        p = portions.nextElement()
        if p.getString():
            run = p
            break
    return {"text": c.getString(), "bold": run.CharWeight >= 150.0, "font": run.CharFontName,
            "size": run.CharHeight, "adjust": int(para.ParaAdjust),
            "borders_mm100": [c.LeftBorder.LineWidth, c.RightBorder.LineWidth, c.TopBorder.LineWidth,
                              c.BottomBorder.LineWidth],
            "padding_pt": [round(pt(c.LeftBorderDistance), 2), round(pt(c.RightBorderDistance), 2)]}


def inspect(doc):
    body = []
    parts = doc.Text.createEnumeration()
    while parts.hasMoreElements():
        part = parts.nextElement()
        body.append("table" if part.supportsService("com.sun.star.text.TextTable") else "p")
    found = {"body": ",".join(body[:10]), "tables": doc.TextTables.Count, "objects": doc.EmbeddedObjects.Count}
    if doc.TextTables.Count:
        table = doc.TextTables.getByIndex(0)
        rel = table.TableColumnRelativeSum
        edges = [0] + [s.Position for s in table.TableColumnSeparators] + [rel]
        widths = [pt(table.Width * (b - a) / rel) for a, b in zip(edges, edges[1:])]
        rows = table.Rows.Count
        found.update({"rows": rows, "columns": table.Columns.Count, "width_pt": round(pt(table.Width), 2),
                      "width_spread_pt": round(max(widths) - min(widths), 2),
                      "header": cell(table, 1, 0), "label": cell(table, 0, 1), "value": cell(table, 1, 1),
                      "last": cell(table, table.Columns.Count - 1, rows - 1)})
    return found


def paste_once(office, env, owner_program, book):
    owner = Owner(owner_program, env, book)
    watch = None
    try:
        doc = office.new_writer()
        time.sleep(1.0)
        watch = DialogWatch(env, after=30)
        t0 = time.time()
        office.paste(doc)
        seconds = time.time() - t0
        watch.close()
        found = inspect(doc)
        found.update({"paste_s": round(seconds, 3), "made": owner.made(), "dialogs": watch.seen,
                      "conversion_s": owner.conversion_s})
        doc.close(True)
        return found
    finally:
        if watch:
            watch.close()
        owner.close()
        # LibreOffice's X11 backend keeps the clipboard's flavours for up to
        # two seconds; the next owner must not be asked for these.
        time.sleep(3)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    owner_program, folder = sys.argv[1], sys.argv[2]
    if not shutil.which("Xvfb"):
        skip("Xvfb is not installed")
    if not os.path.exists(os.path.join(os.path.dirname(os.path.realpath(SOFFICE)), "libvclplug_genlo.so")):
        skip("LibreOffice has no X11 backend here: libreoffice-core (not -nogui) is needed")
    try:
        import uno  # noqa: F401
    except ImportError:
        skip("python3-uno is not installed")
    try:
        import xlsxwriter
    except ImportError:
        skip("python3-xlsxwriter is not installed")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    work = tempfile.mkdtemp(prefix="writer-paste-")
    books = {}
    for count in [60] + [c for c, _, _ in CASES]:
        path = os.path.join(work, "values%d.xlsx" % count)
        book = xlsxwriter.Workbook(path, {"constant_memory": True})
        sheet = book.add_worksheet()
        for row in range(count):
            sheet.write_number(row, 0, ((row * 7919) % 100000) / 1000.0 + 1)
        book.close()
        books[count] = path

    report, failures = [], []
    session = XSession()
    try:
        for count, bound, goal in CASES:
            office = Office(session.env)
            try:
                paste_once(office, session.env, owner_program, books[60])  # the filters loaded
                r = paste_once(office, session.env, owner_program, books[count])
            finally:
                office.close()
            r["values"], r["goal_s"], r["bound_s"] = count, goal, bound
            report.append(r)
            print("%d values: %.2f s (goal %.0f s), Writer asked for %s; %s tables, %s × %s, widths spread %s pt, "
                  "body %s" % (count, r["paste_s"], goal, r["made"], r["tables"], r.get("rows"), r.get("columns"),
                               r.get("width_spread_pt"), r["body"]))

            def check(ok, what):
                if not ok:
                    failures.append("%d values: %s" % (count, what))
            rows = -(-count // COLUMNS) + 1
            check(not r["dialogs"], "Writer showed %s" % r["dialogs"])
            check(r["made"] == ["package"], "the forms made are %s, not only the package" % r["made"])
            check(r["tables"] == 1 and r["objects"] == 0, "%d tables, %d embedded objects" % (r["tables"], r["objects"]))
            check(r.get("rows") == rows and r.get("columns") == COLUMNS + 1,
                  "%s × %s, not %d × %d" % (r.get("rows"), r.get("columns"), rows, COLUMNS + 1))
            # 21 equal columns of ColumnWidth(20) within the 17.5 cm.
            check(r.get("width_spread_pt") is not None and r["width_spread_pt"] <= 0.2,
                  "column widths spread %s pt" % r.get("width_spread_pt"))
            check(r.get("width_pt") is not None and 470 <= r["width_pt"] <= 496.1, "table width %s pt" % r.get("width_pt"))
            check(r["body"] == "p,table,p,p", "the body is %s, not p,table,p,p" % r["body"])
            for name in ("header", "label", "value", "last"):
                c = r.get(name, {})
                check(c.get("font") == "Times New Roman" and abs(c.get("size", 0) - 3) < 0.01 and c.get("adjust") == 2,
                      "%s cell in %s %s pt, adjust %s" % (name, c.get("font"), c.get("size"), c.get("adjust")))
                check(all(w > 0 for w in c.get("borders_mm100", [0])), "%s cell borders %s" % (name, c.get("borders_mm100")))
                check(c.get("padding_pt") == [0.0, 0.19] or c.get("padding_pt") == [0.0, 0.2],
                      "%s cell padding %s" % (name, c.get("padding_pt")))
            check(r["header"]["bold"] and r["label"]["bold"] and not r["value"]["bold"],
                  "bold: header %s, label %s, value %s" % (r["header"]["bold"], r["label"]["bold"], r["value"]["bold"]))
            check(r["header"]["text"] == " 1" and r["label"]["text"] == "0", "header %r, label %r" %
                  (r["header"]["text"], r["label"]["text"]))
            check(r["paste_s"] <= bound, "the paste took %.2f s (bound %.0f s)" % (r["paste_s"], bound))
    finally:
        session.close()
        shutil.rmtree(work, ignore_errors=True)

    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "writer_paste.json"), "w") as f:
        json.dump({"runs": report, "failures": failures}, f, ensure_ascii=False, indent=1)
    for failure in failures:
        print("FAILED: " + failure)
    if not failures:
        print("passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
