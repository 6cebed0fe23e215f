#!/usr/bin/env python3
"""Times tavrix on a compressed ESRI ASCII grid beside the decompressor alone writing the text
to /dev/null, and prints the figures: median, fastest and slowest wall seconds of --runs runs
in turn, median processor seconds (user and system, all threads), peak memory, and tavrix's
median over the decompressor's.

The grid: --rows x --columns values with two decimals (like 1234.56), converted as float32,
compressed with gzip -6 (and with zstd, xz and bzip2 where their commands are installed; the
gzip figure is set beside ISA-L's igzip where its command is installed, Debian's isal package,
else gzip's). Every output is checked against tavrix's from the uncompressed grid first.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run_timed(command, stdout=subprocess.DEVNULL):
    """Runs a command; returns (wall seconds, peak resident memory in MiB, processor seconds)."""
    with tempfile.NamedTemporaryFile() as report:
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-f", "%M %U %S", "-o", report.name, *command],
                                stdout=stdout, stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
        if result.returncode != 0:
            sys.exit(f"failed ({result.returncode}): {' '.join(command)}\n{result.stderr.decode()}")
        peak_kib, user, system = open(report.name).read().split()[-3:]
    return wall, int(peak_kib) / 1024.0, float(user) + float(system)


def write_grid(path, rows, columns):
    generator = random.Random(1)
    with open(path, "w") as grid:
        grid.write(f"ncols {columns}\nnrows {rows}\nxllcorner 500000\nyllcorner 3900000\n"
                   f"cellsize 30\nnodata_value -9999\n")
        for _ in range(rows):
            grid.write(" ".join(f"{generator.randint(-50000, 399999) / 100:.2f}"
                                for _ in range(columns)))
            grid.write("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tavrix", default="build/tavrix")
    parser.add_argument("--rows", type=int, default=3000)
    parser.add_argument("--columns", type=int, default=3000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--work", default=None, help="folder for the grids and outputs")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="tavrix-bench-compressed-")
    os.makedirs(work, exist_ok=True)
    grid = os.path.join(work, "dem.asc")
    if not os.path.exists(grid):
        write_grid(grid, args.rows, args.columns)
    size_mb = os.path.getsize(grid) / 1e6

    # (name, compressed file, command that makes it, decompressor alone)
    forms = []
    gunzip = ["igzip", "-dc"] if shutil.which("igzip") else ["gzip", "-dc"]
    forms.append(("gzip -6", grid + ".gz", ["gzip", "-6", "-c", grid], gunzip))
    for tool, suffix, level in (("zstd", ".zst", "-3"), ("xz", ".xz", "-6"),
                                ("bzip2", ".bz2", "-9")):
        if shutil.which(tool):
            forms.append((f"{tool} {level}", grid + suffix, [tool, level, "-q", "-c", grid],
                          [tool, "-dc"]))
    for _, path, make, _ in forms:
        if not os.path.exists(path):
            with open(path, "wb") as out:
                subprocess.run(make, stdout=out, check=True)

    reference = os.path.join(work, "reference")
    subprocess.run([args.tavrix, "-q", "--type", "float32", grid, reference], check=True)
    expected = open(reference + ".bil", "rb").read()
    print(f"grid: {args.rows} x {args.columns} values like 1234.56, {size_mb:.1f} MB of text, "
          f"float32; {args.runs} runs each, in turn")
    print(f"{'input':<12}{'MB':>8} {'command':<22}{'median s':>9}{'min s':>8}{'max s':>8}"
          f"{'cpu s':>8}{'peak MiB':>9}")

    def show(label, megabytes, name, runs):
        walls = [run[0] for run in runs]
        print(f"{label:<12}{megabytes:>8.1f} {name:<22}{statistics.median(walls):>9.3f}"
              f"{min(walls):>8.3f}{max(walls):>8.3f}"
              f"{statistics.median(run[2] for run in runs):>8.3f}"
              f"{max(run[1] for run in runs):>9.1f}")
        return statistics.median(walls)

    plain = [run_timed([args.tavrix, "-q", "--type", "float32", grid,
                        os.path.join(work, "plain")]) for _ in range(args.runs)]
    show("dem.asc", size_mb, "tavrix", plain)
    for label, path, _, decompressor in forms:
        out = os.path.join(work, "out")
        tavrix = [args.tavrix, "-q", "--type", "float32", path, out]
        subprocess.run(tavrix, check=True)
        assert open(out + ".bil", "rb").read() == expected, f"{label}: another raster"
        tavrix_runs, alone_runs = [], []
        for _ in range(args.runs):
            tavrix_runs.append(run_timed(tavrix))
            alone_runs.append(run_timed([*decompressor, path]))
        megabytes = os.path.getsize(path) / 1e6
        tavrix_median = show(label, megabytes, "tavrix", tavrix_runs)
        alone_median = show("", megabytes, " ".join(decompressor) + " >/dev/null", alone_runs)
        print(f"{'':<12}{'':>8} tavrix / {decompressor[0]}: {tavrix_median / alone_median:.2f}x")


if __name__ == "__main__":
    main()
