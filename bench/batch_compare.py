#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times mutatesto-batch against `sed -i -f` and a Python loop of bytes.replace, side by
side in one run, on two sets of files with the same ten rows: many small files and one big
file, each with and without ignoring case (sed's I flag).

    batch_compare.py --tools BUILD/bench --program BUILD/batch/mutatesto-batch
                     [--work bench/out/batch] [--files 1000] [--file-kib 100]
                     [--big-mebibytes 1024]

The text is the Italian-like text of make_bench_data (CR LF lines); the small files are
pieces of it cut at line ends. Every tool edits fresh copies of the files in place; copying
them, and writing the copies to the disk, is not timed. Wall times are of whole processes; ours also runs with its safe save
(each file flushed to the disk and renamed), which neither sed nor Python does. Without
ignoring case the results must be byte-identical to sed's and Python's; ignoring case,
sed I and Python's ASCII-only upper() are not the same rule, so the results are only shown.
The peak memory of ours on the big file comes from the child's resource usage.

Then -R over a tree of 10,000 files of 5 KB, as a dry run and writing, with the ten rows and
with the same ten among ten thousand (table_10000.tsv): a long table is compiled once for
the run, so it should cost at most five times the ten rows and no more than 64 MiB more
memory. --only-long-table runs this alone; --only-small-files runs only the many small files
against sed and Python.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

# The table, sed script and file comparison of the single-pass benchmark beside this file.
from compare import read_table, same_file, sed_script

# Edits each named file in place with the rows of the table, one bytes.replace per row.
PYTHON_LOOP = r"""
import sys
rows = [line.split(b'\t') for line in open(sys.argv[1], 'rb').read().split(b'\n') if line]
for name in sys.argv[2:]:
    with open(name, 'rb') as f:
        text = f.read()
    for find, replace in rows:
        text = text.replace(find, replace)
    with open(name, 'wb') as f:
        f.write(text)
"""

# The same ignoring case, ASCII letters only: one re.sub per row.
PYTHON_LOOP_IGNORING_CASE = r"""
import re, sys
rows = [line.split(b'\t') for line in open(sys.argv[1], 'rb').read().split(b'\n') if line]
rows = [(re.compile(re.escape(f), re.IGNORECASE), r.replace(b'\\', b'\\\\')) for f, r in rows]
for name in sys.argv[2:]:
    with open(name, 'rb') as f:
        text = f.read()
    for find, replace in rows:
        text = find.sub(replace, text)
    with open(name, 'wb') as f:
        f.write(text)
"""

UTF8_ENV = dict(os.environ, LC_ALL="C.UTF-8")


def run_timed(command):
    """Runs the command (output to /dev/null); returns its wall time and peak memory in
    bytes, and fails when it ends with a status above 1 (1: nothing found)."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, env=UTF8_ENV)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):
        sys.exit(f"{command[0]} failed with status {code}")
    return wall, usage.ru_maxrss * 1024


def fresh_copy(source, target):
    if os.path.isdir(target):
        shutil.rmtree(target)
    elif os.path.exists(target):
        os.remove(target)
    if os.path.isdir(source):
        shutil.copytree(source, target)
    else:
        shutil.copyfile(source, target)


def files_in(path):
    if os.path.isdir(path):
        return [os.path.join(path, name) for name in sorted(os.listdir(path))]
    return [path]


def same_bytes(a, b):
    files_a, files_b = files_in(a), files_in(b)
    return len(files_a) == len(files_b) and all(map(same_file, files_a, files_b))


def make_small_files(text_path, folder, count, size):
    """Cuts `count` pieces of about `size` bytes, at line ends, from the text."""
    os.makedirs(folder)
    with open(text_path, "rb") as f:
        text = f.read(count * size + (1 << 20))
    at = 0
    for number in range(count):
        end = text.find(b"\r\n", at + size)
        end = len(text) if end < 0 else end + 2
        with open(os.path.join(folder, f"part{number:05d}.txt"), "wb") as f:
            f.write(text[at:end])
        at = end


def tree_against_names(program, table, text_path, folder, folders=100, per_folder=100):
    """Times -R over a tree of small files against the same files named on the command
    line (both dry runs, best of 3); returns (tree seconds, names seconds, files)."""
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    with open(text_path, "rb") as f:
        text = f.read(folders * per_folder * 2048 + 4096)
    names = []
    for i in range(folders):
        sub = os.path.join(folder, f"d{i:03d}")
        os.makedirs(sub)
        for j in range(per_folder):
            name = os.path.join(sub, f"f{j:03d}.txt")
            start = (i * per_folder + j) * 2048
            with open(name, "wb") as f:
                f.write(text[start:start + 2048])
            names.append(name)
    names.sort()  # the walk's order

    def best(command):
        return min(run_timed(command)[0] for _ in range(3))

    tree = best([program, "-n", "-q", "-R", "-t", table, folder])
    listed = best([program, "-n", "-q", "-t", table] + names)
    shutil.rmtree(folder)
    return tree, listed, len(names)


def long_table_over_tree(program, tables, text_path, folder, folders=100, per_folder=100,
                         size=5000):
    """Times -R over a tree of folders*per_folder files of `size` bytes with each table,
    as a dry run and writing (best of 3, each writing run on a fresh copy of the tree);
    returns {(table, "dry" or "writing"): (seconds, peak bytes)}."""
    pristine = folder + "_pristine"
    for path in (folder, pristine):
        if os.path.isdir(path):
            shutil.rmtree(path)
    with open(text_path, "rb") as f:
        text = f.read(folders * per_folder * size + 4096)
    for i in range(folders):
        sub = os.path.join(pristine, f"d{i:03d}")
        os.makedirs(sub)
        for j in range(per_folder):
            start = (i * per_folder + j) * size
            with open(os.path.join(sub, f"f{j:03d}.txt"), "wb") as f:
                f.write(text[start:start + size])
    results = {}
    for table in tables:
        for way, flags in (("dry", ["-n"]), ("writing", [])):
            runs = []
            for _ in range(3):
                fresh_copy(pristine, folder)
                os.sync()
                runs.append(run_timed([program, "-q", "-R", "-t", table] + flags + [folder]))
            results[(table, way)] = (min(run[0] for run in runs), max(run[1] for run in runs))
    for path in (folder, pristine):
        shutil.rmtree(path)
    return results


def print_long_table(results, ten, many, files):
    """Prints the runs of long_table_over_tree with the targets: the long table at most 5x
    the ten rows' time, its peak memory within 64 MiB of theirs."""
    print(f"-R over {files} files of 5 KB, ten rows against ten thousand:")
    for way in ("dry", "writing"):
        (t10, m10), (tmany, mmany) = results[(ten, way)], results[(many, way)]
        extra = (mmany - m10) / 2**20
        met = tmany <= 5 * t10 and extra <= 64
        print(f"  {way:8} 10 rows {t10:7.3f} s {m10 / 2**20:6.1f} MiB   10,000 rows {tmany:7.3f} s "
              f"{mmany / 2**20:6.1f} MiB   {tmany / t10:5.1f}x, {extra:+6.1f} MiB   "
              f"target <= 5x, <= +64 MiB  {'met' if met else 'NOT met'}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tools", required=True, help="folder with make_bench_data")
    parser.add_argument("--program", required=True, help="the mutatesto-batch to time")
    parser.add_argument("--work", default=os.path.join(os.path.dirname(__file__), "out", "batch"))
    parser.add_argument("--files", type=int, default=1000)
    parser.add_argument("--file-kib", type=int, default=100)
    parser.add_argument("--big-mebibytes", type=int, default=1024)
    parser.add_argument("--only-long-table", action="store_true",
                        help="time only ten rows against ten thousand over a tree")
    parser.add_argument("--only-small-files", action="store_true",
                        help="time only the many small files, exact and ignoring case")
    args = parser.parse_args()

    work = os.path.abspath(args.work)
    path = lambda name: os.path.join(work, name)
    os.makedirs(work, exist_ok=True)
    small_mib = (args.files * args.file_kib >> 10) + 2

    print(f"Generating {args.files} files of {args.file_kib} KiB and one of "
          f"{args.big_mebibytes} MiB in {work} ...", flush=True)
    for folder, mebibytes in (("small_text", small_mib), ("big_text", args.big_mebibytes)):
        os.makedirs(path(folder), exist_ok=True)
        text = os.path.join(path(folder), "text.txt")
        if not os.path.exists(text) or os.path.getsize(text) < (mebibytes << 20) - (1 << 16):
            subprocess.run([os.path.join(args.tools, "make_bench_data"), path(folder),
                            str(mebibytes)], check=True)
    shutil.copyfile(os.path.join(path("big_text"), "table.tsv"), path("table.tsv"))
    shutil.copyfile(os.path.join(path("big_text"), "table_10000.tsv"), path("table_10000.tsv"))
    tables = (path("table.tsv"), path("table_10000.tsv"))
    if args.only_long_table:
        results = long_table_over_tree(args.program, tables,
                                       os.path.join(path("small_text"), "text.txt"),
                                       path("long_table_tree"))
        print_long_table(results, *tables, 10000)
        return 0
    if os.path.isdir(path("small")):
        shutil.rmtree(path("small"))
    make_small_files(os.path.join(path("small_text"), "text.txt"), path("small"), args.files,
                     args.file_kib << 10)
    rows = read_table(path("table.tsv"))
    for name, flags in (("table.sed", b"g"), ("table_i.sed", b"gI")):
        with open(path(name), "wb") as f:
            f.write(sed_script(rows, flags))
    for name, script in (("loop.py", PYTHON_LOOP), ("loop_i.py", PYTHON_LOOP_IGNORING_CASE)):
        with open(path(name), "w") as f:
            f.write(script)

    sets = [(f"{args.files} files of {args.file_kib} KiB", path("small")),
            (f"one file of {args.big_mebibytes} MiB",
             os.path.join(path("big_text"), "text.txt"))]
    if args.only_small_files:
        sets = sets[:1]
    results = []
    for set_name, source in sets:
        for ignore_case in (False, True):
            suffix = "_i" if ignore_case else ""
            outputs = {tool: path(f"out_{tool}") for tool in ("ours", "sed", "python")}
            commands = {
                "ours": [args.program, "-q", "-t", path("table.tsv")]
                + (["-i"] if ignore_case else []),
                "sed": ["sed", "-i", "-f", path(f"table{suffix}.sed")],
                "python": [sys.executable, path(f"loop{suffix}.py"), path("table.tsv")],
            }
            times, peak = {}, 0
            print(f"Timing {set_name}{', ignoring case' if ignore_case else ''} ...", flush=True)
            for tool in ("ours", "sed", "python"):
                fresh_copy(source, outputs[tool])
                os.sync()  # the copy's own writing is no tool's work
                wall, memory = run_timed(commands[tool] + files_in(outputs[tool]))
                times[tool] = wall
                if tool == "ours":
                    peak = memory
            same_sed = same_bytes(outputs["ours"], outputs["sed"])
            same_python = same_bytes(outputs["ours"], outputs["python"])
            for output in outputs.values():
                if os.path.isdir(output):
                    shutil.rmtree(output)
                else:
                    os.remove(output)
            results.append((set_name, ignore_case, times, same_sed, same_python, peak))

    print()
    print(f"{'set':32} {'case':10} {'ours s':>8} {'sed s':>8} {'Python s':>9} "
          f"{'sed/ours':>9} {'Py/ours':>8}  same as sed, Python")
    same_everywhere = True
    for set_name, ignore_case, times, same_sed, same_python, _ in results:
        vs_sed = times["sed"] / times["ours"]
        vs_python = times["python"] / times["ours"]
        met = vs_sed >= 5 and vs_python >= 3
        if ignore_case:
            sameness = "(different rules)"
        else:
            sameness = f"{'yes' if same_sed else 'NO'}, {'yes' if same_python else 'NO'}"
            same_everywhere &= same_sed and same_python
        print(f"{set_name:32} {'-i' if ignore_case else 'exact':10} {times['ours']:8.3f} "
              f"{times['sed']:8.3f} {times['python']:9.3f} {vs_sed:8.1f}x {vs_python:7.1f}x  "
              f"{sameness:18} {'met' if met else 'NOT met'}")
    print()
    print("targets: sed/ours >= 5x and Python/ours >= 3x on every line")
    if args.only_small_files:
        return 0 if same_everywhere else 1
    tree, listed, count = tree_against_names(args.program, path("table.tsv"),
                                             os.path.join(path("small_text"), "text.txt"),
                                             path("tree"))
    print(f"-R over a tree of {count} files of 2 KiB: {tree:.3f} s; the same files named: "
          f"{listed:.3f} s; {tree / listed:.2f}x   target <= 1.1x  "
          f"{'met' if tree <= 1.1 * listed else 'NOT met'}")
    print_long_table(long_table_over_tree(args.program, tables,
                                          os.path.join(path("small_text"), "text.txt"),
                                          path("long_table_tree")), *tables, 10000)
    size_big = os.path.getsize(sets[1][1])
    for set_name, ignore_case, _, _, _, peak in results[2:]:
        ratio = peak / size_big
        target = "" if ignore_case else f"   target < 2.5x  {'met' if ratio < 2.5 else 'NOT met'}"
        print(f"peak memory of ours on the big file{' ignoring case' if ignore_case else ''}: "
              f"{peak / 2**20:.0f} MiB = {ratio:.2f}x its size{target}")
    return 0 if same_everywhere else 1

if __name__ == "__main__":
    sys.exit(main())
