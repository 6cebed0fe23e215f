#!/usr/bin/env python3
"""Times tavrix joining tiles beside tavrix converting the same grid as one file, and prints the
figures: median, fastest and slowest wall seconds of --runs runs in turn, median processor
seconds (user and system, all threads), peak memory, and the tiles' median over the one file's.
Where gdalbuildvrt and gdal_translate are installed, also times them joining the same tiles
into the same raster (gdalbuildvrt, then gdal_translate -of EHdr).

The grid: --size x --size integers in -500..2999 (int16 cells) as one ESRI ASCII grid, and cut
into tiles of --tile x --tile cells, each its own ASCII grid. The joined raster is checked to be
byte for byte the one file's first.

    python3 bench/tiles.py --tavrix build/tavrix --generator build/bench/generate_grid
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run_timed(command):
    """Runs a command; returns (wall seconds, peak resident memory in MiB, processor seconds)."""
    with tempfile.NamedTemporaryFile() as report:
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-f", "%M %U %S", "-o", report.name, *command],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
        if result.returncode != 0:
            sys.exit(f"failed ({result.returncode}): {' '.join(command[:4])} ...\n"
                     f"{result.stderr.decode()}")
        peak_kib, user, system = open(report.name).read().split()[-3:]
    return wall, int(peak_kib) / 1024.0, float(user) + float(system)


def header(columns, rows, xll, yll):
    return (f"ncols {columns}\nnrows {rows}\nxllcorner {xll}\nyllcorner {yll}\ncellsize 30\n"
            f"NODATA_value -9999\n")


def write_grids(work, generator, size, tile):
    """The whole grid and its tiles, from one generated plain grid; returns their paths."""
    plain = subprocess.run([generator, str(size), str(size), "--separator", " ", "--min", "-500",
                            "--max", "2999", "--seed", "7"],
                           check=True, stdout=subprocess.PIPE).stdout.decode().splitlines()
    xll, yll = 500000, 3900000
    whole = os.path.join(work, "whole.asc")
    with open(whole, "w") as file:
        file.write(header(size, size, xll, yll))
        file.write("\n".join(plain) + "\n")
    tiles = []
    across = size // tile
    for down in range(size // tile):
        pieces = [[] for _ in range(across)]
        for line in plain[down * tile:(down + 1) * tile]:
            values = line.split(" ")
            for k in range(across):
                pieces[k].append(" ".join(values[k * tile:(k + 1) * tile]))
        for k in range(across):
            path = os.path.join(work, f"tile_{down:03d}_{k:03d}.asc")
            with open(path, "w") as file:
                file.write(header(tile, tile, xll + k * tile * 30,
                                  yll + (size // tile - down - 1) * tile * 30))
                file.write("\n".join(pieces[k]) + "\n")
            tiles.append(path)
    return whole, tiles


def measure(name, commands, runs):
    """Runs `commands` (one after another) --runs times; prints and returns the median wall."""
    walls, peaks, cpus = [], [], []
    for _ in range(runs):
        results = [run_timed(command) for command in commands]
        walls.append(sum(r[0] for r in results))
        peaks.append(max(r[1] for r in results))
        cpus.append(sum(r[2] for r in results))
    median = statistics.median(walls)
    print(f"{name:34s} {median:7.3f} s (fastest {min(walls):.3f}, slowest {max(walls):.3f}), "
          f"processor {statistics.median(cpus):.3f} s, peak {max(peaks):.1f} MiB")
    return median


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tavrix", default="build/tavrix")
    parser.add_argument("--generator", default="build/bench/generate_grid")
    parser.add_argument("--size", type=int, default=5000)
    parser.add_argument("--tile", type=int, default=500)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", default=None, help="folder for the grids and outputs")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="tavrix-bench-tiles-")
    os.makedirs(work, exist_ok=True)
    whole, tiles = write_grids(work, args.generator, args.size, args.tile)
    one_out = os.path.join(work, "one")
    tiles_out = os.path.join(work, "joined")
    print(f"{len(tiles)} tiles of {args.tile} x {args.tile}, and one grid of {args.size} x "
          f"{args.size} ({os.path.getsize(whole) / 1e6:.0f} MB); median of {args.runs} runs")
    one = measure("tavrix, one file", [[args.tavrix, "-q", whole, one_out]], args.runs)
    joined = measure("tavrix, tiles", [[args.tavrix, "-q", *tiles, tiles_out]], args.runs)
    for extension in (".bil", ".hdr"):
        with open(one_out + extension, "rb") as a, open(tiles_out + extension, "rb") as b:
            if a.read() != b.read():
                sys.exit(f"the joined {extension} differs from the one file's")
    print(f"tiles over one file: {joined / one:.2f}x")
    if shutil.which("gdalbuildvrt") and shutil.which("gdal_translate"):
        vrt = os.path.join(work, "tiles.vrt")
        measure("gdalbuildvrt + gdal_translate", [
            ["gdalbuildvrt", "-q", "-overwrite", vrt, *tiles],
            ["gdal_translate", "-q", "-of", "EHdr", vrt, os.path.join(work, "gdal.bil")]],
            args.runs)
    else:
        print("gdalbuildvrt + gdal_translate: skipped, not installed (gdal-bin)")
    if not args.work:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
