#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times one Forward substitution pass of ours against a Python chain of bytes.replace and
GNU sed (one s///g per row), on the same generated Italian-like text with CR LF lines and
the same ten-row table, and prints the ratios.

    compare.py --tools BUILD/bench [--program BUILD/batch/mutatesto-batch] [--work DIR]
               [--mebibytes 100] [--repeat 3]

Then four rows made to defeat a search that compares each candidate from scratch (long
needles that nearly match a repetitive text everywhere), ours against Python: each should
take at most twice Python's time.

Then the same ten rows among ten thousand (table_10000.tsv) against the ten alone, through
the core and, given --program, through mutatesto-batch -n with its peak memory.

The tools folder holds make_bench_data, pass_driver and copy_baseline. Wall-clock times
are of whole processes (reading the text, the pass, writing the result); the pass itself
is also timed inside pass_driver. Each case runs --repeat times and the best time counts,
except sed with the I flag, which runs once.
"""

import argparse
import os
import re
import subprocess
import sys
import time

PYTHON_CHAIN = r"""
import sys
text = open(sys.argv[1], 'rb').read()
for line in open(sys.argv[2], 'rb').read().split(b'\n'):
    find, tab, replace = line.partition(b'\t')
    if find:
        text = text.replace(find, replace)
open(sys.argv[3], 'wb').write(text)
"""

# The same chain ignoring case: bytes.upper() gives the ASCII image, searched with find();
# the bytes copied keep their case.
PYTHON_CHAIN_IGNORING_CASE = r"""
import sys
text = open(sys.argv[1], 'rb').read()
for line in open(sys.argv[2], 'rb').read().split(b'\n'):
    find, tab, replace = line.partition(b'\t')
    if find:
        image, needle, parts, at = text.upper(), find.upper(), [], 0
        while (found := image.find(needle, at)) >= 0:
            parts += [text[at:found], replace]
            at = found + len(find)
        parts.append(text[at:])
        text = b''.join(parts)
open(sys.argv[3], 'wb').write(text)
"""

UTF8_ENV = dict(os.environ, LC_ALL="C.UTF-8")

# Rows that make comparing every candidate from scratch cost text size times needle size:
# (name, text as (unit, MiB), find text, ignore case).
CRAFTED_ROWS = [
    ('20 MiB of "a"; 5,000 "a", "b", 5,000 "a"', (b"a", 20),
     b"a" * 5000 + b"b" + b"a" * 5000, False),
    ('100 MiB of "a"; 100,000 "a", "b", "a"', (b"a", 100), b"a" * 100000 + b"ba", False),
    ('20 MiB of "ab"; (ab)x5000, "b", (ba)x5000', (b"ab", 20),
     b"ab" * 5000 + b"b" + b"ba" * 5000, False),
    ('20 MiB of "a", ignoring case; 5,000 "A", "B", 5,000 "A"', (b"a", 20),
     b"A" * 5000 + b"B" + b"A" * 5000, True),
]


def sed_script(rows, flags):
    def pattern(b):
        return re.sub(rb"([\\/.*\[\]^$])", rb"\\\1", b).replace(b"\n", b"\\n")

    def replacement(b):
        return re.sub(rb"([\\/&])", rb"\\\1", b).replace(b"\n", b"\\n")

    return b"".join(b"s/" + pattern(f) + b"/" + replacement(r) + b"/" + flags + b"\n"
                    for f, r in rows if f)


def read_table(path):
    rows = []
    for line in open(path, "rb").read().split(b"\n"):
        if line:
            find, _, replace = line.partition(b"\t")
            rows.append((find, replace))
    return rows


def timed(command, stdout=None, env=None):
    """Runs the command; returns its wall time and its standard error."""
    start = time.perf_counter()
    done = subprocess.run(command, stdout=stdout, stderr=subprocess.PIPE, env=env, check=True)
    return time.perf_counter() - start, done.stderr.decode()


def best_of(repeat, run):
    results = [run() for _ in range(repeat)]
    return min(results, key=lambda result: result[0])


def pass_seconds(stderr):
    found = re.search(r"pass_seconds=([0-9.]+)", stderr)
    return float(found.group(1)) if found else float("nan")


def same_file(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            block_a, block_b = fa.read(1 << 20), fb.read(1 << 20)
            if block_a != block_b:
                return False
            if not block_a:
                return True


def timed_peak(command):
    """Runs the command; returns its wall time and its peak resident memory in MiB."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        raise RuntimeError(f"{command[0]} failed")
    return wall, usage.ru_maxrss / 1024


def many_rows(tool, program, path, text, repeat):
    """The ten rows alone and among ten thousand: (case, ten, ten thousand, unit) tuples."""
    results = []
    for flag in (None, "-i"):
        timings = []
        for table in ("table.tsv", "table_10000.tsv"):
            command = [tool("pass_driver")] + ([flag] if flag else []) + [
                text, path(table), path("out_many.txt")]
            timings.append(pass_seconds(best_of(repeat, lambda: timed(command))[1]))
        results.append(("core pass" + (", ignoring case" if flag else ", exact"), *timings, "s"))
    if program:
        for flag in ([], ["-i"]):
            walls, peaks = [], []
            for table in ("table.tsv", "table_10000.tsv"):
                command = [program, "-n", "-q"] + flag + ["-t", path(table), text]
                wall, peak = best_of(repeat, lambda: timed_peak(command))
                walls.append(wall)
                peaks.append(peak)
            name = "mutatesto-batch -n" + (" -i" if flag else "")
            results.append((name, *walls, "s"))
            results.append((name + ", peak memory", *peaks, "MiB"))
    os.remove(path("out_many.txt"))
    return results


def crafted_rows(tool, path, repeat):
    """Times each crafted row, ours and Python's; returns (name, ours, ours pass, Python,
    same result) tuples."""
    with open(path("chain_i.py"), "w") as f:
        f.write(PYTHON_CHAIN_IGNORING_CASE)
    results = []
    for number, (name, (unit, mebibytes), find, ignore_case) in enumerate(CRAFTED_ROWS, 1):
        text = path(f"crafted_{unit.decode()}_{mebibytes}.txt")
        if not os.path.exists(text) or os.path.getsize(text) != mebibytes << 20:
            with open(text, "wb") as f:
                f.write(unit * ((mebibytes << 20) // len(unit)))
        table = path(f"crafted_{number}.tsv")
        with open(table, "wb") as f:
            f.write(find + b"\tx\n")
        ours_out, python_out = path("out_crafted_ours.txt"), path("out_crafted_python.txt")
        ours = [tool("pass_driver")] + (["-i"] if ignore_case else []) + [text, table, ours_out]
        chain = path("chain_i.py" if ignore_case else "chain.py")
        ours_wall, ours_err = best_of(repeat, lambda: timed(ours))
        python_wall, _ = best_of(repeat, lambda: timed([sys.executable, chain, text, table,
                                                        python_out]))
        same = same_file(ours_out, python_out)
        for out in (ours_out, python_out):
            os.remove(out)
        results.append((name, ours_wall, pass_seconds(ours_err), python_wall, same))
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tools", required=True)
    parser.add_argument("--program", help="the mutatesto-batch to time with many rows")
    parser.add_argument("--work", default=os.path.join(os.path.dirname(__file__), "out"))
    parser.add_argument("--mebibytes", type=int, default=100)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    tool = lambda name: os.path.join(args.tools, name)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    path = lambda name: os.path.join(work, name)
    text, table, one_letter = path("text.txt"), path("table.tsv"), path("one_letter.tsv")

    print(f"Generating {args.mebibytes} MiB of text in {work} ...", flush=True)
    subprocess.run([tool("make_bench_data"), work, str(args.mebibytes)], check=True)
    rows = read_table(table)
    with open(path("table.sed"), "wb") as f:
        f.write(sed_script(rows, b"g"))
    with open(path("table_i.sed"), "wb") as f:
        f.write(sed_script(rows, b"gI"))
    with open(path("chain.py"), "w") as f:
        f.write(PYTHON_CHAIN)
    size = os.path.getsize(text)
    matches = open(text, "rb").read().count(read_table(one_letter)[0][0])

    def driver(flag, table_file, out):
        command = [tool("pass_driver")] + ([flag] if flag else []) + [text, table_file, path(out)]
        return lambda: timed(command)

    def sed(script, out):
        def run():
            with open(path(out), "wb") as f:
                return timed(["sed", "-z", "-f", path(script), text], stdout=f, env=UTF8_ENV)
        return run

    print("Timing (best of %d) ..." % args.repeat, flush=True)
    ours_wall, ours_err = best_of(args.repeat, driver(None, table, "out_ours.txt"))
    python_wall, _ = best_of(args.repeat,
                             lambda: timed([sys.executable, path("chain.py"), text, table,
                                            path("out_python.txt")]))
    sed_wall, _ = best_of(args.repeat, sed("table.sed", "out_sed.txt"))
    ours_i_wall, ours_i_err = best_of(args.repeat, driver("-i", table, "out_ours_i.txt"))
    sed_i_wall, _ = sed("table_i.sed", "out_sed_i.txt")()
    memcpy_seconds, fresh_copy_seconds = map(float, subprocess.run(
        [tool("copy_baseline"), text], check=True, stdout=subprocess.PIPE).stdout.split())
    letter_wall, letter_err = best_of(args.repeat, driver(None, one_letter, "out_letter.txt"))

    crafted = crafted_rows(tool, path, args.repeat)
    many = many_rows(tool, args.program, path, text, args.repeat)

    ours_pass, ours_i_pass, letter_pass = map(pass_seconds, (ours_err, ours_i_err, letter_err))
    same_as_python = same_file(path("out_ours.txt"), path("out_python.txt"))
    same_as_sed = same_file(path("out_ours.txt"), path("out_sed.txt"))
    same_as_sed_i = same_file(path("out_ours_i.txt"), path("out_sed_i.txt"))
    # The results are compared; the text and the tables stay for other benchmarks.
    for out in ("out_ours.txt", "out_python.txt", "out_sed.txt", "out_ours_i.txt",
                "out_sed_i.txt", "out_letter.txt"):
        os.remove(path(out))

    print()
    print(f"Text: {size / 2**20:.0f} MiB, {len(rows)} rows; one-letter row: {matches} matches")
    print(f"{'case':44} {'wall s':>8} {'pass s':>8}")
    for name, wall, inner in [
        ("ours, Forward pass", ours_wall, ours_pass),
        ("Python chain of bytes.replace", python_wall, None),
        ("sed -z -f, s///g per row", sed_wall, None),
        ("ours, Forward pass ignoring case", ours_i_wall, ours_i_pass),
        ("sed -z -f, s///gI per row", sed_i_wall, None),
        ("ten memcpy of the text", None, memcpy_seconds),
        ("one copy of the text into fresh memory", None, fresh_copy_seconds),
        ("ours, one-letter row", letter_wall, letter_pass),
    ]:
        wall_text = f"{wall:8.3f}" if wall is not None else f"{'':8}"
        inner_text = f"{inner:8.3f}" if inner is not None else ""
        print(f"{name:44} {wall_text} {inner_text}")
    print()
    print(f"same result as the Python chain: {'yes' if same_as_python else 'NO'}; "
          f"as sed: {'yes' if same_as_sed else 'NO'}; "
          f"ignoring case, as sed I: {'yes' if same_as_sed_i else 'no'}")
    print()

    def verdict(ok):
        return "met" if ok else "NOT met"

    vs_python = python_wall / ours_wall
    vs_sed_i = sed_i_wall / ours_i_wall
    vs_memcpy = ours_pass / memcpy_seconds
    print(f"Python chain / ours (wall):          {vs_python:6.1f}x   target >= 15x  {verdict(vs_python >= 15)}")
    print(f"sed I / ours ignoring case (wall):   {vs_sed_i:6.1f}x   target >= 60x  {verdict(vs_sed_i >= 60)}")
    print(f"our pass / ten memcpy:               {vs_memcpy:6.1f}x   target <= 1.5x {verdict(vs_memcpy <= 1.5)}")
    print(f"one-letter row: {letter_pass / matches * 1e9:.1f} ns per match (pass time / matches)")
    print(f"(a pass returns a new text: its one copy into fresh memory alone is "
          f"{fresh_copy_seconds / memcpy_seconds:.1f}x the ten memcpy on this machine now)")
    print()
    print("Crafted rows, one find text each, against Python (best of %d):" % args.repeat)
    print(f"{'case':58} {'ours s':>8} {'pass s':>8} {'Python s':>9} {'ours/Py':>8}")
    for name, ours_wall, ours_pass, python_wall, _ in crafted:
        ratio = ours_wall / python_wall
        print(f"{name:58} {ours_wall:8.3f} {ours_pass:8.3f} {python_wall:9.3f} {ratio:7.2f}x"
              f"   target <= 2x  {verdict(ratio <= 2)}")
    print()
    print("The ten rows alone and among ten thousand (best of %d):" % args.repeat)
    print(f"{'case':44} {'10 rows':>10} {'10,000':>10} {'ratio':>7}")
    for name, ten, many_rows_value, unit in many:
        if unit == "MiB":
            extra = many_rows_value - ten
            print(f"{name:44} {ten:7.0f} {unit} {many_rows_value:6.0f} {unit} {extra:+6.0f} MiB"
                  f"   target <= +64 MiB  {verdict(extra <= 64)}")
        else:
            ratio = many_rows_value / ten
            print(f"{name:44} {ten:8.3f} {unit} {many_rows_value:8.3f} {unit} {ratio:6.1f}x"
                  f"   target <= 5x  {verdict(ratio <= 5)}")
    crafted_same = all(same for *_, same in crafted)
    print(f"same results as Python: {'yes' if crafted_same else 'NO'}")
    return 0 if same_as_python and same_as_sed and crafted_same else 1


if __name__ == "__main__":
    sys.exit(main())
