#!/usr/bin/env python3
"""Times tavrix beside the floors under it: decimal shapes, pipes and the plain grid.

Rows, each a median of --runs alternating runs (A B A B ...) with fresh outputs:
  - float32 grids of four value shapes (1234.56; %.9g; %.17g; 1.23456e+03) in MB/s of input,
    and each one's speed over the int16 plain grid's, the two run in turn;
  - the int16 plain grid beside cp and beside reading the input alone (cat to /dev/null);
  - the plain grid from a pipe (cat grid | tavrix -q - out) beside cat grid | cat >/dev/null;
  - for those last two, the processor time (user and system, of every process of the command)
    beside that of cp, of cat and of cat | cat.
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import tempfile
import time

# Each float shape: the generator's arguments for values in -500.00..3999.99.
FLOAT_SHAPES = [
    ("float32 1234.56", []),
    ("float32 %.9g", ["--shape", "g9"]),
    ("float32 %.17g", ["--shape", "g17"]),
    ("float32 1.23456e+03", ["--shape", "e5"]),
]
FLOAT_RANGE = ["--min", "-50000", "--max", "399999", "--decimals", "2"]


def timed(command, outputs=()):
    """Wall seconds, and processor seconds (user and system) of all its processes."""
    for path in outputs:
        for suffix in ("", ".bil", ".hdr"):
            if os.path.exists(path + suffix):
                os.remove(path + suffix)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, shell=isinstance(command, str), check=True,
                   stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def alternate_with_cpu(runs, *commands):
    """Medians of wall and of processor seconds of each (command, outputs) pair, run in turn
    A B ... A B ..."""
    walls = [[] for _ in commands]
    cpus = [[] for _ in commands]
    for _ in range(runs):
        for i, (command, outputs) in enumerate(commands):
            wall, cpu = timed(command, outputs)
            walls[i].append(wall)
            cpus[i].append(cpu)
    return ([statistics.median(t) for t in walls], [statistics.median(t) for t in cpus])


def alternate(runs, *commands):
    """Medians of the wall seconds of each (command, outputs) pair, run in turn A B ... A B ..."""
    return alternate_with_cpu(runs, *commands)[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-bench", help="build folder with tavrix and bench/")
    parser.add_argument("--rows", type=int, default=5000)
    parser.add_argument("--columns", type=int, default=5000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--work", default=None, help="folder for the grids and outputs")
    parser.add_argument("--tavrix", default=None, help="the tavrix to time (default: the build's)")
    args, _ = parser.parse_known_args()
    tavrix = os.path.abspath(args.tavrix or os.path.join(args.build, "tavrix"))
    generator = os.path.abspath(os.path.join(args.build, "bench", "generate_grid"))
    work = args.work or tempfile.mkdtemp(prefix="tavrix-floors-")

    def grid(name, *extra):
        path = os.path.join(work, name + ".csv")
        with open(path, "wb") as out:
            subprocess.run([generator, str(args.rows), str(args.columns), *extra], stdout=out,
                           check=True)
        return path, os.path.getsize(path) / 1e6

    out = os.path.join(work, "out")
    plain, plain_mb = grid("plain")
    tavrix_plain = ([tavrix, "-q", plain, out], [out + ".bil", out + ".hdr"])
    plain_out = out + "-plain"
    tavrix_plain_beside = ([tavrix, "-q", plain, plain_out],
                           [plain_out + ".bil", plain_out + ".hdr"])

    print(f"{args.rows} x {args.columns} values, median of {args.runs} alternating runs")
    print(f"{'case':<34}{'MB':>8}{'ms':>9}{'MB/s':>9}  beside")
    for name, shape in FLOAT_SHAPES:
        path, mb = grid(name.replace(" ", "_").replace("%", "").replace("+", ""), *FLOAT_RANGE,
                        *shape)
        # Each shape in turn with the plain grid, so that both see the machine alike.
        t, plain_time = alternate(args.runs, ([tavrix, "-q", "--type", "float32", path, out],
                                              [out + ".bil", out + ".hdr"]), tavrix_plain_beside)
        print(f"{name:<34}{mb:>8.0f}{t * 1e3:>9.0f}{mb / t:>9.0f}  "
              f"{mb / t / (plain_mb / plain_time):.2f} of the int16 grid's MB/s "
              f"({plain_mb / plain_time:.0f} in turn with it)")
        os.remove(path)

    copy = os.path.join(work, "copy.csv")
    # Processor time beside wall time: on a machine shared with other work, the wall time's
    # ratio wanders with the load, the processor time's much less.
    (t, cp_t, read_t), (cpu, cp_cpu, read_cpu) = alternate_with_cpu(
        args.runs, tavrix_plain, (["cp", plain, copy], [copy]),
        (f"cat '{plain}' >/dev/null", []))
    print(f"{'int16 plain grid':<34}{plain_mb:>8.0f}{t * 1e3:>9.0f}{plain_mb / t:>9.0f}  "
          f"{t / cp_t:.2f}x cp ({cp_t * 1e3:.0f} ms), {t / read_t:.2f}x reading it "
          f"({read_t * 1e3:.0f} ms)")
    print(f"{'  processor time':<34}{'':>8}{cpu * 1e3:>9.0f}{'':>9}  "
          f"{cpu / cp_cpu:.2f}x cp ({cp_cpu * 1e3:.0f} ms), {cpu / read_cpu:.2f}x reading it "
          f"({read_cpu * 1e3:.0f} ms)")
    (t, floor), (cpu, floor_cpu) = alternate_with_cpu(
        args.runs, (f"cat '{plain}' | '{tavrix}' -q - '{out}'", [out + ".bil"]),
        (f"cat '{plain}' | cat >/dev/null", []))
    print(f"{'int16 plain grid, cat | tavrix -':<34}{plain_mb:>8.0f}{t * 1e3:>9.0f}"
          f"{plain_mb / t:>9.0f}  {t / floor:.2f}x cat | cat ({floor * 1e3:.0f} ms)")
    print(f"{'  processor time':<34}{'':>8}{cpu * 1e3:>9.0f}{'':>9}  "
          f"{cpu / floor_cpu:.2f}x cat | cat ({floor_cpu * 1e3:.0f} ms)")
    if not args.work:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
