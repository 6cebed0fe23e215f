#!/usr/bin/env python3
"""GDAL as the client of joined tiles: it reads the raster that one run joins from tiles as it
reads the whole grid the tiles were cut from (cells, geotransform, no-data value, CRS); and
tiles joined past one machine, shares of them joined by separate runs and the shares' rasters
joined by gdalbuildvrt, read as the raster that one run joins from all of them.

    tiles_gdal_test.py TAVRIX_COMMAND...

The tiles are split into four shares, four tavrix runs (one per share, the same command shape,
side by side through xargs -P4) each join one, and gdalbuildvrt joins their rasters; GDAL's
Python bindings then read the VRT's cells, geotransform and no-data value, which must be those
of the raster that one run joins. Exits 77 (skipped) without gdalbuildvrt or GDAL's Python
bindings, except under CI=true, where they are needed.
"""
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import numpy
    from osgeo import gdal
    gdal.UseExceptions()
except ImportError as missing:
    if os.environ.get("CI") == "true":
        sys.exit(f"GDAL's Python bindings are needed here: {missing}")
    print(f"skipped: {missing} (install gdal-bin and python3-gdal)")
    sys.exit(77)
if shutil.which("gdalbuildvrt") is None:
    if os.environ.get("CI") == "true":
        sys.exit("gdalbuildvrt is needed here (gdal-bin)")
    print("skipped: no gdalbuildvrt (install gdal-bin)")
    sys.exit(77)

TAVRIX = sys.argv[1:]
TILE_ROWS, TILE_COLUMNS, TILES_DOWN, TILES_ACROSS = 20, 30, 4, 6
CELL, XLL, YLL = 25, 300000, 4000000
PRJ = ('PROJCS["WGS_1984_UTM_Zone_54N",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",'
       'SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],'
       'UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],'
       'PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],'
       'PARAMETER["Central_Meridian",141.0],PARAMETER["Scale_Factor",0.9996],'
       'PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]]')


def cell_rows(down, across):
    rows = []
    for row in range(TILE_ROWS):
        global_row = down * TILE_ROWS + row
        cells = []
        for column in range(TILE_COLUMNS):
            global_column = across * TILE_COLUMNS + column
            value = (global_row * 131 + global_column * 17) % 2000 - 300
            cells.append("-9999" if (global_row + global_column) % 37 == 0 else str(value))
        rows.append(cells)
    return rows


def asc_text(rows, xll, yll):
    header = (f"ncols {len(rows[0])}\nnrows {len(rows)}\nxllcorner {xll}\nyllcorner {yll}\n"
              f"cellsize {CELL}\nNODATA_value -9999\n")
    return header + "".join(" ".join(row) + "\n" for row in rows)


def write(path, text):
    with open(path, "w") as file:
        file.write(text)


def tile_text(down, across):
    yll = YLL + (TILES_DOWN - down - 1) * TILE_ROWS * CELL
    return asc_text(cell_rows(down, across), XLL + across * TILE_COLUMNS * CELL, yll)


def whole_text():
    rows = []
    for down in range(TILES_DOWN):
        tiles = [cell_rows(down, across) for across in range(TILES_ACROSS)]
        rows += [sum((tile[row] for tile in tiles), []) for row in range(TILE_ROWS)]
    return asc_text(rows, XLL, YLL)


def main():
    with tempfile.TemporaryDirectory() as directory:
        tiles = []
        for down in range(TILES_DOWN):
            for across in range(TILES_ACROSS):
                path = os.path.join(directory, f"tile_{down}_{across}.asc")
                write(path, tile_text(down, across))
                write(path[:-4] + ".prj", PRJ)
                tiles.append(path)
        whole = os.path.join(directory, "whole")
        # Named in an order of their own, as a shell's glob or a download list gives them.
        subprocess.run([*TAVRIX, "-q", *reversed(tiles), whole], check=True)
        grid = os.path.join(directory, "grid.asc")
        write(grid, whole_text())
        write(os.path.join(directory, "grid.prj"), PRJ)
        source = gdal.Open(grid)
        one_run = gdal.Open(whole + ".bil")
        assert one_run.GetGeoTransform() == source.GetGeoTransform(), (
            one_run.GetGeoTransform(), source.GetGeoTransform())
        assert one_run.GetRasterBand(1).GetNoDataValue() == source.GetRasterBand(1).GetNoDataValue()
        numpy.testing.assert_array_equal(one_run.ReadAsArray(), source.ReadAsArray())
        assert one_run.GetSpatialRef().IsSame(source.GetSpatialRef())
        # Four shares, each a list of tiles; xargs runs one tavrix per share, four at once.
        shares = [tiles[k::4] for k in range(4)]
        commands = "".join(" ".join([*shares[k], os.path.join(directory, f"share{k}")]) + "\n"
                           for k in range(4))
        subprocess.run(["xargs", "-P4", "-L1", *TAVRIX, "-q"], input=commands.encode(), check=True)
        vrt = os.path.join(directory, "shares.vrt")
        subprocess.run(["gdalbuildvrt", "-q", vrt,
                        *[os.path.join(directory, f"share{k}.bil") for k in range(4)]], check=True)
        joined = gdal.Open(vrt)
        assert joined.RasterXSize == one_run.RasterXSize == TILES_ACROSS * TILE_COLUMNS
        assert joined.RasterYSize == one_run.RasterYSize == TILES_DOWN * TILE_ROWS
        assert joined.GetGeoTransform() == one_run.GetGeoTransform(), (
            joined.GetGeoTransform(), one_run.GetGeoTransform())
        assert joined.GetRasterBand(1).GetNoDataValue() == -9999
        numpy.testing.assert_array_equal(joined.ReadAsArray(), one_run.ReadAsArray())
    print("the joined raster reads as the whole grid, and the shares' VRT as the joined raster")
    return 0


if __name__ == "__main__":
    sys.exit(main())
