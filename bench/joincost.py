#!/usr/bin/env python3
"""The cost of a whole join against the cost of its mail files.

zorvik-join's default run (both stages, pieces deleted, a page per day) over mail
files made by make_chats.py, then awk '!seen[$0]++' over the same files (a user's
rough join) and cat (reading them once), back to back in each round, so that the
ratios of their CPU times (user + system, from the kernel's accounting of each
child) hold on a loaded machine. Prints every round, the medians and the join's
peak resident set. The goals: join at most 0.5 x awk and 4 x cat, peak at most 48 MB.

  bench/joincost.py [small] [large]     (default: both; ROUNDS=5 rounds each)

ZORVIK_JOIN names the program (default: the bench build's, else the build's). The
mail files are made in a scratch directory and removed afterwards.
"""
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def find_join():
    join = os.environ.get("ZORVIK_JOIN")
    if join:
        return join
    for candidate in ("build-bench/tools/zorvik-join", "build/tools/zorvik-join"):
        path = os.path.join(ROOT, candidate)
        if os.access(path, os.X_OK):
            return path
    sys.exit("joincost.py: no zorvik-join; build it or set ZORVIK_JOIN")


def run(args, cwd):
    """CPU seconds (user + system) and peak resident set (kB) of one child."""
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(args, cwd=cwd, stdout=null, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(child.pid, 0)
        err = child.stderr.read()
        child.stderr.close()
        child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("joincost.py: %s failed (%d): %s" % (args[0], child.returncode, err.decode(errors="replace")))
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def main():
    join = find_join()
    shapes = sys.argv[1:] or ["small", "large"]
    rounds = int(os.environ.get("ROUNDS", "5"))
    scratch = tempfile.mkdtemp(prefix="zorvik-joincost-")
    try:
        for shape in shapes:
            base = os.path.join(scratch, shape)
            subprocess.run([sys.executable, os.path.join(HERE, "make_chats.py"), shape, base], check=True)
            data = os.path.join(base, "data")
            mails = sorted(glob.glob(os.path.join(data, "A-*.txt")))
            names = [os.path.basename(m) for m in mails]
            size = sum(os.path.getsize(m) for m in mails)
            print("== %s: %d mail files, %.0f MB" % (shape, len(mails), size / 1e6))
            print("%-6s %8s %8s %8s %9s %9s %8s" % ("round", "join_s", "awk_s", "cat_s", "join/awk", "join/cat",
                                                     "peak_MB"))
            rows = []
            for i in range(1, rounds + 1):
                for left in glob.glob(os.path.join(data, "czat-*.html")) + glob.glob(os.path.join(data, "B-*")) + \
                        glob.glob(os.path.join(data, "*.unfinished")) + glob.glob(os.path.join(data, "Zorvik.log")):
                    os.remove(left)
                j, peak = run([join, "--files", os.path.join(base, "files")], data)
                a, _ = run(["awk", "!seen[$0]++"] + names, data)
                c, _ = run(["cat"] + names, data)
                row = (j, a, c, j / a, j / c, peak / 1024)
                rows.append(row)
                print("%-6d %8.3f %8.3f %8.3f %9.3f %9.2f %8.1f" % ((i,) + row))
            med = [statistics.median(r[k] for r in rows) for k in range(6)]
            print("%-6s %8.3f %8.3f %8.3f %9.3f %9.2f %8.1f" % (("median",) + tuple(med)))
            shutil.rmtree(base)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
