// The conversion run, top to bottom: outputs named, input opened, temporaries created, the
// input's start read and the raster planned, cells converted, header written, all put in place
// together only when everything succeeded.
#include "pipeline/run.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "input/field_at_fault.h"
#include "input/input_source.h"
#include "input/input_start.h"
#include "input/separator_guess.h"
#include "output/cleanup_on_signal.h"
#include "output/hdr_writer.h"
#include "output/placement_lock.h"
#include "output/progress.h"
#include "output/side_files.h"
#include "output/temporary_outputs.h"
#include "pipeline/auto_type.h"
#include "pipeline/input_spool.h"
#include "pipeline/raster_plan.h"
#include "pipeline/read_loop.h"
#include "pipeline/xyz/conversion.h"
#include "platform/file_io.h"

namespace tavrix {
namespace {

// The outputs go in place under the placement lock. Waiting for it may take long (another run
// placing its outputs): a signal meanwhile ends the run with nothing placed. Placement itself,
// with the removal of the older side files, is not cut short by a signal.
ConversionError place_outputs(TemporaryOutput& raster, TemporaryOutput& header,
                              TemporaryOutput* prj, const std::string& base,
                              const Georeference& place) {
  const PlacementLock lock(raster.target_path);
  const cleanup_on_signal::Deferral deferral;
  NewDataset dataset;
  dataset.base = base;
  dataset.raster_path = raster.final_path;
  dataset.older_header_path = header.target_path;
  dataset.writes_prj = prj != nullptr;
  dataset.at_default_place =
      place.ulxmap == default_georeference.ulxmap && place.ulymap == default_georeference.ulymap &&
      place.xdim == default_georeference.xdim && place.ydim == default_georeference.ydim;
  TemporaryOutput* const outputs[] = {&raster, &header, prj};
  return put_in_place(outputs, stale_side_files(dataset));
}

// No output may replace the input, which is still to be read.
ConversionError check_outputs_spare_input(const InputSource& source, const RasterPlan& plan) {
  if (reads_standard_input(source)) return {};
  for (const std::string* path : {&plan.paths.raster, &plan.paths.header}) {
    if (file_io::same_file(source.path, *path)) return fault(ErrorCode::output_is_input, *path);
  }
  // A .prj from the command line would replace an input of that name, and the side files of
  // an older raster are removed once the new one is in place.
  for (const std::string& path : side_file_paths(plan.base, plan.paths.raster)) {
    if (file_io::same_file(source.path, path)) return fault(ErrorCode::output_is_input, path);
  }
  // So is the placement lock, as the run lets go of it.
  const std::string lock = placement_lock_path(file_io::replaced_path(plan.paths.raster));
  if (!lock.empty() && file_io::same_file(source.path, lock)) {
    return fault(ErrorCode::output_is_input, lock);
  }
  return {};
}

// The scanner's state where the values start: an ASCII grid's header fixes the row length
// before the first row, and lines count from the file's start.
ScanState scan_state_for_values(const RasterPlan& plan, const InputStart& start) {
  if (!start.grid_header) return scan_state_for(plan.cell_format, plan.scan_kernel);
  ScanState scan = scan_state_at_line_start(plan.cell_format, *plan.columns, plan.scan_kernel);
  scan.position.line = start.grid_header->lines + 1;
  return scan;
}

// Converts the values into `raster`. With --type auto, a value that the planned type cannot
// hold starts the conversion again from the input's first value, into a new temporary raster,
// with the wider type it needs.
ConversionError convert_values(const RunSettings& settings, InputSource& source,
                               const InputStart& start, RasterPlan& plan,
                               std::unique_ptr<TemporaryOutput>& raster, Progress& progress,
                               ScanState& scan) {
  for (;;) {
    scan = scan_state_for_values(plan, start);
    progress.input_done += static_cast<std::int64_t>(start.values_start);
    const ConversionError converted =
        start.format == InputFormat::xyz
            ? convert_xyz(settings, source, plan, *raster, progress, scan)
            : convert_cells(source, start.bytes.substr(start.values_start), *raster, progress,
                            scan);
    const std::optional<CellType> wider =
        settings.auto_type ? wider_auto_type(plan.cell_type, converted) : std::nullopt;
    if (!wider) return converted;
    plan_cell_type(settings, start, plan, *wider);
    raster = std::make_unique<TemporaryOutput>(plan.paths.raster);
    TAVRIX_RETURN_IF_FAILED(create_temporary(*raster));
    TAVRIX_RETURN_IF_FAILED(reopen_input_source(source, start.bytes.size()));
    restart_progress(progress);
  }
}

}  // namespace

ConversionError convert_to_temporary(const RunSettings& settings, Progress& progress,
                                     ConvertedGrid& grid) {
  RasterPlan plan;
  TAVRIX_RETURN_IF_FAILED(plan_outputs(settings, plan));
  // A stream is read again from a copy: an XYZ grid is read twice, and --type auto may start
  // again. So is standard input redirected from a file: it starts where its file stood, which
  // the shell may have moved, and it has no name to open it again by. The copies go after the
  // source that reads them is closed (Windows removes no open file).
  TemporaryOutput spool(plan.base + ".spool");
  TemporaryOutput archive_spool(plan.base + ".zip.spool");
  InputSource source;
  if (settings.standard_input_closed && settings.input_path == "-") {
    return file_fault(ErrorCode::cannot_open_input, "<stdin>", "standard input is closed");
  }
  const ConversionError opened = open_input_source(settings.input_path, source);
  // An output that is the input is said first, whatever the input's bytes show (a raster
  // given as the input looks like UTF-16 text).
  if (opened.code == ErrorCode::success || opened.code == ErrorCode::not_a_grid) {
    TAVRIX_RETURN_IF_FAILED(check_outputs_spare_input(source, plan));
  }
  TAVRIX_RETURN_IF_FAILED(opened);
  // A zip archive's directory is at its end: one from a stream is copied whole first.
  if (archive_on_stream(source)) {
    TAVRIX_RETURN_IF_FAILED(spool_archive(source, archive_spool));
  }
  // Compressed text in a file is decompressed again where --type auto starts again; an XYZ
  // grid's passes read it at places of their choosing, from a copy of the text.
  const bool decompressed_again = source.decoder != nullptr && !reads_standard_input(source);
  const bool stream = source.size < 0 || reads_standard_input(source);
  const bool spooled =
      stream && (reads_xyz(settings, source) || (settings.auto_type && !decompressed_again));
  if (spooled) TAVRIX_RETURN_IF_FAILED(spool_input(source, spool));

  grid.raster = std::make_unique<TemporaryOutput>(plan.paths.raster);
  std::unique_ptr<TemporaryOutput>& raster = grid.raster;
  TAVRIX_RETURN_IF_FAILED(create_temporary(*raster));

  progress.input_size = progress_size(source);
  start_progress(progress);
  InputStart start;
  TAVRIX_RETURN_IF_FAILED(fault_in_text(source, read_input_start(source, settings, start)));
  grid.format = start.format;
  // An ASCII grid or an XYZ grid carries its type, as GDAL's drivers read these formats: without
  // --type it is chosen as --type auto chooses it, which may start the conversion again.
  RunSettings typed = settings;
  typed.auto_type =
      settings.auto_type || (!settings.type_given && start.format != InputFormat::plain);
  if (typed.auto_type && stream && !spooled && !decompressed_again) {
    TAVRIX_RETURN_IF_FAILED(spool_input(source, spool, start.bytes, start.ended));
  }
  grid.auto_type = typed.auto_type;
  TAVRIX_RETURN_IF_FAILED(fault_in_text(source, plan_raster(typed, source, start, plan)));

  ScanState scan;
  const ConversionError converted =
      fault_in_text(source, convert_values(typed, source, start, plan, raster, progress, scan));
  if (converted.code != ErrorCode::success) {
    const ConversionError named = start.format == InputFormat::xyz
                                      ? converted
                                      : with_nodata_word_hint(source, start, scan, converted);
    return first_line_fault(source, start,
                            plan.semicolons_guessed ? semicolon_grid_fault(named) : named);
  }
  grid.description = describe_raster(plan, scan.columns, scan.rows);
  grid.prj_text = plan.prj_text;
  return check_extent_cells(source, plan, grid.description);
}

ConversionError place_with_side_files(const RunSettings& settings, TemporaryOutput& raster,
                                      const RasterDescription& description,
                                      const std::optional<std::string>& prj_text) {
  RasterPlan plan;
  TAVRIX_RETURN_IF_FAILED(plan_outputs(settings, plan));
  TemporaryOutput header(plan.paths.header);
  TAVRIX_RETURN_IF_FAILED(create_temporary(header));
  TAVRIX_RETURN_IF_FAILED(write_output(header, header_text(description)));
  const Georeference& place = description.georeference;
  if (!prj_text) return place_outputs(raster, header, nullptr, plan.base, place);
  TemporaryOutput prj(plan.prj_path);
  TAVRIX_RETURN_IF_FAILED(create_temporary(prj));
  TAVRIX_RETURN_IF_FAILED(write_output(prj, *prj_text));
  return place_outputs(raster, header, &prj, plan.base, place);
}

namespace {

// Converts as `settings` say; `cell_type` is the raster's, and `auto_type` says whether it was
// chosen from the values.
ConversionError run(const RunSettings& settings, Progress& progress, CellType& cell_type,
                    bool& auto_type) {
  ConvertedGrid grid;
  const ConversionError converted = convert_to_temporary(settings, progress, grid);
  auto_type = grid.auto_type;
  TAVRIX_RETURN_IF_FAILED(converted);
  cell_type = grid.description.cell_type;
  return place_with_side_files(settings, *grid.raster, grid.description, grid.prj_text);
}

}  // namespace

bool run_and_report(Progress& progress, const Console& console,
                    const std::function<ConversionError()>& conversion,
                    const std::function<void()>& after_success) {
  const auto fail_with = [&](const char* what) {
    end_progress(progress, false);
    for (const char* part : {"ERROR - ", what, "\r\n"}) std::fputs(part, console.err);
    std::fflush(console.err);
    return false;
  };
  ConversionError error;
  try {
    error = conversion();
  } catch (const std::bad_alloc&) {
    return fail_with("Not enough memory");
  } catch (const std::exception& exception) {
    return fail_with(exception.what());
  }
  end_progress(progress, error.code == ErrorCode::success);
  if (error.code == ErrorCode::success) {
    after_success();
    return true;
  }
  const std::string message = error_message(error);
  std::fwrite(message.data(), 1, message.size(), console.err);
  std::fflush(console.err);
  return false;
}

bool convert_grid(const RunSettings& settings, const Console& console) {
  Progress progress{console, settings.console_mode};
  CellType cell_type = settings.cell_type;  // the raster's: with --type auto, the one chosen
  bool auto_type = settings.auto_type;
  return run_and_report(
      progress, console, [&] { return run(settings, progress, cell_type, auto_type); },
      [&] {
        if (auto_type && settings.console_mode == ConsoleMode::percent) {
          std::fprintf(console.out, "Cell type: %s\r\n", traits_of(cell_type).name.data());
          std::fflush(console.out);
        }
      });
}

}  // namespace tavrix
