#!/usr/bin/env python3
"""Times tavrix on an XYZ grid beside gdal_translate from the same .xyz to EHdr and cp of the
input, each run --runs times in turn, with the median, fastest and slowest wall time, the median
processor time (user and system, all threads), the peak memory and the input's megabytes per
second of median wall time. On a machine shared with other work the processor time varies
less than the wall time.

The grid (bench/generate_xyz): --rows by --columns cells 30 m apart, one "x y z" line each,
z integers in -500..3999 (int16) or values like 1234.56 (--type float32). The default shape
gives about 120 MB of text. Every output is checked against tavrix's before anything is timed.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from compare import generate, run_once


def run_timed(command):
    """Runs a command; returns (wall seconds, peak resident memory in MiB, processor seconds)."""
    with tempfile.NamedTemporaryFile() as report:
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-f", "%M %U %S", "-o", report.name, *command],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
        if result.returncode != 0:
            sys.exit(f"failed ({result.returncode}): {' '.join(command)}\n{result.stderr.decode()}")
        peak_kib, user, system = open(report.name).read().split()[-3:]
    return wall, int(peak_kib) / 1024.0, float(user) + float(system)

CELL_TYPES = {
    "int16": ([], [], "Int16", 2),
    "float32": (["--min", "-50000", "--max", "399999", "--decimals", "2"], ["--type", "float32"],
                "Float32", 4),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-bench", help="build folder with tavrix and bench/")
    parser.add_argument("--rows", type=int, default=2500)
    parser.add_argument("--columns", type=int, default=2500)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", default=None, help="folder for the grids and outputs")
    parser.add_argument("--type", choices=sorted(CELL_TYPES), default="int16", help="cell type")
    args, _ = parser.parse_known_args()
    grid_options, type_options, gdal_type, cell_size = CELL_TYPES[args.type]

    tavrix = os.path.join(args.build, "tavrix")
    generator = os.path.join(args.build, "bench", "generate_xyz")
    work = args.work or tempfile.mkdtemp(prefix="tavrix-bench-xyz-")
    os.makedirs(work, exist_ok=True)
    grid = os.path.join(work, "grid.xyz")
    generate(generator, grid, args.rows, args.columns, *grid_options)
    size_mb = os.path.getsize(grid) / 1e6
    print(f"XYZ grid: {args.rows} x {args.columns} cells, z as {args.type}, {size_mb:.1f} MB of "
          f"text; {args.runs} runs each, in turn")

    def out(name):
        return os.path.join(work, name)

    commands = {"tavrix": [tavrix, *type_options, grid, out("tavrix")]}
    outputs = {"tavrix": [out("tavrix.bil"), out("tavrix.hdr")]}
    if shutil.which("gdal_translate"):
        commands["gdal_translate"] = ["gdal_translate", "-q", "-of", "EHdr", "-ot", gdal_type,
                                      grid, out("gdal.bil")]
        outputs["gdal_translate"] = [out("gdal.bil"), out("gdal.hdr")]
    commands["cp"] = ["cp", grid, out("copy.xyz")]
    outputs["cp"] = [out("copy.xyz")]

    for command in commands.values():
        run_once(command)
    expected = open(out("tavrix.bil"), "rb").read()
    assert len(expected) == cell_size * args.rows * args.columns, "tavrix wrote the wrong size"
    if "gdal_translate" in commands:
        cells = open(out("gdal.bil"), "rb").read()
        swapped = bytearray(cells)  # GDAL writes its EHdr rasters least significant byte first
        for i in range(cell_size):
            swapped[i::cell_size] = cells[cell_size - 1 - i::cell_size]
        assert bytes(swapped) == expected, "gdal_translate wrote other cells"

    walls = {name: [] for name in commands}
    peaks = {name: [] for name in commands}
    cpus = {name: [] for name in commands}
    for _ in range(args.runs):
        for name, command in commands.items():
            for path in outputs[name]:
                if os.path.exists(path):
                    os.remove(path)
            os.sync()
            wall, peak, cpu = run_timed(command)
            walls[name].append(wall)
            peaks[name].append(peak)
            cpus[name].append(cpu)

    ours = statistics.median(walls["tavrix"])
    print(f"{'command':<16} {'median s':>9} {'min s':>8} {'max s':>8} {'cpu s':>7} "
          f"{'peak MiB':>9} {'MB/s':>7} {'vs tavrix':>10}")
    for name in commands:
        median = statistics.median(walls[name])
        ratio = f"{median / ours:.2f}x" if name != "tavrix" else "-"
        print(f"{name:<16} {median:9.3f} {min(walls[name]):8.3f} {max(walls[name]):8.3f} "
              f"{statistics.median(cpus[name]):7.2f} {max(peaks[name]):9.1f} "
              f"{size_mb / median:7.0f} {ratio:>10}")
    if not args.work:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
