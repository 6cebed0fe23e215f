#!/usr/bin/env python3
"""Times tavrix on a compressed ESRI ASCII grid beside the yardsticks that read the same file,
and prints the figures: median, fastest and slowest wall seconds of --runs runs, median processor
seconds (user and system, all threads), peak resident memory, and tavrix's time over each
yardstick's, the median of the ratios of runs taken in turn (tavrix, yardstick, tavrix, ...), so
that a machine whose speed drifts moves both sides of each ratio alike.

The grid: --rows x --columns values with two decimals (like 1234.56), converted as float32,
compressed with gzip -6, and with zstd -3, xz -6 and bzip2 -9 where their commands are installed.
The yardsticks write the text to /dev/null: for gzip, ISA-L's igzip -dc (Debian's isal package)
and gzip -dc; for the others their own command's -dc. gdal_translate from /vsigzip/ (gdal-bin)
converts the gzip file to the same float32 raster, where it is installed. Every tavrix output is
checked against tavrix's from the uncompressed grid first.

    python3 bench/compressed.py [--tavrix build/tavrix] [--runs 7] [--work DIR] [--forms gzip,zstd]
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


def yardsticks(form, path, work):
    """(name, command) of what tavrix is set beside for the compressed file `path`."""
    if form == "gzip":
        found = [(f"{tool} -dc >/dev/null", [tool, "-dc", path])
                 for tool in ("igzip", "gzip") if shutil.which(tool)]
        if shutil.which("gdal_translate"):
            found.append(("gdal_translate /vsigzip/",
                          ["gdal_translate", "-q", "-of", "EHdr", "-ot", "Float32",
                           "/vsigzip/" + path, os.path.join(work, "gdal.bil")]))
        return found
    return [(f"{form} -dc >/dev/null", [form, "-dc", path])]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tavrix", default="build/tavrix")
    parser.add_argument("--rows", type=int, default=3000)
    parser.add_argument("--columns", type=int, default=3000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--work", default=None, help="folder for the grids and outputs")
    parser.add_argument("--forms", default="gzip,zstd,xz,bzip2",
                        help="the compressed forms timed, of gzip,zstd,xz,bzip2 (xz -6 takes "
                             "minutes to make the grid's file)")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="tavrix-bench-compressed-")
    os.makedirs(work, exist_ok=True)
    grid = os.path.join(work, "dem.asc")
    if not os.path.exists(grid):
        write_grid(grid, args.rows, args.columns)
    size_mb = os.path.getsize(grid) / 1e6

    # (format, label, compressed file, command that makes it)
    wanted = args.forms.split(",")
    forms = []
    if "gzip" in wanted:
        forms.append(("gzip", "gzip -6", grid + ".gz", ["gzip", "-6", "-c", grid]))
    for tool, suffix, level in (("zstd", ".zst", "-3"), ("xz", ".xz", "-6"),
                                ("bzip2", ".bz2", "-9")):
        if tool in wanted and shutil.which(tool):
            forms.append((tool, f"{tool} {level}", grid + suffix, [tool, level, "-q", "-c", grid]))
    for _, _, path, make in forms:
        if not os.path.exists(path):
            with open(path, "wb") as out:
                subprocess.run(make, stdout=out, check=True)

    reference = os.path.join(work, "reference")
    subprocess.run([args.tavrix, "-q", "--type", "float32", grid, reference], check=True)
    expected = open(reference + ".bil", "rb").read()
    print(f"grid: {args.rows} x {args.columns} values like 1234.56, {size_mb:.1f} MB of text, "
          f"float32; {args.runs} runs each, taken in turn with each yardstick")
    print(f"{'input':<12}{'MB':>7} {'command':<26}{'median s':>9}{'min s':>8}{'max s':>8}"
          f"{'cpu s':>8}{'peak MiB':>9}")

    def show(label, megabytes, name, runs):
        walls = [run[0] for run in runs]
        print(f"{label:<12}{megabytes:>7.1f} {name:<26}{statistics.median(walls):>9.3f}"
              f"{min(walls):>8.3f}{max(walls):>8.3f}"
              f"{statistics.median(run[2] for run in runs):>8.3f}"
              f"{max(run[1] for run in runs):>9.1f}")

    plain = [run_timed([args.tavrix, "-q", "--type", "float32", grid,
                        os.path.join(work, "plain")]) for _ in range(args.runs)]
    show("dem.asc", size_mb, "tavrix", plain)
    ratios = []
    for form, label, path, _ in forms:
        out = os.path.join(work, "out")
        tavrix = [args.tavrix, "-q", "--type", "float32", path, out]
        subprocess.run(tavrix, check=True)
        assert open(out + ".bil", "rb").read() == expected, f"{label}: another raster"
        megabytes = os.path.getsize(path) / 1e6
        tavrix_runs = []
        row_label = label  # on the form's first row
        for name, command in yardsticks(form, path, work):
            pairs = [(run_timed(tavrix), run_timed(command)) for _ in range(args.runs)]
            tavrix_runs += [pair[0] for pair in pairs]
            show(row_label, megabytes, name, [pair[1] for pair in pairs])
            row_label = ""
            ratios.append((label, name,
                           statistics.median(pair[0][0] / pair[1][0] for pair in pairs)))
        show("", megabytes, "tavrix", tavrix_runs)
    print()
    for label, name, ratio in ratios:
        print(f"{label:<12} tavrix / {name:<26} {ratio:.2f}x")


if __name__ == "__main__":
    main()
