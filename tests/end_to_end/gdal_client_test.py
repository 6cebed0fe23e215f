#!/usr/bin/env python3
"""GDAL as a real client of tavrix's outputs.

    gdal_client_test.py TAVRIX_COMMAND...

GDAL must open every raster tavrix writes as Int16, with the grid's size, NoData -9999 and the
header's georeference, and read back exactly the values of the input grid; and a grid that
GDAL itself writes as an ASCII grid must come back through tavrix with the same values. With
the options, GDAL must read the georeference, no-data value and CRS they give, the full header
as the short one, int32 and float32 rasters with exactly the values of their grid, and an ASCII
grid GDAL writes (integer or float), once converted, with the same cells, geotransform, no-data
value and CRS as the source. The ASCII grids of tests/fixtures/ascii_grids, shaped as their
writers write them (wrapped rows, NaN and null no-data, keyword lines after the grid, decimal
commas), must read back with the same cells, geotransform, no-data value and CRS as GDAL's own
reading of each. A rerun that writes no .prj leaves none that would place the new raster
wrongly, nor the older raster's overviews or mask; -a_ullr gives the geotransform
gdal_translate's -a_ullr gives, and --nodata none a raster without a no-data value. An XYZ grid,
written by GDAL or by hand, by rows or by columns, must convert to the raster that GDAL's XYZ
driver reads from it.

Exits 77 (skipped) where GDAL's Python bindings are missing, except under CI=true, where a
missing client is a failure.
"""
import os
import random
import subprocess
import sys
import tempfile
import unittest

try:
    import numpy
    from osgeo import gdal, osr
except ImportError as missing:
    if os.environ.get("CI") == "true":
        sys.exit(f"GDAL's Python bindings are needed here: {missing}")
    print(f"skipped: {missing} (install gdal-bin and python3-gdal)")
    sys.exit(77)

gdal.UseExceptions()
TAVRIX = sys.argv[1:]

# The georeference every header states: the centre of the upper-left cell, and the cell size.
ULXMAP, ULYMAP = 138.538944444444, 35.515555555556
XDIM, YDIM = 0.000555237368, 0.000452927215


