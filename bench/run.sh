#!/usr/bin/env bash
# Builds tavrix and the benchmark tools in release mode, then compares tavrix with the peers
# found on this machine (gdal_translate from gdal-bin, numpy from python3-numpy, the getc/putc
# loop in bench/, cp), first on a grid of integers, then on a grid of values like 1234.56
# converted to float32; then each scanner kernel on grids of several shapes, unsigned and
# little-endian cells and --type auto among them (bench/kernels.py); then an XYZ grid (int16
# and float32 z) beside gdal_translate from the same .xyz and cp (bench/compare_xyz.py, its own
# default shape of about 120 MB); then the floors (bench/floors.py): float32 grids of four value
# shapes beside the int16 grid, the plain grid beside cp and beside reading it alone, and from a
# pipe beside cat | cat, those last two in wall time and in processor time.
# Then one XYZ grid by rows and by columns (bench/xyz_orders.py), a grid's compressed forms
# beside their decompressors (bench/compressed.py), and 100 tiles beside the grid they were cut
# from (bench/tiles.py).
# Arguments go to compare.py, kernels.py and floors.py (--rows, --columns, --runs, ...).
# Afterwards the scanner alone: build-bench/bench/scanner_benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTAVRIX_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null
python3 bench/compare.py --build build-bench "$@"
python3 bench/compare.py --build build-bench --type float32 "$@"
python3 bench/compare_xyz.py --build build-bench
python3 bench/compare_xyz.py --build build-bench --type float32
# Each scanner kernel on the plain grid and on the grids that once were speed cliffs.
python3 bench/kernels.py --build build-bench "$@"
# The floors under tavrix: decimal shapes, the plain grid beside cp, a pipe beside cat | cat.
python3 bench/floors.py --build build-bench "$@"
# XYZ points in any order, compressed input and tiles, each at its own default shape.
python3 bench/xyz_orders.py --build build-bench
python3 bench/compressed.py --tavrix build-bench/tavrix --forms gzip,zstd
python3 bench/tiles.py --tavrix build-bench/tavrix --generator build-bench/bench/generate_grid
