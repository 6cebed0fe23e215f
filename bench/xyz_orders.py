#!/usr/bin/env python3
"""Times tavrix on the same XYZ grid by rows and by columns, each run --runs times in turn, with
the median wall time, the median processor time, the peak memory and the input's megabytes per
second of median wall time, and the columns' speed as a share of the rows'. Both rasters are
checked to hold the same cells before anything is timed.

The grid (bench/generate_xyz --order): --rows by --columns cells 30 m apart, z integers in
-500..3999 (int16) or values like 1234.56 (--type float32); by columns, x increases from one
column to the next and each column runs north to south, as GDAL writes no XYZ but many tools do.

  python3 bench/xyz_orders.py --build build-bench [--rows 2500 --columns 2500 --type float32]
"""
import argparse
import os
import shutil
import statistics
import tempfile

from compare import generate, run_once
from compare_xyz import CELL_TYPES, run_timed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-bench", help="build folder with tavrix and bench/")
    parser.add_argument("--rows", type=int, default=2500)
    parser.add_argument("--columns", type=int, default=2500)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", default=None, help="folder for the grids and outputs")
    parser.add_argument("--type", choices=sorted(CELL_TYPES), default="int16", help="cell type")
    args = parser.parse_args()
    grid_options, type_options, _, cell_size = CELL_TYPES[args.type]

    tavrix = os.path.join(args.build, "tavrix")
    generator = os.path.join(args.build, "bench", "generate_xyz")
    work = args.work or tempfile.mkdtemp(prefix="tavrix-bench-xyz-orders-")
    os.makedirs(work, exist_ok=True)
    orders = ("rows", "columns")
    grids = {order: os.path.join(work, f"{order}.xyz") for order in orders}
    for order, grid in grids.items():
        generate(generator, grid, args.rows, args.columns, *grid_options, "--order", order)
    size_mb = os.path.getsize(grids["rows"]) / 1e6
    print(f"XYZ grid: {args.rows} x {args.columns} cells, z as {args.type}, {size_mb:.1f} MB of "
          f"text by rows and by columns; {args.runs} runs each, in turn")

    commands = {order: [tavrix, "-q", *type_options, grids[order], os.path.join(work, order)]
                for order in orders}
    for command in commands.values():
        run_once(command)
    rasters = {order: open(os.path.join(work, f"{order}.bil"), "rb").read() for order in orders}
    assert len(rasters["rows"]) == cell_size * args.rows * args.columns, "wrong raster size"
    assert rasters["rows"] == rasters["columns"], "the grid by columns gave other cells"

    walls = {order: [] for order in orders}
    peaks = {order: [] for order in orders}
    cpus = {order: [] for order in orders}
    for _ in range(args.runs):
        for order, command in commands.items():
            for suffix in (".bil", ".hdr"):
                path = os.path.join(work, order + suffix)
                if os.path.exists(path):
                    os.remove(path)
            wall, peak, cpu = run_timed(command)
            walls[order].append(wall)
            peaks[order].append(peak)
            cpus[order].append(cpu)

    rows_median = statistics.median(walls["rows"])
    print(f"{'order':<10} {'median s':>9} {'min s':>8} {'cpu s':>7} {'peak MiB':>9} {'MB/s':>7} "
          f"{'speed vs rows':>14}")
    for order in orders:
        median = statistics.median(walls[order])
        print(f"{order:<10} {median:9.3f} {min(walls[order]):8.3f} "
              f"{statistics.median(cpus[order]):7.2f} {max(peaks[order]):9.1f} "
              f"{size_mb / median:7.0f} {rows_median / median:13.2f}x")
    if not args.work:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
