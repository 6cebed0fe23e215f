#!/usr/bin/env python3
"""Tiles of one grid joined into one raster, end to end.

    tiles_test.py TAVRIX_COMMAND...

ASCII grid tiles cut from one grid, named in any order, zipped or written as XYZ grids, give the
raster (bytes of .bil, .hdr and .prj) that the whole grid gives alone; a missing tile leaves a
block of no-data cells; overlapping tiles that agree join, and tiles that disagree, lie off the
lattice, have another cell size or another coordinate system, or are plain grids, are refused by
name with the older outputs untouched and no temporary left. GDAL's reading of joined tiles is
checked in tiles_gdal_test.py.
"""
import os
import random
import subprocess
import sys
import tempfile
import unittest
import zipfile

TAVRIX = sys.argv[1:]
ROWS, COLUMNS = 7, 9
XLL, YLL, CELL = 1000, 2000, 10
PRJ = ('PROJCS["WGS_1984_UTM_Zone_54N",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",'
       'SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],'
       'UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],'
       'PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],'
       'PARAMETER["Central_Meridian",141.0],PARAMETER["Scale_Factor",0.9996],'
       'PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]]')
OTHER_PRJ = PRJ.replace("Zone_54N", "Zone_53N").replace("141.0", "135.0")


def whole_grid():
    """The grid's values by row, top row first; a few no-data cells among them."""
    values = [[(row * 31 + column * 7) % 97 - 20 for column in range(COLUMNS)] for row in range(ROWS)]
    values[1][2] = values[5][7] = -9999
    return values


def asc_text(values, top, left, rows, columns, nodata=-9999, cell=CELL, shift=0.0):
    """The ASCII grid of the block of `values` at row `top`, column `left`."""
    yll = YLL + (ROWS - top - rows) * CELL
    lines = [f"ncols {columns}", f"nrows {rows}", f"xllcorner {XLL + left * CELL + shift}",
             f"yllcorner {yll}", f"cellsize {cell}", f"NODATA_value {nodata}"]
    for row in values[top:top + rows]:
        lines.append(" ".join(str(v if v != -9999 else nodata) for v in row[left:left + columns]))
    return "\n".join(lines) + "\n"


def xyz_text(values, top, left, rows, columns):
    lines = []
    for row in range(top, top + rows):
        for column in range(left, left + columns):
            x = XLL + column * CELL + CELL / 2
            y = YLL + (ROWS - row) * CELL - CELL / 2
            lines.append(f"{x:g} {y:g} {values[row][column]}")
    return "\n".join(lines) + "\n"


# The tiles: rows 0-2, 3-6; columns 0-3, 4-7, 8 (uneven, as the edge tiles of real sets are).
BLOCKS = [(top, left, rows, columns) for top, rows in ((0, 3), (3, 4))
          for left, columns in ((0, 4), (4, 4), (8, 1))]


