#include "pipeline/raster_plan.h"

#include <cmath>
#include <limits>

#include "core/value_text.h"
#include "input/prj_beside.h"
#include "input/separator_guess.h"
#include "platform/file_io.h"

namespace tavrix {
namespace {

// Where the raster lies: the command line's values win over the grid header's, which win over
// the defaults. A cell size from the command line keeps the grid's lower-left corner (or centre)
// where its header puts it.
Georeference raster_georeference(const RunSettings& settings, const InputStart& start) {
  Georeference place = default_georeference;
  if (start.grid_header) {
    const Georeference& grid = start.grid_header->georeference;
    place = grid_georeference(*start.grid_header, settings.xdim.value_or(grid.xdim),
                              settings.ydim.value_or(grid.ydim));
  }
  if (settings.ulxmap) place.ulxmap = *settings.ulxmap;
  if (settings.ulymap) place.ulymap = *settings.ulymap;
  if (settings.xdim) place.xdim = *settings.xdim;
  if (settings.ydim) place.ydim = *settings.ydim;
  return place;
}

// The no-data value: none with --nodata none, else the command line's, else the grid header's,
// else the default. None where an integer grid's header says nan: GDAL reads every cell of such a
// grid as data.
std::optional<double> raster_nodata(const RunSettings& settings, const InputStart& start,
                                    CellType type) {
  if (settings.no_nodata) return std::nullopt;
  if (settings.nodata) return *settings.nodata;
  if (start.grid_header) {
    const GridHeader& header = *start.grid_header;
    if (header.nodata) return *header.nodata;
    if (header.nodata_is_nan) {
      if (traits_of(type).is_float) return std::numeric_limits<double>::quiet_NaN();
      // Empty fields need a no-data value all the same.
      if (!settings.empty_as_nodata && settings.nodata_words.empty()) return std::nullopt;
    }
    // `null` fields as GDAL reads them: its no-data value for a float type is its lowest value.
    if (header.nodata_is_null && type == CellType::float32) {
      return -static_cast<double>(std::numeric_limits<float>::max());
    }
    if (header.nodata_is_null && type == CellType::float64) {
      return std::numeric_limits<double>::lowest();
    }
  }
  // -9999 is no value of an unsigned type: such a raster has none, and every cell is data.
  if (!traits_of(type).is_signed) return std::nullopt;
  return default_nodata;
}

// A line of names over a table, where a plain grid's first value line or its last skipped line
// is one, is refused with the options that read the table right: following the usual hint for
// a header row alone would make row numbers or coordinates cells.
ConversionError check_table_header(const RunSettings& settings, const InputSource& source,
                                   const InputStart& start) {
  const bool skipped = settings.skip_rows > 0;
  const std::int64_t line =
      skipped ? settings.skip_rows : guess_separators(start.bytes, 0, start.ended).line;
  if (line == 0) return {};
  const std::string where = std::to_string(line);
  const std::string_view header = line_of_start(start.bytes, line);
  // The line after it, where the start holds it whole.
  const SeparatorGuess next = guess_separators(start.bytes, line, start.ended);
  const bool labels_unnamed =
      next.line != 0 && next.line_ended && !settings.skip_columns_given &&
      names_all_but_row_labels(header, line_of_start(start.bytes, next.line));
  switch (table_header_of(header)) {
    case TableHeader::none:
      if (!labels_unnamed || (!skipped && settings.skip_rows_given)) return {};
      return grid_fault(source.name, line,
                        skipped ? "the skipped header row names one column fewer than the rows "
                                  "hold, whose first is a column of row labels; --skip-columns 1 "
                                  "skips them (--skip-columns 0 reads them as cells)"
                                : "a header row of column names over a column of row labels "
                                  "that it does not name; --skip-rows " +
                                      where + " --skip-columns 1 skips both");
    case TableHeader::xyz_columns:
      if (settings.input_format == InputFormat::plain) return {};
      return grid_fault(source.name, line,
                        "a header of x, y and z columns: the input is an XYZ table; --format "
                        "xyz reads it as one (--format plain as a grid of values)");
    case TableHeader::over_row_labels:
      if (settings.skip_columns_given) {
        if (skipped || settings.skip_rows_given) return {};
        return grid_fault(
            source.name, line,
            "a header row of column names over row labels; --skip-rows " + where + " skips it");
      }
      if (skipped) {
        return grid_fault(source.name, line,
                          "the skipped header row begins with an empty field, over a column of "
                          "row labels; --skip-columns 1 skips them (--skip-columns 0 reads "
                          "that column as cells)");
      }
      if (settings.skip_rows_given) return {};
      return grid_fault(source.name, line,
                        "a header row of column names over row labels (its first field is "
                        "empty); --skip-rows " +
                            where + " --skip-columns 1 skips both");
    case TableHeader::column_numbers:
      if (skipped || settings.skip_rows_given) return {};
      return grid_fault(source.name, line,
                        "the column numbers 0, 1, 2, ... over a table; --skip-rows " + where +
                            " skips them (--skip-rows 0 reads them as a row of values)");
  }
  return {};
}

}  // namespace

ConversionError plan_outputs(const RunSettings& settings, RasterPlan& plan) {
  if (!names_a_file(settings.output_name)) {
    return fault(ErrorCode::cannot_create_output, settings.output_name);
  }
  plan.paths = output_paths_for(settings.output_name);
  plan.base = plan.paths.header.substr(0, plan.paths.header.size() - 4);  // less ".hdr"
  plan.prj_path = plan.base + ".prj";
  return {};
}

ConversionError plan_raster(const RunSettings& settings, const InputSource& source,
                            const InputStart& start, RasterPlan& plan) {
  if (start.format == InputFormat::plain && !start.grid_header) {
    if (ConversionError error = check_table_header(settings, source, start);
        error.code != ErrorCode::success) {
      return error;
    }
  }
  plan.georeference = raster_georeference(settings, start);
  plan.extent = settings.extent;
  if (start.grid_header && !plan.extent &&
      (!std::isfinite(plan.georeference.ulxmap) || !std::isfinite(plan.georeference.ulymap))) {
    return grid_fault(source.name, 0,
                      "the grid header and the cell size place the upper-left cell beyond any "
                      "finite coordinate");
  }
  plan.nodata = raster_nodata(settings, start, start.cell_type);
  plan.cell_type = start.cell_type;
  plan.full_header = settings.full_header;
  // Empty fields, with --empty-as-nodata, and `null` fields under a header that says so, are
  // cells of the raster's no-data value.
  plan.byte_order = settings.byte_order;
  plan.cell_format =
      cell_format_for(plan.cell_type, plan.nodata.value_or(0),
                      settings.empty_as_nodata && plan.nodata.has_value(), settings.byte_order);
  plan.scan_kernel = settings.kernel.value_or(fastest_scan_kernel());
  plan.cell_format.decimal_comma = settings.decimal_comma;
  plan.cell_format.skip_rows = settings.skip_rows;
  if (!start.grid_header) plan.cell_format.skip_columns = settings.skip_columns;
  if (!settings.nodata_words.empty() && !plan.nodata) {
    return grid_fault(source.name, 0,
                      "its --na fields are no-data cells, and the run has no no-data value for "
                      "them");
  }
  for (const std::string& word : settings.nodata_words) {
    NodataWord& entry = plan.cell_format.nodata_words[plan.cell_format.nodata_word_count++];
    word.copy(entry.text.data(), entry.text.size());
    entry.length = static_cast<std::uint8_t>(word.size());
  }
  if (settings.separator == ' ') {
    plan.cell_format.separators = Separators::blanks;
  } else if (settings.separator) {
    plan.cell_format.separators = Separators::one_byte;
    plan.cell_format.separator_byte = *settings.separator;
  }
  if (!settings.separator && !start.grid_header) {
    const SeparatorGuess guess =
        guess_separators(start.bytes, settings.skip_rows, start.ended, settings.skip_columns);
    if (guess.semicolons) {
      plan.cell_format.separators = Separators::one_byte;
      plan.cell_format.separator_byte = ';';
      plan.cell_format.decimal_comma = true;
      plan.semicolons_guessed = true;
    } else if (guess.commas_may_be_decimal_marks && !settings.decimal_comma) {
      return grid_fault(source.name, guess.line,
                        "the commas may be decimal marks: each tab-separated field is digits, a "
                        "comma and digits; give --decimal-comma to read them so, or --separator "
                        "comma where the commas separate fields");
    } else if (guess.blanks_only) {
      // Blanks separate the first value line's fields: they end its row labels too.
      plan.cell_format.labels_end_at_blanks = plan.cell_format.skip_columns > 0;
    }
  }
  if (start.grid_header) {
    const GridHeader& grid = *start.grid_header;
    if (grid.rows > std::numeric_limits<std::int64_t>::max() / grid.columns) {
      return grid_fault(source.name, 0, "the grid header's nrows x ncols is too large");
    }
    // The values fill the header's rows in order, however its writer broke the lines.
    plan.cell_format.grid_columns = grid.columns;
    plan.cell_format.grid_cells = grid.rows * grid.columns;
    // An ASCII grid's writer separates values with blanks (or commas); a tab is a blank there.
    if (!settings.separator) plan.cell_format.separators = Separators::blanks_or_comma;
    if (grid.nodata_is_null && !plan.nodata) {
      // Without --nodata none, only an unsigned type leaves the run without a no-data value.
      return grid_fault(source.name, 0,
                        settings.no_nodata
                            ? "its null fields are no-data cells, and --nodata none gives no "
                              "no-data value for them"
                            : "its null fields are no-data cells, and " +
                                  cell_type_name(plan.cell_type) +
                                  " cells have no default no-data value; give one with --nodata");
    }
    plan.cell_format.null_is_nodata = grid.nodata_is_null;
    // Decimal commas in the header's numbers or, under a header of whole numbers, in values
    // that blanks separate (`1,5 2 3`), as GDAL reads them.
    plan.cell_format.decimal_comma =
        plan.cell_format.decimal_comma || grid.decimal_comma ||
        (!settings.separator &&
         ascii_grid_decimal_commas(std::string_view(start.bytes).substr(start.values_start),
                                   start.ended));
  }

  plan.prj_text = settings.prj_text;
  const bool georeferenced_input = start.grid_header || start.format == InputFormat::xyz;
  if (!plan.prj_text && georeferenced_input) {
    if (ConversionError error = read_prj_beside(source, plan.prj_text);
        error.code != ErrorCode::success) {
      return error;
    }
  }
  if (start.grid_header) {
    plan.columns = start.grid_header->columns;
    plan.rows = start.grid_header->rows;
  }
  return {};
}

void plan_cell_type(const RunSettings& settings, const InputStart& start, RasterPlan& plan,
                    CellType type) {
  // A header's nan or null gives each type its own no-data value.
  plan.nodata = raster_nodata(settings, start, type);
  const CellFormat& format = plan.cell_format;
  const CellFormat typed =
      cell_format_for(type, plan.nodata.value_or(0), format.empty_as_nodata, format.byte_order);
  plan.cell_type = type;
  plan.cell_format.type = type;
  plan.cell_format.nodata_cell = typed.nodata_cell;
}

RasterDescription describe_raster(const RasterPlan& plan, std::int64_t columns, std::int64_t rows) {
  RasterDescription raster;
  raster.columns = columns;
  raster.rows = rows;
  raster.georeference = plan.georeference;
  if (plan.extent) {
    // The outer corners of --ullr give the cell size.
    const Extent& extent = *plan.extent;
    Georeference& place = raster.georeference;
    place.xdim = (extent.lrx - extent.ulx) / static_cast<double>(columns);
    place.ydim = (extent.uly - extent.lry) / static_cast<double>(rows);
    place.ulxmap = extent.ulx + place.xdim / 2;
    place.ulymap = extent.uly - place.ydim / 2;
  }
  raster.nodata = plan.nodata;
  raster.cell_type = plan.cell_type;
  raster.byte_order = plan.byte_order;
  raster.full_header = plan.full_header;
  return raster;
}

ConversionError check_extent_cells(const InputSource& source, const RasterPlan& plan,
                                   const RasterDescription& raster) {
  const Georeference& place = raster.georeference;
  if (!plan.extent ||
      (std::isfinite(place.ulxmap) && std::isfinite(place.ulymap) && place.xdim > 0 &&
       place.ydim > 0 && std::isfinite(place.xdim) && std::isfinite(place.ydim))) {
    return {};
  }
  return grid_fault(source.name, 0,
                    "the extent of --ullr over " + std::to_string(raster.columns) + " by " +
                        std::to_string(raster.rows) + " cells gives no finite cell size above 0");
}

}  // namespace tavrix
