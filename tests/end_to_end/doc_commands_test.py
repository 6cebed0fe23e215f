#!/usr/bin/env python3
"""The commands of the README and of docs/ run as they are written, and give what they say.

    doc_commands_test.py TAVRIX SOURCE_DIR

Every fenced block marked `sh` in README.md and docs/*.md is run by bash, as one script with
`set -e`, in a fresh directory holding a copy of examples/, with `tavrix` on the PATH. A line
that ends in `# exit N` must end with that status. A check after a block,

    <!-- check out.bil size=7x5 type=Int16 nodata=-9999 origin=500000,3950150 pixel=30,-30
         epsg=32654 cell=0,2:-9999 same=other.bil -->

opens the raster with GDAL and holds it to each key (`same` compares every cell and the
geotransform with another raster the block wrote).

Blocks that call GDAL's commands, and all checks, need GDAL: without its Python bindings the
test exits 77 (skipped), except under CI=true, where that is a failure. A block that calls
another tool that is not installed (GNU parallel, gzip) is skipped, and said so, except under
CI=true.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    import numpy
    from osgeo import gdal, osr
except ImportError as missing:
    if os.environ.get("CI") == "true":
        sys.exit(f"GDAL's Python bindings are needed here: {missing}")
    print(f"skipped: {missing} (install gdal-bin and python3-gdal)")
    sys.exit(77)

gdal.UseExceptions()
TAVRIX, SOURCE = os.path.abspath(sys.argv[1]), sys.argv[2]

BLOCK = re.compile(r"^```sh\n(.*?)^```\n(\s*<!--\s*check\s(.*?)-->)?", re.S | re.M)
EXPECTED_EXIT = re.compile(r"^(.*?)\s+# exit (\d+)\s*$")
OTHER_TOOLS = ("parallel", "gzip", "gdalinfo", "gdal_translate", "gdalbuildvrt")


def documents():
    yield os.path.join(SOURCE, "README.md")
    docs = os.path.join(SOURCE, "docs")
    for name in sorted(os.listdir(docs)):
        if name.endswith(".md"):
            yield os.path.join(docs, name)


def script_of(block):
    """The block as a bash script; a line that must fail is run so that it may."""
    lines = ["set -euo pipefail"]
    for line in block.splitlines():
        expected = EXPECTED_EXIT.match(line)
        if expected:
            command, status = expected.groups()
            lines.append(f"if {command}; then echo 'succeeded, expected exit {status}' >&2; "
                         f"exit 97; else status=$?; [ $status -eq {status} ] || "
                         f"{{ echo \"exit $status, expected {status}\" >&2; exit 98; }}; fi")
        else:
            lines.append(line)
    return "\n".join(lines) + "\n"


def check_raster(directory, words):
    raster_name, *pairs = words.split()
    dataset = gdal.Open(os.path.join(directory, raster_name))
    band = dataset.GetRasterBand(1)
    cells = band.ReadAsArray()
    transform = dataset.GetGeoTransform()
    for pair in pairs:
        key, value = pair.split("=", 1)
        if key == "size":
            actual = f"{dataset.RasterXSize}x{dataset.RasterYSize}"
        elif key == "type":
            actual = gdal.GetDataTypeName(band.DataType)
        elif key == "nodata":
            nodata = band.GetNoDataValue()
            actual = "none" if nodata is None else f"{nodata:.9g}"
        elif key == "origin":
            actual = f"{transform[0]:.15g},{transform[3]:.15g}"
        elif key == "pixel":
            actual = f"{transform[1]:.15g},{transform[5]:.15g}"
        elif key == "epsg":
            written = osr.SpatialReference(wkt=dataset.GetProjection())
            expected = osr.SpatialReference()
            expected.ImportFromEPSG(int(value))
            actual = value if written.IsSame(expected) else f"not EPSG:{value}"
        elif key == "cell":
            place, value = value.split(":")
            row, column = (int(n) for n in place.split(","))
            actual = f"{cells[row, column]:.9g}"
        elif key == "same":
            other = gdal.Open(os.path.join(directory, value))
            same = (other.GetGeoTransform() == transform
                    and numpy.array_equal(other.GetRasterBand(1).ReadAsArray(), cells))
            actual = value if same else f"not {value}"
        else:
            raise AssertionError(f"unknown check key {key}")
        if actual != value:
            raise AssertionError(f"{raster_name}: {key} is {actual}, expected {value}")


def main():
    tools = tempfile.mkdtemp()
    os.symlink(TAVRIX, os.path.join(tools, "tavrix"))
    environment = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"])
    failures, count = [], 0
    for document in documents():
        with open(document, encoding="utf-8") as file:
            text = file.read()
        for match in BLOCK.finditer(text):
            block, check = match.group(1), match.group(3)
            line = text.count("\n", 0, match.start()) + 1
            where = f"{os.path.relpath(document, SOURCE)}:{line}"
            missing = [tool for tool in OTHER_TOOLS
                       if re.search(rf"(^|[|&;] *){tool} ", block, re.M) and not shutil.which(tool)]
            if missing and os.environ.get("CI") != "true":
                print(f"{where}: skipped, {', '.join(missing)} not installed")
                continue
            count += 1
            directory = tempfile.mkdtemp()
            try:
                shutil.copytree(os.path.join(SOURCE, "examples"),
                                os.path.join(directory, "examples"))
                result = subprocess.run(["bash", "-c", script_of(block)], cwd=directory,
                                        env=environment, capture_output=True, text=True,
                                        stdin=subprocess.DEVNULL)
                if result.returncode != 0:
                    failures.append(f"{where}: exit {result.returncode}\n{block}"
                                    f"{result.stdout[-2000:]}{result.stderr[-2000:]}")
                elif check:
                    check_raster(directory, check)
            except (AssertionError, RuntimeError) as failure:
                failures.append(f"{where}: {failure}")
            finally:
                shutil.rmtree(directory)
    shutil.rmtree(tools)
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{count} blocks run, {len(failures)} failed")
    return 1 if failures or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
