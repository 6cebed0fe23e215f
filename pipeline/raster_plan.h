// The raster a run writes, resolved once from the command line's settings and the input's own
// header (where the command line gives a value, it wins): after this, nothing in the run asks
// which of them gave a value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/conversion_error.h"
#include "core/settings.h"
#include "input/input_source.h"
#include "input/input_start.h"
#include "output/hdr_writer.h"
#include "output/output_paths.h"
#include "scan/cell_format.h"
#include "scan/kernel_table.h"

namespace tavrix {

struct RasterPlan {
  OutputPaths paths;
  std::string base;      // the output name less ".bil": the .prj and GDAL's side files use it
  std::string prj_path;  // base + ".prj"

  // Where the raster lies; with an extent (--ullr), only once the grid's size is known: see
  // describe_raster().
  Georeference georeference = default_georeference;
  std::optional<Extent> extent;
  std::optional<double> nodata = default_nodata;
  CellType cell_type = CellType::int16;
  ByteOrder byte_order = ByteOrder::msb;
  bool full_header = false;
  CellFormat cell_format;                          // how the scanner writes the cells
  ScanKernel scan_kernel = fastest_scan_kernel();  // how the scanner's fast path runs
  // The first value line holds a `;`, and no --separator was given: read as `;`-separated with
  // decimal commas, as the spreadsheets that write `;` write their values.
  bool semicolons_guessed = false;
  // The coordinate system written as <base>.prj: the command line's, else the .prj beside an
  // ASCII grid; none, no .prj.
  std::optional<std::string> prj_text;
  // The grid's size as its header states it, which the values must fill; none for a plain grid,
  // whose first row fixes the row length and whose lines count the rows.
  std::optional<std::int64_t> columns;
  std::optional<std::int64_t> rows;
};

// The outputs' names, from the output name alone; a fault where it names no file.
ConversionError plan_outputs(const RunSettings& settings, RasterPlan& plan);

// The rest of the plan, from the settings and the start of the input. Reads the .prj beside an
// ASCII grid. A fault names the input or the file it could not read.
ConversionError plan_raster(const RunSettings& settings, const InputSource& source,
                            const InputStart& start, RasterPlan& plan);

// Plans cells of another type (--type auto widening it), with that type's no-data value, the
// rest of the format as it was.
void plan_cell_type(const RunSettings& settings, const InputStart& start, RasterPlan& plan,
                    CellType type);

// The header's description of the planned raster, once the scan has counted its cells.
RasterDescription describe_raster(const RasterPlan& plan, std::int64_t columns, std::int64_t rows);

// An extent over the grid's cells must give them a finite size above 0; a fault names the input.
ConversionError check_extent_cells(const InputSource& source, const RasterPlan& plan,
                                   const RasterDescription& raster);

}  // namespace tavrix
