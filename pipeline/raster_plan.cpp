#include "pipeline/raster_plan.h"

#include <cmath>

#include "platform/file_io.h"

namespace tavrix {
namespace {

// The .prj that an ASCII (or XYZ) grid's writer leaves beside it: dem.asc gives dem.prj, and with
// `extension` ".PRJ", as older writers name it, DEM.ASC gives DEM.PRJ.
std::string prj_beside(const std::string& input_path, const char* extension) {
#ifdef _WIN32
  const std::size_t name_start = input_path.find_last_of("/\\:") + 1;
#else
  const std::size_t name_start = input_path.rfind('/') + 1;
#endif
  const std::size_t dot = input_path.rfind('.');
  const std::size_t stem_end =
      dot != std::string::npos && dot > name_start ? dot : input_path.size();
  return input_path.substr(0, stem_end) + extension;
}

// Reads a whole small file; nullopt when it does not exist, and a fault when it cannot be read.
ConversionError read_if_present(const std::string& path, std::optional<std::string>& text) {
  if (!file_io::is_file(path)) return {};
  InputSource file;
  if (!file_io::open_input(path, file.handle)) return fault(ErrorCode::cannot_read_input, path);
  std::string bytes;
  unsigned char buffer[4096];
  std::int64_t count = 0;
  while ((count = read_input(file, buffer, sizeof buffer)) > 0) {
    bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
  }
  if (count < 0) return fault(ErrorCode::cannot_read_input, path);
  text = std::move(bytes);
  return {};
}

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

// The no-data value: the command line's, else the grid header's, else the default.
double raster_nodata(const RunSettings& settings, const InputStart& start) {
  if (settings.nodata) return *settings.nodata;
  if (start.grid_header && start.grid_header->nodata) return *start.grid_header->nodata;
  return default_nodata;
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
  plan.georeference = raster_georeference(settings, start);
  if (start.grid_header &&
      (!std::isfinite(plan.georeference.ulxmap) || !std::isfinite(plan.georeference.ulymap))) {
    return grid_fault(source.name, 0,
                      "the grid header and the cell size place the upper-left cell beyond any "
                      "finite coordinate");
  }
  const double nodata = raster_nodata(settings, start);
  plan.nodata = nodata;
  plan.cell_type = settings.cell_type;
  plan.full_header = settings.full_header;
  // Empty fields, with --empty-as-nodata, are cells of the raster's no-data value.
  plan.cell_format = cell_format_for(settings.cell_type, nodata, settings.empty_as_nodata);
  plan.cell_format.kernel = settings.kernel.value_or(fastest_scan_kernel());

  plan.prj_text = settings.prj_text;
  const bool georeferenced_input = start.grid_header || start.format == InputFormat::xyz;
  if (!plan.prj_text && georeferenced_input && !reads_standard_input(source)) {
    for (const char* extension : {".prj", ".PRJ"}) {
      if (plan.prj_text) break;
      ConversionError error = read_if_present(prj_beside(source.path, extension), plan.prj_text);
      if (error.code != ErrorCode::success) return error;
    }
  }
  if (start.grid_header) {
    plan.columns = start.grid_header->columns;
    plan.rows = start.grid_header->rows;
  }
  return {};
}

RasterDescription describe_raster(const RasterPlan& plan, std::int64_t columns, std::int64_t rows) {
  RasterDescription raster;
  raster.columns = columns;
  raster.rows = rows;
  raster.georeference = plan.georeference;
  raster.nodata = plan.nodata;
  raster.cell_type = plan.cell_type;
  raster.full_header = plan.full_header;
  return raster;
}

}  // namespace tavrix