class Tiles(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.dir = self.scratch.name
        self.values = whole_grid()

    def tearDown(self):
        self.scratch.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        with open(self.path(name), "w", newline="\n") as file:
            file.write(text)
        return self.path(name)

    def tiles(self, blocks=BLOCKS, prj=PRJ, prefix="tile"):
        names = []
        for index, block in enumerate(blocks):
            names.append(self.write(f"{prefix}{index}.asc", asc_text(self.values, *block)))
            if prj:
                self.write(f"{prefix}{index}.prj", prj)
        return names

    def run_tavrix(self, *arguments):
        return subprocess.run([*TAVRIX, "-q", *arguments], capture_output=True)

    def outputs(self, base):
        found = {}
        for extension in (".bil", ".hdr", ".prj"):
            if os.path.exists(self.path(base + extension)):
                with open(self.path(base + extension), "rb") as file:
                    found[extension] = file.read()
        return found

    def expected(self, values=None, prj=PRJ):
        """The outputs of the whole grid converted alone."""
        grid = self.write("whole.asc", asc_text(values or self.values, 0, 0, ROWS, COLUMNS))
        if prj:
            self.write("whole.prj", prj)
        result = self.run_tavrix(grid, self.path("whole"))
        self.assertEqual(result.returncode, 0, result.stderr)
        return self.outputs("whole")

    def join(self, names, base="joined", *options):
        result = self.run_tavrix(*options, *names, self.path(base))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        return self.outputs(base)

    def assert_refused(self, names, *fragments, options=()):
        """The run fails with one error line holding `fragments`; older outputs stay as they were."""
        older = {".bil": b"older raster", ".hdr": b"older header"}
        for extension, content in older.items():
            with open(self.path("joined" + extension), "wb") as file:
                file.write(content)
        before = sorted(os.listdir(self.dir))
        result = self.run_tavrix(*options, *names, self.path("joined"))
        self.assertEqual(result.returncode, 1)
        error = result.stderr.decode()
        self.assertTrue(error.startswith("ERROR - ") and error.endswith("\r\n"), error)
        self.assertEqual(error.count("\n"), 1, error)
        for fragment in fragments:
            self.assertIn(fragment, error)
        self.assertEqual(self.outputs("joined"), older)
        self.assertEqual(sorted(os.listdir(self.dir)), before)
        return error

    def test_tiles_in_any_order_give_the_whole_grids_raster(self):
        expected = self.expected()
        names = self.tiles()
        for seed in range(3):
            random.Random(seed).shuffle(names)
            self.assertEqual(self.join(names), expected, names)

    def test_more_tiles_than_are_kept_open_join_as_well(self):
        # A tile's cells are kept in its own temporary while a few hundred are open, and
        # copied into one file beyond: 300 tiles take both ways.
        self.values = [[(row * 20 + column) % 500 - 100 for column in range(20)] for row in range(15)]
        global ROWS, COLUMNS
        saved = ROWS, COLUMNS
        ROWS, COLUMNS = 15, 20
        try:
            blocks = [(row, column, 1, 1) for row in range(15) for column in range(20)]
            names = self.tiles(blocks, prj=None)
            random.Random(3).shuffle(names)
            self.assertEqual(self.join(names), self.expected(prj=None))
        finally:
            ROWS, COLUMNS = saved

    def test_a_missing_tile_leaves_no_data_cells(self):
        top, left, rows, columns = BLOCKS[1]
        holed = [row[:] for row in self.values]
        for row in range(top, top + rows):
            for column in range(left, left + columns):
                holed[row][column] = -9999
        expected = self.expected(holed)
        names = self.tiles()
        self.assertEqual(self.join(names[:1] + names[2:]), expected)

    def test_an_agreeing_overlap_joins(self):
        names = self.tiles() + self.tiles([(2, 3, 3, 3)], prefix="over")
        self.assertEqual(self.join(names), self.expected())

    def test_no_data_in_one_tile_takes_the_others_value(self):
        values = self.values
        self.values = [row[:] for row in values]
        self.values[3][3] = -9999  # inside the overlap, no data in the overlapping tile only
        over = self.tiles([(2, 3, 3, 3)], prefix="over")
        self.values = values
        self.assertEqual(self.join(over + self.tiles()), self.expected())

    def test_a_disagreeing_overlap_is_refused_naming_both_tiles_and_the_cell(self):
        names = self.tiles()
        self.values[4][5] += 1
        over = self.tiles([(4, 5, 1, 1)], prefix="over")
        self.assertEqual(self.values[4][5], whole_grid()[4][5] + 1)
        error = self.assert_refused(names + over, "over0.asc", "tile4.asc", "row 5, column 6",
                                    "x 1055 y 2025", "--overlap")
        self.assertIn(str(self.values[4][5]), error)

    def test_overlap_first_or_last_chooses(self):
        names = self.tiles()
        self.values[4][5] += 1
        over = self.tiles([(4, 5, 1, 1)], prefix="over")
        first = self.join(names + over, "first", "--overlap", "first")
        last = self.join(names + over, "last", "--overlap=last")
        self.assertEqual(first, self.expected(whole_grid()))
        self.assertEqual(last, self.expected(self.values))

    def test_a_tile_off_the_lattice_is_refused_by_name(self):
        names = self.tiles()
        names[3] = self.write("odd.asc", asc_text(self.values, *BLOCKS[3], shift=2.5))
        self.assert_refused(names, "odd.asc", "lattice", "tile0.asc")

    def test_a_tile_of_another_cell_size_is_refused_by_name(self):
        names = self.tiles()
        names[2] = self.write("coarse.asc", asc_text(self.values, *BLOCKS[2], cell=20))
        self.assert_refused(names, "coarse.asc", "cell size")

    def test_a_tile_in_another_coordinate_system_is_refused_by_name(self):
        names = self.tiles()
        self.write("tile4.prj", OTHER_PRJ)
        self.assert_refused(names, "tile4.asc", "coordinate system")

    def test_one_coordinate_system_in_other_words_joins_where_proj_reads_it(self):
        if self.run_tavrix("--srs", "EPSG:4326", self.write("probe.csv", "1\n"),
                           self.path("probe")).returncode != 0:
            if os.environ.get("CI") == "true":
                self.fail("this build has no PROJ to compare coordinate systems with")
            self.skipTest("this build has no PROJ")
        names = self.tiles()
        self.write("tile3.prj", PRJ.replace("500000.0", "500000").replace("0.9996", "0.99960"))
        self.assertEqual(self.join(names), self.expected())

    def test_a_tile_without_a_prj_joins_those_with_one(self):
        names = self.tiles()
        os.remove(self.path("tile2.prj"))
        self.assertEqual(self.join(names), self.expected())

    def test_a_plain_grid_tile_is_refused_by_name(self):
        names = self.tiles()
        names.append(self.write("plain.csv", "1,2\n3,4\n"))
        self.assert_refused(names, "plain.csv", "plain grid")
        # Of several refused tiles, the first named is told, whichever thread meets it first.
        names.insert(1, self.write("first.csv", "1,2\n3,4\n"))
        for _ in range(3):
            self.assertIn("first.csv", self.assert_refused(names, "plain grid"))

    def test_a_zip_of_tiles_and_xyz_tiles_give_the_same_raster(self):
        expected = self.expected(prj=None)
        names = self.tiles(prj=None)
        with zipfile.ZipFile(self.path("tiles.zip"), "w", zipfile.ZIP_DEFLATED) as archive:
            for name in names:
                archive.write(name, os.path.basename(name))
            archive.writestr("readme.txt", "tiles of one grid\n")
        self.assertEqual(self.join([self.path("tiles.zip")], "zipped"), expected)
        xyz = [self.write(f"tile{index}.xyz", xyz_text(self.values, *block))
               for index, block in enumerate(BLOCKS)]
        self.assertEqual(self.join(xyz, "xyz"), expected)

    def test_a_decimal_in_one_tile_widens_the_raster_as_it_widens_the_grid(self):
        self.values[6][8] = "2.5"
        names = self.tiles()
        joined = self.join(names)
        self.assertIn(b"FLOAT", joined[".hdr"])
        self.assertEqual(joined, self.expected())

    def test_nodata_option_maps_each_tiles_own_no_data(self):
        names = self.tiles()
        names[0] = self.write("tile0.asc", asc_text(self.values, *BLOCKS[0], nodata=-32768))
        joined = self.join(names, "joined", "--nodata", "-500")
        values = [[-500 if v == -9999 else v for v in row] for row in self.values]
        grid = self.write("whole.asc", asc_text(values, 0, 0, ROWS, COLUMNS, nodata=-500))
        self.write("whole.prj", PRJ)
        self.assertEqual(self.run_tavrix(grid, self.path("whole")).returncode, 0)
        self.assertEqual(joined, self.outputs("whole"))

    def test_a_data_value_equal_to_the_rasters_no_data_is_refused(self):
        names = self.tiles()
        # The first tile's no-data value, -5, is the raster's; tile1 holds -5 as data.
        names[0] = self.write("tile0.asc", asc_text(self.values, *BLOCKS[0], nodata=-5))
        self.values[0][5] = -5
        names[1] = self.write("tile1.asc", asc_text(self.values, *BLOCKS[1]))
        self.assert_refused(names, "tile1.asc", "the value -5 at row 1, column 6 (x 1055 y 2065)",
                            "--nodata")

    def test_progress_counts_tiles_and_bytes(self):
        names = self.tiles()
        result = subprocess.run([*TAVRIX, "-p", *names, self.path("joined")], capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        size = sum(os.path.getsize(name) for name in names)
        self.assertIn(f"100 - done.\r\nTiles: {len(names)} joined, {size} bytes read\r\n".encode(),
                      result.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
