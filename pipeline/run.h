// The conversion run: one grid in, one raster with its header (and its .prj) out.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/conversion_error.h"
#include "core/settings.h"
#include "output/console.h"
#include "output/hdr_writer.h"
#include "output/progress.h"
#include "output/temporary_outputs.h"

namespace tavrix {

// Converts the grid at settings.input_path into the raster and header named by
// settings.output_name. All outputs are written under temporary names beside their final
// paths and put in place only when the whole input converted and every output was written and
// closed without error; on any failure the temporaries are removed and files already at the
// final paths stay as they were. Prints progress as settings.console_mode says; on failure,
// one error line; a failed allocation is "ERROR - Not enough memory", and any other exception
// is caught too and shown as its message. Returns true on success.
bool convert_grid(const RunSettings& settings, const Console& console);

// Runs `conversion` and reports its end on the console: the progress line closed, and on
// failure one "ERROR - " line. An exception (a failed allocation, above all) is caught here,
// in the run's caller, so that the run's temporaries are removed on its way out; its line is
// printed without allocating. `after_success` prints what follows a run that succeeded. True
// where the conversion succeeded.
bool run_and_report(Progress& progress, const Console& console,
                    const std::function<ConversionError()>& conversion,
                    const std::function<void()>& after_success);

// One input converted into a temporary raster beside settings.output_name, not yet in place.
struct ConvertedGrid {
  std::unique_ptr<TemporaryOutput> raster;
  RasterDescription description;
  std::optional<std::string> prj_text;  // the coordinate system that goes with it
  InputFormat format = InputFormat::plain;
  bool auto_type = false;  // its cell type was chosen from its values
};

// The conversion of convert_grid() up to the raster's temporary: nothing is placed, and the
// caller writes the header. A fault names the input or the output it could not write.
ConversionError convert_to_temporary(const RunSettings& settings, Progress& progress,
                                     ConvertedGrid& grid);

// Writes the header (and the .prj where `prj_text` gives one) of `raster` beside
// settings.output_name, and puts all of them in place together, as convert_grid() does.
ConversionError place_with_side_files(const RunSettings& settings, TemporaryOutput& raster,
                                      const RasterDescription& description,
                                      const std::optional<std::string>& prj_text);

}  // namespace tavrix
