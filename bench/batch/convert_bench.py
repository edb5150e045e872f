#!/usr/bin/python3
"""tabulon-convert as a whole, run in turn with the one-core yardstick.

The yardstick is ../shared/yardsticks/floor_1m.c (read the .xlsx, inflate the
sheet with ISA-L, find each value of column A, parse and format it in 15
digits, write as many bytes as the .doc through a 1 MiB buffer, fdatasync and
rename), built here as its README says and run as `floor_1m -m stream -v -s`.
Every figure comes from pairs run A B A B … after a warm-up pair, so that the
machine's drift falls on both sides; the medians are printed, and the ratios
of the medians. Wall time is the monotonic clock around each process; CPU,
peak memory and page faults are the reaped child's own rusage.

What is printed:
  * the .doc at every size (1,000 … 1,048,576 values) against the yardstick,
    and against bench/batch's own floor (floor.cpp) as a second line;
  * at the largest size, every other format against the .doc.

usage: convert_bench.py [--convert BIN] [--floor BIN] [--shared DIR]
                        [--counts 1000,10000,100000,1048576] [--formats doc,docx,…]
                        [--pairs 11]
When the yardstick's source is absent the yardstick lines are left out with a
note; the other lines are still measured.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
FORMATS = ["doc", "docx", "odt", "rtf", "html", "txt", "tex"]


def run_once(command, env):
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if status != 0:
        sys.exit("failed (%d): %s\n%s" % (status, " ".join(command), error))
    return {
        "wall": wall,
        "cpu": usage.ru_utime + usage.ru_stime,
        "peak": usage.ru_maxrss / 1024.0,  # MiB
        "faults": usage.ru_minflt,
    }


def paired(a, b, pairs, env):
    """Medians of A and B over `pairs` pairs run A B A B …, after a warm-up pair."""
    runs = ([], [])
    for i in range(pairs + 1):
        for side, command in enumerate((a, b)):
            figures = run_once(command, env)
            if i:
                runs[side].append(figures)
    return tuple({k: statistics.median(r[k] for r in side) for k in side[0]} for side in runs)


def describe(name, m):
    return "%s wall %.1f ms, CPU %.1f ms, peak %.1f MiB, %d faults" % (
        name, m["wall"] * 1e3, m["cpu"] * 1e3, m["peak"], m["faults"])


def ratio(a, b):
    return "wall %.2f×, CPU %.2f×, peak %.2f×" % (a["wall"] / b["wall"], a["cpu"] / b["cpu"], a["peak"] / b["peak"])


def build_yardstick(shared, work):
    source = os.path.join(shared, "yardsticks", "floor_1m.c")
    if not os.path.exists(source):
        print("note: %s is absent: no yardstick lines, only the bench's own floor" % source)
        return None
    binary = os.path.join(work, "floor_1m")
    subprocess.run(["cc", "-O2", "-march=native", "-o", binary, source, "-lisal", "-lz", "-lm"], check=True)
    return binary


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--convert", default=os.path.join(ROOT, "build", "bin", "tabulon-convert"))
    parser.add_argument("--floor", default=os.path.join(ROOT, "build", "bin", "floor"))
    parser.add_argument("--shared", default=os.path.join(ROOT, "..", "shared"))
    parser.add_argument("--counts", default="1000,10000,100000,1048576")
    parser.add_argument("--formats", default=",".join(FORMATS))
    parser.add_argument("--pairs", type=int, default=11)
    args = parser.parse_args()
    counts = [int(c) for c in args.counts.split(",")]
    formats = [f for f in args.formats.split(",") if f]

    env = dict(os.environ, LC_ALL="ru_RU.UTF-8")
    work = tempfile.mkdtemp(prefix="convert_bench.")
    try:
        yardstick = build_yardstick(args.shared, work)
        for count in counts:
            book = os.path.join(work, "values%d.xlsx" % count)
            subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "bench", "window", "make_values.py"), book,
                            str(count)], check=True)
            doc = os.path.join(work, "out.doc")
            convert = [args.convert, "--format", "doc", "--output", doc, book]
            run_once(convert, env)
            size = os.path.getsize(doc)
            print("%d values (.xlsx %d bytes) to .doc (%d bytes), %d pairs:" % (count, os.path.getsize(book), size,
                                                                               args.pairs))
            if yardstick:
                ours, floor = paired(convert, [yardstick, "-m", "stream", "-v", "-s", book,
                                               os.path.join(work, "floor.out")], args.pairs, env)
                print("  " + describe("tabulon-convert", ours))
                print("  " + describe("yardstick      ", floor))
                print("  against the yardstick: " + ratio(ours, floor))
            if os.path.exists(args.floor):
                ours, own = paired(convert, [args.floor, book, os.path.join(work, "own.out"), "20", str(size)],
                                   args.pairs, env)
                print("  against bench/batch's own floor (%.1f ms): %s" % (own["wall"] * 1e3, ratio(ours, own)))
            if count == counts[-1]:
                for fmt in formats:
                    if fmt == "doc":
                        continue
                    other = [args.convert, "--format", fmt, "--output", os.path.join(work, "out." + fmt), book]
                    mine, base = paired(other, convert, args.pairs, env)
                    print("  ." + fmt.ljust(4) + " " + describe("", mine).strip() + " | against the .doc: " +
                          ratio(mine, base))
            os.remove(book)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