def convert(directory, text):
    """Writes `text` as a grid file, converts it, returns the raster path."""
    grid = os.path.join(directory, "grid.csv")
    with open(grid, "wb") as file:
        file.write(text.encode())
    result = subprocess.run([*TAVRIX, grid, os.path.join(directory, "out")],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise AssertionError(f"tavrix failed: {result.stderr.decode()}")
    return os.path.join(directory, "out.bil")


def grid_text(rows, separator=",", line_end="\n"):
    return "".join(separator.join(str(v) for v in row) + line_end for row in rows)


class GdalReadsTavrixRasters(unittest.TestCase):
    def check(self, rows, separator=",", line_end="\n"):
        with tempfile.TemporaryDirectory() as directory:
            raster = convert(directory, grid_text(rows, separator, line_end))
            dataset = gdal.Open(raster)
            self.assertEqual(dataset.GetDriver().ShortName, "EHdr")
            self.assertEqual((dataset.RasterXSize, dataset.RasterYSize), (len(rows[0]), len(rows)))
            self.assertEqual(dataset.RasterCount, 1)
            band = dataset.GetRasterBand(1)
            self.assertEqual(gdal.GetDataTypeName(band.DataType), "Int16")
            self.assertEqual(band.GetNoDataValue(), -9999)
            origin_x, size_x, skew_x, origin_y, skew_y, size_y = dataset.GetGeoTransform()
            # GDAL's origin is the upper-left corner: half a cell up and left of its centre.
            self.assertAlmostEqual(origin_x, ULXMAP - XDIM / 2, places=12)
            self.assertAlmostEqual(origin_y, ULYMAP + YDIM / 2, places=12)
            self.assertAlmostEqual(size_x, XDIM, places=15)
            self.assertAlmostEqual(size_y, -YDIM, places=15)
            self.assertEqual((skew_x, skew_y), (0, 0))
            self.assertEqual(band.ReadAsArray().tolist(), rows)
            dataset = None

    def test_full_range(self):
        values = list(range(-32768, 32768))
        self.check([values[i:i + 256] for i in range(0, len(values), 256)])

    def test_no_data_cells(self):
        self.check([[1, -9999, 3], [-9999, -9999, 6]])

    def test_one_by_one(self):
        self.check([[-7]])

    def test_one_row_of_thousands(self):
        generator = random.Random(1)
        self.check([[generator.randint(-32768, 32767) for _ in range(5000)]])

    def test_one_column_of_hundreds(self):
        generator = random.Random(2)
        self.check([[generator.randint(-500, 3999)] for _ in range(700)])

    def test_crlf_input(self):
        self.check([[1, 2, 3], [4, 5, 6], [-7, -8, -9]], line_end="\r\n")

    def test_tab_separated_input(self):
        self.check([[10, -20], [30, -40], [50, -60]], separator="\t")


class GdalAsciiGridThroughTavrix(unittest.TestCase):
    def test_values_survive_the_round_trip(self):
        generator = numpy.random.default_rng(3)
        values = generator.integers(-32768, 32768, size=(40, 60), dtype=numpy.int16)
        with tempfile.TemporaryDirectory() as directory:
            source = gdal.GetDriverByName("MEM").Create("", 60, 40, 1, gdal.GDT_Int16)
            source.SetGeoTransform((0, 1, 0, 40, 0, -1))
            source.GetRasterBand(1).WriteArray(values)
            ascii_path = os.path.join(directory, "grid.asc")
            written = gdal.Translate(ascii_path, source, format="AAIGrid")
            written = None  # closing flushes the file
            with open(ascii_path) as file:
                lines = file.read().splitlines()
            # Keep the value lines only: the header lines start with a keyword.
            body = "".join(line + "\n" for line in lines if not line[:1].isalpha())
            raster = convert(directory, body)
            dataset = gdal.Open(raster)  # held while its band is read
            read_back = dataset.GetRasterBand(1).ReadAsArray()
            self.assertTrue(numpy.array_equal(read_back, values))
            dataset = None


def run_tavrix(*args):
    result = subprocess.run([*TAVRIX, *args], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise AssertionError(f"tavrix {args} failed: {result.stderr.decode()}")


def spatial_reference(epsg):
    reference = osr.SpatialReference()
    reference.ImportFromEPSG(epsg)
    return reference


def same_crs(a, b):
    """The same coordinate system, whatever the axis order a reader takes for it."""
    return bool(a.IsSame(b, ["IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                             "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS"]))


class TavrixTestCase(unittest.TestCase):
    def setUp(self):
        self.directory_holder = tempfile.TemporaryDirectory()
        self.directory = self.directory_holder.name

    def tearDown(self):
        self.directory_holder.cleanup()

    def path(self, name):
        return os.path.join(self.directory, name)

    def read_raster(self, name):
        """Cells, geotransform, no-data value, data type and CRS of a raster GDAL opens."""
        dataset = gdal.Open(self.path(name))
        band = dataset.GetRasterBand(1)
        reading = {
            "cells": band.ReadAsArray(),
            "geotransform": dataset.GetGeoTransform(),
            "nodata": band.GetNoDataValue(),
            "type": gdal.GetDataTypeName(band.DataType),
            "crs": dataset.GetSpatialRef(),
            "driver": dataset.GetDriver().ShortName,
        }
        dataset = None
        return reading


class GeoreferenceOptions(TavrixTestCase):
    def test_options_place_the_grid(self):
        with open(self.path("grid.csv"), "w") as file:
            file.write("1,-2,3\n4,5,-32768\n")
        run_tavrix(self.path("grid.csv"), self.path("out"), "--ulxmap", "500005",
                   "--ulymap", "4000015", "--xdim", "10", "--ydim", "30", "--nodata", "5")
        raster = self.read_raster("out.bil")
        self.assertEqual(raster["driver"], "EHdr")
        self.assertEqual(raster["geotransform"], (500000, 10, 0, 4000030, 0, -30))
        self.assertEqual(raster["nodata"], 5)
        # A no-data value that is not negative must not make the cells unsigned.
        self.assertEqual(raster["type"], "Int16")
        self.assertEqual(raster["cells"].tolist(), [[1, -2, 3], [4, 5, -32768]])

    def test_srs_gives_the_crs(self):
        with open(self.path("grid.csv"), "w") as file:
            file.write("1\n")
        for definition, epsg in (("EPSG:32654", 32654), ("EPSG:6668", 6668),
                                 ("+proj=utm +zone=33 +datum=WGS84 +units=m", 32633)):
            with self.subTest(definition=definition):
                run_tavrix("--srs", definition, self.path("grid.csv"), self.path("out"))
                crs = self.read_raster("out.bil")["crs"]
                self.assertIsNotNone(crs)
                self.assertTrue(same_crs(crs, spatial_reference(epsg)), crs.ExportToWkt())

    def test_prj_in_forms_gdal_does_not_read_beside_a_raster_is_written_in_one_it_does(self):
        # GDAL reads a .prj beside a raster only as ESRI's WKT from its first byte: a second
        # form's WKT, or one after a blank line (as gdalsrsinfo prints it), would leave the
        # raster with no coordinate system.
        with open(self.path("grid.csv"), "w") as file:
            file.write("1\n")
        reference = spatial_reference(32654)
        esri = reference.Clone()
        esri.MorphToESRI()
        for name, text in (("wkt2.prj", reference.ExportToWkt(["FORMAT=WKT2_2019"])),
                           ("blank_first.prj", "\n  " + esri.ExportToWkt())):
            with self.subTest(prj=name):
                with open(self.path(name), "w") as file:
                    file.write(text)
                run_tavrix("--prj", self.path(name), self.path("grid.csv"), self.path("out"))
                crs = self.read_raster("out.bil")["crs"]
                self.assertIsNotNone(crs)
                self.assertTrue(same_crs(crs, reference), crs.ExportToWkt())

    def test_prj_gives_the_crs(self):
        with open(self.path("grid.csv"), "w") as file:
            file.write("1\n")
        reference = spatial_reference(2443)  # JGD2000 / Japan Plane Rectangular CS I
        reference.MorphToESRI()
        with open(self.path("plane.prj"), "w") as file:
            file.write(reference.ExportToWkt())
        run_tavrix("--prj", self.path("plane.prj"), self.path("grid.csv"), self.path("out"))
        with open(self.path("out.prj")) as file:
            self.assertEqual(file.read(), reference.ExportToWkt())
        from_prj = osr.SpatialReference()
        from_prj.SetFromUserInput(self.path("plane.prj"))
        crs = self.read_raster("out.bil")["crs"]
        self.assertTrue(same_crs(crs, from_prj), crs.ExportToWkt())

    def test_full_header_reads_as_the_short_one(self):
        generator = numpy.random.default_rng(5)
        values = generator.integers(-32768, 32768, size=(7, 9))
        with open(self.path("grid.csv"), "w") as file:
            file.write("".join(",".join(str(v) for v in row) + "\n" for row in values))
        run_tavrix(self.path("grid.csv"), self.path("short"), "--ulxmap", "3", "--nodata", "-1")
        run_tavrix(self.path("grid.csv"), self.path("full"), "--ulxmap", "3", "--nodata", "-1",
                   "--full-header")
        short, full = self.read_raster("short.bil"), self.read_raster("full.bil")
        for key in ("geotransform", "nodata", "type", "driver"):
            self.assertEqual(full[key], short[key], key)
        self.assertTrue(numpy.array_equal(full["cells"], values))
        self.assertTrue(numpy.array_equal(short["cells"], values))


class CellTypesGdalReads(TavrixTestCase):
    """int32, float32, float64, unsigned, little-endian and automatically typed rasters read back
    exactly, with the short header and the full one."""

    def convert_both_ways(self, text, *options):
        with open(self.path("grid.csv"), "w") as file:
            file.write(text)
        run_tavrix(self.path("grid.csv"), self.path("short"), *options)
        run_tavrix(self.path("grid.csv"), self.path("full"), *options, "--full-header")
        return self.read_raster("short.bil"), self.read_raster("full.bil")

    def test_int32(self):
        generator = numpy.random.default_rng(6)
        values = generator.integers(-2**31, 2**31, size=(30, 40), dtype=numpy.int64)
        values[0, :2] = [-2**31, 2**31 - 1]
        text = "".join(",".join(str(v) for v in row) + "\n" for row in values)
        for raster in self.convert_both_ways(text, "--type", "int32", "--nodata", "-2147483648"):
            self.assertEqual(raster["type"], "Int32")
            self.assertEqual(raster["nodata"], -2147483648)
            self.assertTrue(numpy.array_equal(raster["cells"], values))

    def test_unsigned(self):
        for name, dtype, gdal_type in (("uint8", numpy.uint8, "Byte"),
                                       ("uint16", numpy.uint16, "UInt16"),
                                       ("uint32", numpy.uint32, "UInt32")):
            with self.subTest(type=name):
                largest = int(numpy.iinfo(dtype).max)
                generator = numpy.random.default_rng(largest % 1000)
                values = generator.integers(0, largest + 1, size=(30, 40), dtype=numpy.int64)
                values[0, :2] = [0, largest]
                text = "".join(",".join(str(v) for v in row) + "\n" for row in values)
                # Without a no-data value the raster has none; with one, it is GDAL's.
                for options, nodata in (((), None), (("--nodata", str(largest)), largest)):
                    for raster in self.convert_both_ways(text, "--type", name, *options):
                        self.assertEqual(raster["type"], gdal_type)
                        self.assertEqual(raster["nodata"], nodata)
                        self.assertTrue(numpy.array_equal(raster["cells"], values))

    def test_little_endian_every_type(self):
        generator = numpy.random.default_rng(9)
        for name, dtype, gdal_type, nodata in (
                ("int16", numpy.int16, "Int16", -9999), ("int32", numpy.int32, "Int32", -9999),
                ("float32", numpy.float32, "Float32", -9999), ("uint8", numpy.uint8, "Byte", 255),
                ("uint16", numpy.uint16, "UInt16", 0), ("uint32", numpy.uint32, "UInt32", 7)):
            with self.subTest(type=name):
                if dtype == numpy.float32:
                    values = generator.uniform(-500, 4000, size=(30, 40)).astype(numpy.float32)
                    text = "".join(",".join(numpy.format_float_positional(v, unique=True)
                                            for v in row) + "\n" for row in values)
                else:
                    limits = numpy.iinfo(dtype)
                    values = generator.integers(int(limits.min), int(limits.max) + 1,
                                                size=(30, 40), dtype=numpy.int64)
                    values[0, :2] = [limits.min, limits.max]
                    text = "".join(",".join(str(v) for v in row) + "\n" for row in values)
                options = ("--type", name, "--byteorder", "lsb", "--nodata", str(nodata))
                for raster in self.convert_both_ways(text, *options):
                    self.assertEqual(raster["type"], gdal_type)
                    self.assertEqual(raster["nodata"], nodata)
                    self.assertTrue(numpy.array_equal(raster["cells"], values))

    def test_auto_type(self):
        generator = numpy.random.default_rng(10)
        integers = generator.integers(-32768, 32768, size=(30, 40), dtype=numpy.int64)
        wide = integers.copy()
        wide[29, 39] = -2**31
        decimals = integers.astype(numpy.float32) / numpy.float32(4)
        past_int32 = integers.copy().astype(numpy.float64)
        past_int32[29, 39] = 2**40 + 1  # rounded to float32, as GDAL reads such a grid
        for name, values, gdal_type in (("integers", integers, "Int16"), ("wide", wide, "Int32"),
                                        ("decimals", decimals, "Float32"),
                                        ("past int32", past_int32, "Float32")):
            with self.subTest(grid=name):
                text = "".join(",".join(numpy.format_float_positional(v, unique=True, trim="-")
                                        if values.dtype.kind == "f" else str(v) for v in row) +
                               "\n" for row in values)
                for raster in self.convert_both_ways(text, "--type", "auto"):
                    self.assertEqual(raster["type"], gdal_type)
                    self.assertEqual(raster["nodata"], -9999)
                    self.assertTrue(numpy.array_equal(raster["cells"],
                                                      values.astype(raster["cells"].dtype)))

    def test_float32(self):
        generator = numpy.random.default_rng(7)
        values = (generator.standard_normal(size=(30, 40)) *
                  10.0 ** generator.integers(-40, 38, size=(30, 40))).astype(numpy.float32)
        values[0, :4] = [numpy.finfo(numpy.float32).max, -numpy.finfo(numpy.float32).max,
                         numpy.finfo(numpy.float32).smallest_subnormal, 1234.56]
        # Each value in the fewest digits that read back as it, in fixed or exponent form.
        text = "".join(",".join(numpy.format_float_positional(v, unique=True) if i % 2 else
                                numpy.format_float_scientific(v, unique=True)
                                for i, v in enumerate(row)) + "\n" for row in values)
        for raster in self.convert_both_ways(text, "--type", "float32", "--nodata", "-3.4e38"):
            self.assertEqual(raster["type"], "Float32")
            # NODATA is the shortest decimal that reads back as the float32 cell value.
            self.assertEqual(numpy.float32(raster["nodata"]), numpy.float32(-3.4e38))
            self.assertTrue(numpy.array_equal(raster["cells"], values))

    def read_float64(self, name, byte_order):
        """The cells of an 8-byte float raster as GDAL reads them, and its .hdr's NODATA. GDAL's
        EHdr driver (3.6 at least) opens no raster of 64-bit cells ("does not support 64 NBITS
        value"); where it does, it must read the cells as Float64, else they are read through a
        raw VRT band of Float64 cells laid out as the .hdr says."""
        header = dict(line.split(None, 1) for line in open(self.path(name + ".hdr")).read()
                      .splitlines())
        self.assertEqual((header["NBITS"], header["PIXELTYPE"]), ("64", "FLOAT"))
        columns, rows = int(header["NCOLS"]), int(header["NROWS"])
        try:
            raster = self.read_raster(name + ".bil")
            self.assertEqual(raster["type"], "Float64")
            return raster["cells"], raster["nodata"]
        except RuntimeError as refusal:
            self.assertIn("does not support 64 NBITS", str(refusal))
        with open(self.path(name + ".vrt"), "w") as vrt:
            vrt.write(f"""<VRTDataset rasterXSize="{columns}" rasterYSize="{rows}">
  <VRTRasterBand dataType="Float64" band="1" subClass="VRTRawRasterBand">
    <SourceFilename relativeToVRT="1">{name}.bil</SourceFilename>
    <ImageOffset>0</ImageOffset><PixelOffset>8</PixelOffset>
    <LineOffset>{8 * columns}</LineOffset><ByteOrder>{byte_order}</ByteOrder>
  </VRTRasterBand>
</VRTDataset>""")
        nodata = float(header["NODATA"]) if "NODATA" in header else None
        return self.read_raster(name + ".vrt")["cells"], nodata

    def test_float64(self):
        generator = numpy.random.default_rng(11)
        values = (generator.standard_normal(size=(30, 40)) *
                  10.0 ** generator.integers(-300, 300, size=(30, 40)))
        info = numpy.finfo(numpy.float64)
        values[0, :6] = [info.max, -info.max, info.smallest_subnormal, 1234.56,
                         0.1 + 0.2, 2.0 ** 53 + 2]
        values[1, :2] = [numpy.nan, -9999.25]
        # Each value in the fewest digits that read back as it, or in the 17 of repr.
        text = "".join(",".join(repr(float(v)) if i % 3 == 0 else
                                numpy.format_float_positional(v, unique=True) if i % 3 == 1 else
                                numpy.format_float_scientific(v, unique=True)
                                for i, v in enumerate(row)) + "\n" for row in values)
        with open(self.path("grid.csv"), "w") as file:
            file.write(text)
        for options, byte_order, nodata in (
                (("--nodata", "-9999.25"), "MSB", -9999.25),
                (("--nodata", "-1.7976931348623157e308"), "MSB", -info.max),
                (("--byteorder", "lsb"), "LSB", -9999)):
            for name, header in (("short", ()), ("full", ("--full-header",))):
                with self.subTest(options=options, header=name):
                    run_tavrix(self.path("grid.csv"), self.path(name), "--type", "float64",
                               *options, *header)
                    cells, read_nodata = self.read_float64(name, byte_order)
                    self.assertEqual(read_nodata, nodata)
                    self.assertTrue(numpy.array_equal(cells, values, equal_nan=True))

    def test_float32_nodata_at_either_end_of_the_range(self):
        # The largest float32 in its shortest text, 3.4028235e38, is past it as a double.
        for sign in ("", "-"):
            with self.subTest(sign=sign):
                with open(self.path("grid.csv"), "w") as file:
                    file.write(f"1.5,{sign}3.4028234663852886e38,2\n")
                for name, options in (("short", ()), ("full", ("--full-header",))):
                    run_tavrix(self.path("grid.csv"), self.path(name), "--type", "float32",
                               "--nodata", f"{sign}3.4028235e38", *options)
                    dataset = gdal.Open(self.path(name + ".bil"))
                    mask = dataset.GetRasterBand(1).GetMaskBand().ReadAsArray()
                    dataset = None
                    self.assertEqual(mask.tolist(), [[255, 0, 255]])

    def test_float_ascii_grid_gdal_writes(self):
        generator = numpy.random.default_rng(8)
        values = (generator.uniform(-500, 4000, size=(20, 30))).astype(numpy.float32)
        values[2, 3] = -9999.5
        source = gdal.GetDriverByName("MEM").Create("", 30, 20, 1, gdal.GDT_Float32)
        source.SetGeoTransform((500000, 10, 0, 4000200, 0, -10))
        band = source.GetRasterBand(1)
        band.WriteArray(values)
        band.SetNoDataValue(-9999.5)
        written = gdal.Translate(self.path("dem.asc"), source, format="AAIGrid",
                                 creationOptions=["SIGNIFICANT_DIGITS=9"])
        written = None  # closing writes the file
        run_tavrix("--type", "float32", self.path("dem.asc"), self.path("out"))
        raster = self.read_raster("out.bil")
        self.assertEqual(raster["type"], "Float32")
        self.assertEqual(raster["nodata"], -9999.5)
        self.assertTrue(numpy.array_equal(raster["cells"], values))
        self.assertTrue(numpy.array_equal(self.read_raster("dem.asc")["cells"], values))
        self.assertEqual(raster["geotransform"], (500000, 10, 0, 4000200, 0, -10))


class AsciiGridsGdalWrites(TavrixTestCase):
    """Each grid GDAL writes as AAIGrid, with its .prj, converts to the same raster."""

    def write_ascii_grid(self, values, geotransform, nodata, epsg, creation_options=()):
        rows, columns = values.shape
        source = gdal.GetDriverByName("MEM").Create("", columns, rows, 1, gdal.GDT_Int16)
        source.SetGeoTransform(geotransform)
        source.SetSpatialRef(spatial_reference(epsg))
        band = source.GetRasterBand(1)
        band.WriteArray(values)
        if nodata is not None:
            band.SetNoDataValue(nodata)
        written = gdal.Translate(self.path("dem.asc"), source, format="AAIGrid",
                                 creationOptions=list(creation_options))
        written = None  # closing writes the file and its .prj
        return self.read_raster("dem.asc")

    def check(self, values, geotransform, nodata, epsg, edit_header=None):
        gdal.PushErrorHandler("CPLQuietErrorHandler")  # the warning for non-square cells
        source = self.write_ascii_grid(values, geotransform, nodata, epsg)
        gdal.PopErrorHandler()
        if edit_header:
            with open(self.path("dem.asc")) as file:
                text = file.read()
            with open(self.path("dem.asc"), "w") as file:
                file.write(edit_header(text))
        run_tavrix(self.path("dem.asc"), self.path("out"))
        raster = self.read_raster("out.bil")
        self.assertTrue(numpy.array_equal(raster["cells"], source["cells"]))
        for place, expected in zip(raster["geotransform"], source["geotransform"]):
            self.assertAlmostEqual(place, expected, delta=abs(expected) * 1e-12 + 1e-9)
        self.assertEqual(raster["nodata"], -9999 if nodata is None else nodata)
        self.assertTrue(same_crs(raster["crs"], source["crs"]), raster["crs"].ExportToWkt())

    def values(self, rows, columns, seed):
        generator = numpy.random.default_rng(seed)
        return generator.integers(-32768, 32768, size=(rows, columns), dtype=numpy.int16)

    def test_corner_with_nodata(self):
        values = self.values(30, 40, 1)
        values[3, 4] = -32768
        self.check(values, (500000, 10, 0, 4000300, 0, -10), -32768, 32654)

    def test_corner_without_nodata(self):
        self.check(self.values(5, 6, 2), (138.5, 0.25, 0, 36, 0, -0.25), None, 6668)

    def test_centre(self):
        values = self.values(4, 3, 3)

        def to_centre(text):
            lines = text.splitlines(keepends=True)
            for i, line in enumerate(lines):
                keyword, _, number = line.partition(" ")
                if keyword.lower() in ("xllcorner", "yllcorner"):
                    centre = float(number) + 0.5  # half of the 1-unit cell
                    lines[i] = keyword.lower().replace("corner", "center") + f" {centre!r}\n"
            return "".join(lines)

        self.check(values, (-100, 1, 0, 50, 0, -1), 7, 4326, edit_header=to_centre)

    def test_dx_and_dy(self):
        # Cells that are not square: GDAL writes dx and dy in place of cellsize.
        self.check(self.values(6, 5, 4), (300000, 30, 0, 5000120, 0, -20), -9999, 32633)


FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "ascii_grids")


def same_number(a, b):
    """Equal, NaN being equal to NaN."""
    return a == b or (a != a and b != b)


class AsciiGridsWritersWrite(TavrixTestCase):
    """ASCII grids as GDAL, ArcGIS and QGIS write them (tests/fixtures/ascii_grids) convert to
    rasters that GDAL reads with the same cells, geotransform, no-data value and CRS as its own
    reading of the grid."""

    def check(self, name, *options, expected_nodata="source"):
        source = gdal.Open(os.path.join(FIXTURES, name + ".asc"))
        band = source.GetRasterBand(1)
        cells = band.ReadAsArray().astype(numpy.float64)
        nodata = band.GetNoDataValue()
        geotransform = source.GetGeoTransform()
        crs = source.GetSpatialRef()
        source = None
        run_tavrix(*options, os.path.join(FIXTURES, name + ".asc"), self.path("out"))
        raster = self.read_raster("out.bil")
        self.assertTrue(numpy.array_equal(raster["cells"].astype(numpy.float64), cells,
                                          equal_nan=True), raster["cells"])
        for place, expected in zip(raster["geotransform"], geotransform):
            self.assertAlmostEqual(place, expected, delta=abs(expected) * 1e-12 + 1e-9)
        wanted = nodata if expected_nodata == "source" else expected_nodata
        self.assertTrue(same_number(raster["nodata"], wanted), (raster["nodata"], wanted))
        if crs is None:
            self.assertIsNone(raster["crs"])
        else:
            self.assertTrue(same_crs(raster["crs"], crs), raster["crs"].ExportToWkt())
        return raster

    def test_wrapped_at_ten_values_a_line(self):
        self.check("wrapped_at_ten_values")

    def test_one_value_a_line(self):
        # Without NODATA_value GDAL sees no no-data value; tavrix writes its default.
        self.check("one_value_a_line", expected_nodata=-9999)

    def test_nan_nodata_with_nan_cells(self):
        raster = self.check("nan_nodata", "--type", "float32")
        self.assertTrue(numpy.isnan(raster["nodata"]))
        with open(self.path("out.hdr"), "rb") as file:
            self.assertIn(b"NODATA nan\r\n", file.read())

    def test_integer_grid_with_nan_nodata_has_every_cell_as_data(self):
        # GDAL's reading says nan, which no integer cell can be: every cell is data.
        raster = self.check("integer_grid_nan_nodata", expected_nodata=None)
        self.assertEqual(raster["type"], "Int16")

    def test_null_cells(self):
        self.check("null_cells", "--type", "float32")

    def test_integer_nodata_with_a_zero_fraction(self):
        self.check("nodata_with_zero_fraction")

    def test_projection_and_notes_lines_after_the_grid(self):
        self.check("projection_and_notes_after_grid")

    def test_decimal_commas(self):
        self.check("decimal_comma", "--type", "float32")
        # An ASCII grid carries its type: float32 without --type too.
        self.check("decimal_comma")

    def test_decimal_commas_in_values_under_a_header_of_whole_numbers(self):
        # `1,5 2 3`: blanks separate the values, and each comma is a decimal mark.
        self.check("decimal_comma_values")

    def test_nan_nodata_as_gdal_writes_it(self):
        values = numpy.array([[1.25, numpy.nan, -3], [numpy.nan, 0.5, 7]], dtype=numpy.float32)
        source = gdal.GetDriverByName("MEM").Create("", 3, 2, 1, gdal.GDT_Float32)
        source.SetGeoTransform((500000, 10, 0, 4000020, 0, -10))
        source.GetRasterBand(1).WriteArray(values)
        source.GetRasterBand(1).SetNoDataValue(float("nan"))
        written = gdal.Translate(self.path("dem.asc"), source, format="AAIGrid")
        written = None  # closing writes the file
        with open(self.path("dem.asc")) as file:
            self.assertIn("nan", file.read().lower())
        run_tavrix("--type", "float32", self.path("dem.asc"), self.path("out"))
        raster = self.read_raster("out.bil")
        self.assertTrue(numpy.array_equal(raster["cells"], values, equal_nan=True))
        self.assertTrue(numpy.isnan(raster["nodata"]))
        self.assertEqual(raster["geotransform"], (500000, 10, 0, 4000020, 0, -10))

    def test_nodata_nan_option(self):
        with open(self.path("grid.csv"), "w") as file:
            file.write("1.5,nan\n-2,3\n")
        run_tavrix("--type", "float32", "--nodata", "nan", self.path("grid.csv"),
                   self.path("out"))
        raster = self.read_raster("out.bil")
        self.assertTrue(numpy.isnan(raster["nodata"]))
        self.assertTrue(numpy.array_equal(raster["cells"], [[1.5, numpy.nan], [-2, 3]],
                                          equal_nan=True))

    def test_global_grid_cell_size_rounded_in_its_text(self):
        # GDAL reads the cells of a grid of 10 arc minutes from -180 as 360 / 2160 degrees wide.
        with open(self.path("dem.asc"), "w") as file:
            file.write("ncols 2160\nnrows 2\nxllcorner -180\nyllcorner -60\n"
                       "cellsize 0.1666666667\n")
            file.write(("7 " * 2160 + "\n") * 2)
        source = gdal.Open(self.path("dem.asc"))
        geotransform = source.GetGeoTransform()
        source = None
        self.assertEqual(geotransform[1], 360 / 2160)
        run_tavrix(self.path("dem.asc"), self.path("out"))
        raster = self.read_raster("out.bil")
        self.assertEqual(raster["geotransform"][1], geotransform[1])
        self.assertEqual(raster["geotransform"][5], geotransform[5])
        for place, expected in zip(raster["geotransform"], geotransform):
            self.assertAlmostEqual(place, expected, delta=abs(expected) * 1e-14)

    def test_corner_with_centre_is_refused_as_gdal_reads_no_place_from_it(self):
        with open(self.path("dem.asc"), "w") as file:
            file.write("ncols 2\nnrows 1\nxllcorner 500000\nyllcenter 4000005\ncellsize 10\n1 2\n")
        source = gdal.Open(self.path("dem.asc"))
        self.assertEqual(source.GetGeoTransform(), (0, 10, 0, 0, 0, -10))
        source = None
        result = subprocess.run([*TAVRIX, self.path("dem.asc"), self.path("out")],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"xllcorner with yllcenter", result.stderr)
        self.assertFalse(os.path.exists(self.path("out.bil")))

    def test_count_with_an_exponent_is_refused_as_gdal_reads_its_digits_only(self):
        # R's cat() writes 1000000 as 1e+06; GDAL reads the count up to the exponent.
        with open(self.path("dem.asc"), "w") as file:
            file.write("ncols 1\nnrows 1e+01\nxllcorner 0\nyllcorner 0\ncellsize 1\n")
            file.write("".join(f"{value}\n" for value in range(10)))
        source = gdal.Open(self.path("dem.asc"))
        self.assertEqual((source.RasterXSize, source.RasterYSize), (1, 1))
        source = None
        result = subprocess.run([*TAVRIX, self.path("dem.asc"), self.path("out")],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"nrows '1e+01' has an exponent", result.stderr)
        self.assertFalse(os.path.exists(self.path("out.bil")))


class DatasetNeverLies(TavrixTestCase):
    """A rerun never leaves a .prj that places the new raster wrongly, nor the older raster's
    overviews or mask; gdal_translate's -a_ullr gives tavrix's --ullr the same geotransform;
    --nodata none gives no no-data value."""

    def write_grid(self, text="1,2,3\n4,5,6\n"):
        with open(self.path("grid.csv"), "w") as file:
            file.write(text)

    def test_stale_prj_of_an_ascii_grid_goes(self):
        source = gdal.GetDriverByName("MEM").Create("", 3, 2, 1, gdal.GDT_Int16)
        source.SetGeoTransform((500000, 30, 0, 3950120, 0, -30))
        source.SetSpatialRef(spatial_reference(32654))
        source.GetRasterBand(1).WriteArray(numpy.array([[1, 2, 3], [4, 5, 6]]))
        gdal.GetDriverByName("AAIGrid").CreateCopy(self.path("dem.asc"), source)
        source = None
        run_tavrix(self.path("dem.asc"), self.path("out"))
        self.assertTrue(same_crs(self.read_raster("out.bil")["crs"], spatial_reference(32654)))
        self.write_grid()
        run_tavrix("--ulxmap", "139.5", "--ulymap", "35.5", "--xdim", "1e-4", "--ydim", "1e-4",
                   self.path("grid.csv"), self.path("out"))
        raster = self.read_raster("out.bil")
        self.assertIsNone(raster["crs"])
        self.assertFalse(os.path.exists(self.path("out.prj")))

    def test_users_prj_beside_the_plain_commands_raster_stays(self):
        self.write_grid()
        run_tavrix(self.path("grid.csv"), self.path("out"))
        with open(self.path("out.prj"), "w") as file:
            file.write(spatial_reference(4326).ExportToWkt())
        run_tavrix(self.path("grid.csv"), self.path("out"))
        self.assertTrue(same_crs(self.read_raster("out.bil")["crs"], spatial_reference(4326)))

    def test_older_overviews_and_mask_go(self):
        self.write_grid()
        run_tavrix(self.path("grid.csv"), self.path("out"))
        dataset = gdal.Open(self.path("out.bil"), gdal.GA_Update)
        dataset.BuildOverviews("NEAREST", [2])
        dataset.CreateMaskBand(gdal.GMF_PER_DATASET)
        dataset = None
        self.assertTrue(os.path.exists(self.path("out.bil.ovr")))
        self.assertTrue(os.path.exists(self.path("out.bil.msk")))
        self.write_grid("".join(",".join(str(r * 8 + c + 1) for c in range(8)) + "\n"
                                for r in range(4)))
        run_tavrix(self.path("grid.csv"), self.path("out"))
        dataset = gdal.Open(self.path("out.bil"))
        band = dataset.GetRasterBand(1)
        # The older raster's overviews would stand for the new cells zoomed out, and its mask
        # would mark the new cells valid or not.
        self.assertEqual(band.GetOverviewCount(), 0)
        self.assertEqual(band.GetMaskFlags(), gdal.GMF_NODATA)
        self.assertEqual(band.ReadAsArray(buf_xsize=2, buf_ysize=1).tolist(), [[19, 23]])
        dataset = None

    def test_ullr_gives_gdal_translates_geotransform(self):
        rows, columns = 7, 9
        self.write_grid("".join(",".join(str(r * columns + c + 1) for c in range(columns)) +
                                "\n" for r in range(rows)))
        for corners in (("-180", "90", "180", "-90"), ("500000", "4000070", "500090", "4000000"),
                        ("138.5", "35.6", "138.6", "35.5")):
            with self.subTest(corners=corners):
                run_tavrix("-a_ullr", *corners, self.path("grid.csv"), self.path("out"))
                tavrix_transform = self.read_raster("out.bil")["geotransform"]
                gdal.Translate(self.path("gdal.tif"), self.path("out.bil"),
                               outputBounds=[float(v) for v in corners])
                dataset = gdal.Open(self.path("gdal.tif"))
                gdal_transform = dataset.GetGeoTransform()
                dataset = None
                for ours, theirs in zip(tavrix_transform, gdal_transform):
                    # The header holds a cell's centre; GDAL takes half a cell off again.
                    self.assertAlmostEqual(ours, theirs, delta=abs(theirs) * 1e-15 + 1e-15)

    def test_nodata_none_gives_no_nodata_value(self):
        self.write_grid("-9999,0,1\n2,3,4\n")
        run_tavrix("--nodata", "none", self.path("grid.csv"), self.path("out"))
        raster = self.read_raster("out.bil")
        self.assertIsNone(raster["nodata"])
        self.assertEqual(raster["type"], "Int16")
        self.assertEqual(raster["cells"].tolist(), [[-9999, 0, 1], [2, 3, 4]])


class XyzGrids(TavrixTestCase):
    """XYZ grids, written by GDAL and by hand, convert to the raster GDAL's XYZ driver reads:
    the same cells (ours north-up where a file runs south-up), geotransform and CRS, with
    -9999 where GDAL's driver gives its own no-data value for a missing cell."""

    def gdal_xyz(self, values, geotransform, data_type, creation_options=()):
        rows, columns = values.shape
        source = gdal.GetDriverByName("MEM").Create("", columns, rows, 1, data_type)
        source.SetGeoTransform(geotransform)
        source.GetRasterBand(1).WriteArray(values)
        written = gdal.Translate(self.path("dem.xyz"), source, format="XYZ",
                                 creationOptions=list(creation_options))
        written = None  # closing writes the file

    def write_text(self, text):
        with open(self.path("dem.xyz"), "w") as file:
            file.write(text)

    def gdal_reading(self):
        """GDAL's XYZ driver's raster, turned north-up."""
        reading = self.read_raster("dem.xyz")
        origin_x, size_x, skew_x, origin_y, skew_y, size_y = reading["geotransform"]
        if size_y > 0:
            rows = reading["cells"].shape[0]
            reading["cells"] = reading["cells"][::-1]
            reading["geotransform"] = (origin_x, size_x, skew_x, origin_y + rows * size_y,
                                       skew_y, -size_y)
        return reading

    def check(self, *options, epsg=None):
        if epsg is not None:
            with open(self.path("dem.prj"), "w") as file:
                file.write(spatial_reference(epsg).ExportToWkt(["FORMAT=WKT1_ESRI"]))
        source = self.gdal_reading()
        run_tavrix(*options, self.path("dem.xyz"), self.path("out"))
        raster = self.read_raster("out.bil")
        self.assertEqual(raster["cells"].shape, source["cells"].shape)
        missing = raster["cells"] == -9999
        self.assertTrue(numpy.array_equal(raster["cells"][~missing], source["cells"][~missing]))
        if missing.any():
            self.assertTrue((source["cells"][missing] == source["nodata"]).all())
        for place, expected in zip(raster["geotransform"], source["geotransform"]):
            self.assertAlmostEqual(place, expected, delta=abs(expected) * 1e-12 + 1e-9)
        self.assertEqual(raster["nodata"], -9999)
        if epsg is not None:
            self.assertTrue(same_crs(raster["crs"], spatial_reference(epsg)))
        return raster

    def int16_values(self, rows, columns, seed):
        generator = numpy.random.default_rng(seed)
        return generator.integers(-32768, 32768, size=(rows, columns), dtype=numpy.int16)

    def test_gdal_writes_north_up_with_spaces(self):
        self.gdal_xyz(self.int16_values(40, 30, 1), (500000, 30, 0, 4000000, 0, -30),
                      gdal.GDT_Int16)
        self.check(epsg=32654)

    def test_gdal_writes_commas_and_a_header_line(self):
        self.gdal_xyz(self.int16_values(7, 9, 2), (138.5, 0.25, 0, 35.5, 0, -0.125),
                      gdal.GDT_Int16, ["COLUMN_SEPARATOR=,", "ADD_HEADER_LINE=YES"])
        self.check(epsg=6668)

    def test_gdal_writes_float32_with_semicolons(self):
        values = numpy.random.default_rng(3).normal(500, 300, size=(12, 11)).astype(numpy.float32)
        self.gdal_xyz(values, (-10.5, 0.5, 0, 60, 0, -0.5), gdal.GDT_Float32,
                      ["COLUMN_SEPARATOR=;", "DECIMAL_PRECISION=9"])
        raster = self.check("--type", "float32")
        self.assertTrue(numpy.array_equal(raster["cells"], values))

    def test_south_up_by_hand(self):
        lines = [f"{x} {y} {x * 10 + y}" for y in range(5) for x in range(4)]
        self.write_text("\n".join(lines) + "\n")
        raster = self.check()
        self.assertEqual(raster["cells"][0].tolist(), [4, 14, 24, 34])

    def test_missing_cells_and_a_missing_row(self):
        for type_options, z in [((), "{}"), (("--type", "float32"), "{}.5")]:
            with self.subTest(type_options):
                lines = ["x y z"] + [f"{x} {y} {z.format(x + 100 * y)}"
                                     for y in (9, 8, 6, 5) for x in range(6) if (x, y) != (3, 8)]
                self.write_text("\n".join(lines) + "\n")
                raster = self.check(*type_options)
                self.assertEqual(raster["cells"].shape, (5, 6))
                self.assertTrue((raster["cells"][2] == -9999).all())
                self.assertEqual(raster["cells"][1][3], -9999)

    def test_decimal_commas_in_tab_separated_columns(self):
        # A sheet of decimal commas saved as text with tabs: GDAL reads the commas as decimal
        # marks, since they stand among columns apart by tabs.
        lines = ["x\ty\tz"] + [f"{x},5\t{y}\t{x * 10 + y},25"
                                for y in (3, 2, 1) for x in range(4)]
        self.write_text("\r\n".join(lines) + "\r\n")
        raster = self.check("--type", "float32")
        self.assertEqual(raster["cells"][0].tolist(), [3.25, 13.25, 23.25, 33.25])

    def test_columns_by_hand(self):
        # x fixed while y walks down each column (or up it), the columns from west to east.
        for name, ys in [("north first", (45.5, 45.25, 45, 44.75)),
                         ("south first", (44.75, 45, 45.25, 45.5))]:
            with self.subTest(name):
                lines = [f"{x} {y} {int(x * 100) + int(y * 4)}"
                         for x in (7.125, 7.25, 7.375, 7.5, 7.625) for y in ys]
                self.write_text("\n".join(lines) + "\n")
                raster = self.check()
                self.assertEqual(raster["cells"].shape, (4, 5))
                self.assertEqual(raster["cells"][0].tolist(), [894, 907, 919, 932, 944])

    def test_columns_with_commas_and_a_header_line(self):
        lines = ["X,Y,Z"] + [f"{500015 + 30 * x},{4199985 - 30 * y},{x * 7 - y * 3}.5"
                             for x in range(6) for y in range(9)]
        self.write_text("\n".join(lines) + "\n")
        self.check("--type", "float32")

    def test_arc_seconds_printed_with_six_decimals(self):
        # One arc minute of one arc-second cells: the steps printed are 0.000277 or 0.000278.
        lines = [f"{138 + x / 3600:.6f} {36 - y / 3600:.6f} {x + 100 * y}"
                 for y in range(3) for x in range(61)]
        self.write_text("\n".join(lines) + "\n")
        raster = self.check()
        self.assertEqual(raster["cells"].shape, (3, 61))



class SpreadsheetExports(TavrixTestCase):
    """Grids as spreadsheets export them read back through GDAL hold the cells numpy's
    genfromtxt reads from the same file, blank cells as no-data."""

    def same_as_genfromtxt(self, name, text, delimiter, *options, decimal_comma=False,
                           **genfromtxt_options):
        with open(self.path(name), "w", newline="") as grid:
            grid.write(text)
        run_tavrix("-q", "--type", "float32", "--empty-as-nodata", *options, self.path(name),
                   self.path("out"))
        raster = self.read_raster("out.bil")
        # genfromtxt reads no quotes and no decimal commas: the text it is given has neither.
        lines = [line.replace('"', "") for line in text.splitlines()]
        if decimal_comma:
            lines = [line.replace(",", ".") for line in lines]
        expected = numpy.genfromtxt(lines, delimiter=delimiter, dtype=numpy.float32,
                                    filling_values=-9999, **genfromtxt_options)
        self.assertEqual(raster["type"], "Float32")
        self.assertEqual(raster["nodata"], -9999)
        self.assertEqual(raster["cells"].shape, expected.shape)
        self.assertTrue(numpy.array_equal(raster["cells"], expected))

    def test_semicolons_and_decimal_commas(self):
        text = "12,5;;-3,25\r\n;4;1,125\r\n7,75;0,5;\r\n"
        self.same_as_genfromtxt("export.csv", text, ";", decimal_comma=True)

    def test_blank_cells_between_tabs(self):
        text = "1\t2\t3\t\t\n\t4\t5\t6\t\n\t\t7\t8\t9\n"
        self.same_as_genfromtxt("strip.tsv", text, "\t")

    def test_tab_separated_decimal_commas(self):
        text = "12,5\t\t14,0\n15,1\t16,7\t17,3\n"
        self.same_as_genfromtxt("field.tsv", text, "\t", "--decimal-comma", decimal_comma=True)

    def test_header_row_labels_na_and_quotes(self):
        text = ('"site";"h1";"h2";"h3"\r\n'
                '"A";"12,5";;NA\r\n'
                '"B";NA;4;"1,125"\r\n'
                '"C 2";7,75;"0,5";\r\n')
        self.same_as_genfromtxt("sites.csv", text, ";", "--skip-rows", "1", "--skip-columns",
                                "1", "--na", "NA", decimal_comma=True, skip_header=1,
                                usecols=(1, 2, 3), missing_values="NA")

    def test_r_write_csv(self):
        text = '"","a","b"\n"1",1.5,NA\n"2",NA,2.5\n"3",-0.25,1e3\n'
        self.same_as_genfromtxt("r.csv", text, ",", "--skip-rows", "1", "--skip-columns", "1",
                                "--na", "NA", skip_header=1, usecols=(1, 2),
                                missing_values="NA")


class FirstTryExports(TavrixTestCase):
    """Exports as pandas and R write them, run as the tool's refusal says, read back through
    GDAL with the cells numpy's genfromtxt reads from the same table; the first try is refused
    with nothing written."""

    CASES = (
        # name, text, the first try's refusal names, the options it names, usecols, skip_header
        ("pandas to_csv", ",a,b\n0,1.5,-2\n1,3,4.25\n", "--skip-rows 1 --skip-columns 1",
         ("--skip-rows", "1", "--skip-columns", "1"), (1, 2), 1),
        ("pandas to_csv without its index", "0,1,2\n5,-6,7.5\n8,9,10\n", "--skip-rows 1",
         ("--skip-rows", "1"), (0, 1, 2), 1),
        ("R write.csv", '"","x1","x2"\n"1",1.5,MV\n"2",MV,2.5\n',
         "--skip-rows 1 --skip-columns 1", ("--skip-rows", "1", "--skip-columns", "1"), (1, 2), 1),
        ("R write.table", '"x1" "x2"\n"1" 1.5 NA\n"2" NA 2.5\n', None,
         ("--skip-rows", "1", "--skip-columns", "1"), (1, 2), 1),
    )

    def test_exports(self):
        for name, text, named, options, usecols, skip_header in self.CASES:
            with self.subTest(name):
                grid = self.path("export.csv")
                with open(grid, "w", newline="") as file:
                    file.write(text)
                if named is not None:
                    result = subprocess.run([*TAVRIX, "-q", grid, self.path("first")],
                                            capture_output=True)
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(named.encode(), result.stderr)
                    self.assertFalse(os.path.exists(self.path("first.bil")))
                # The words for missing cells: the refusal of a word names --na with it.
                words = [word for word in ("NA", "MV") if word in text]
                na = [arg for word in words for arg in ("--na", word)]
                run_tavrix("-q", "--type", "float32", *na, *options, grid, self.path("out"))
                raster = self.read_raster("out.bil")
                lines = [line.replace('"', "") for line in text.splitlines()]
                delimiter = None if "write.table" in name else ","
                expected = numpy.genfromtxt(lines, delimiter=delimiter, dtype=numpy.float32,
                                            skip_header=skip_header, usecols=usecols,
                                            missing_values=words, filling_values=-9999)
                self.assertTrue(numpy.array_equal(raster["cells"], expected), raster["cells"])
                self.assertEqual(raster["nodata"], -9999)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
