#!/usr/bin/env python3
"""Times tavrix with each scanner kernel that runs here, on grids of the shapes that once were
speed cliffs, of unsigned cells, of little-endian cells and of --type auto, beside cp of the
plain grid.

Every kernel is forced with TAVRIX_KERNEL; "default" is the one tavrix picks itself. The
commands run in turn (every kernel on every grid, then again), --runs times, each writing fresh
outputs (those of the run before are removed first, and not timed). Every kernel's raster is
checked against the portable kernel's before anything is timed. Printed: the median wall time
of each, the default's MB/s and peak memory, each kernel's time over cp's on the plain grid, and
each grid's MB/s over the plain grid's (below 1: a cliff), and the default kernel's time over
cp's.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import generate, run_once  # noqa: E402

KERNELS = ["portable", "sse2", "avx2", "avx512"]

# name, generator arguments, tavrix options
GRIDS = [
    ("plain (LF)", [], []),
    ("CR LF", ["--crlf"], []),
    ("lone CR", ["--cr"], []),
    ("spaces", ["--separator", " "], []),
    ("zero-padded 6", ["--min", "0", "--width", "6"], []),
    ("zero-padded 8", ["--min", "0", "--width", "8"], []),
    ("int32", ["--min", "-2000000000", "--max", "2000000000"], ["--type", "int32"]),
    ("float32 1234.56", ["--min", "-50000", "--max", "399999", "--decimals", "2"],
     ["--type", "float32"]),
    # Unsigned cells: the plain grid's shape in 0..4499, and the whole 16-bit range.
    ("uint16 0..4499", ["--min", "0", "--max", "4499"], ["--type", "uint16"]),
    ("uint16 0..65535", ["--min", "0", "--max", "65535"], ["--type", "uint16"]),
    # Little-endian cells, against the big-endian rows above.
    ("plain, lsb", [], ["--byteorder", "lsb"]),
    ("int32, lsb", ["--min", "-2000000000", "--max", "2000000000"],
     ["--type", "int32", "--byteorder", "lsb"]),
    ("float32, lsb", ["--min", "-50000", "--max", "399999", "--decimals", "2"],
     ["--type", "float32", "--byteorder", "lsb"]),
    # --type auto on the plain, int32 and float32 grids, against the rows with the type given.
    ("plain, auto", [], ["--type", "auto"]),
    ("int32, auto", ["--min", "-2000000000", "--max", "2000000000"], ["--type", "auto"]),
    ("float32, auto", ["--min", "-50000", "--max", "399999", "--decimals", "2"],
     ["--type", "auto"]),
]


def kernels_here(tavrix, grid, work):
    """The kernels this processor runs: tavrix refuses the others."""
    here = []
    for kernel in KERNELS:
        result = subprocess.run([tavrix, "-q", grid, os.path.join(work, "probe")],
                                env=dict(os.environ, TAVRIX_KERNEL=kernel),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if result.returncode == 0:
            here.append(kernel)
    return here


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-bench", help="build folder with tavrix and bench/")
    parser.add_argument("--rows", type=int, default=5000)
    parser.add_argument("--columns", type=int, default=5000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--work", default=None, help="folder for the grids and outputs")
    # Options of compare.py (--type, --skip-memory) pass through bench/run.sh: ignored here.
    args, _ = parser.parse_known_args()

    tavrix = os.path.join(args.build, "tavrix")
    generator = os.path.join(args.build, "bench", "generate_grid")
    work = args.work or tempfile.mkdtemp(prefix="tavrix-kernels-")
    os.makedirs(work, exist_ok=True)

    grids = []
    for index, (name, generator_options, options) in enumerate(GRIDS):
        path = os.path.join(work, f"grid{index}.csv")
        generate(generator, path, args.rows, args.columns, *generator_options)
        grids.append((name, path, options))
    kernels = kernels_here(tavrix, grids[0][1], work)
    columns = ["default", *kernels]

    def run(kernel, grid, options, output):
        for suffix in (".bil", ".hdr"):
            if os.path.exists(output + suffix):
                os.remove(output + suffix)
        os.sync()
        forced = ["-u", "TAVRIX_KERNEL"] if kernel == "default" else [f"TAVRIX_KERNEL={kernel}"]
        return run_once(["env", *forced, tavrix, "-q", *options, grid, output])

    # Check every kernel's raster against the portable one's before timing anything.
    for name, path, options in grids:
        expected = None
        for kernel in columns:
            output = os.path.join(work, "out")
            run(kernel, path, options, output)
            cells = open(output + ".bil", "rb").read()
            expected = expected if expected is not None else cells
            assert cells == expected, f"kernel {kernel} wrote other cells for the {name} grid"

    plain = grids[0][1]
    copy = os.path.join(work, "copy.csv")
    walls = {(name, kernel): [] for name, _, _ in grids for kernel in columns}
    peaks = {name: [] for name, _, _ in grids}
    copies = []
    for _ in range(args.runs):
        if os.path.exists(copy):
            os.remove(copy)
        os.sync()
        copies.append(run_once(["cp", plain, copy])[0])
        for name, path, options in grids:
            for kernel in columns:
                wall, peak = run(kernel, path, options, os.path.join(work, "out"))
                walls[(name, kernel)].append(wall)
                if kernel == "default":
                    peaks[name].append(peak)

    cp_median = statistics.median(copies)
    plain_size = os.path.getsize(plain) / 1e6
    print(f"grids of {args.rows} x {args.columns} values; {args.runs} runs each, in turn; "
          f"fresh outputs; median wall seconds")
    header = f"{'grid':<16} {'MB':>6} " + " ".join(f"{k:>8}" for k in columns)
    print(header + f" {'MB/s':>6} {'peak MiB':>8} {'vs plain':>8} {'vs cp':>6}")
    plain_rate = plain_size / statistics.median(walls[(grids[0][0], "default")])
    for name, path, _ in grids:
        size = os.path.getsize(path) / 1e6
        medians = [statistics.median(walls[(name, k)]) for k in columns]
        rate = size / medians[0]
        print(f"{name:<16} {size:6.1f} " + " ".join(f"{m:8.3f}" for m in medians) +
              f" {rate:6.0f} {max(peaks[name]):8.1f} {rate / plain_rate:7.2f}x"
              f" {medians[0] / cp_median:5.2f}x")
    print(f"cp of the plain grid: {cp_median:.3f} s")
    print("plain grid, each kernel's time over cp's: " + ", ".join(
        f"{k} {statistics.median(walls[(grids[0][0], k)]) / cp_median:.2f}x" for k in columns))
    print("'vs plain': the grid's MB/s with the default kernel over the plain grid's "
          "(below 1: slower per byte); 'vs cp': the default kernel's time over cp's of the "
          "plain grid")

    if not args.work:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
