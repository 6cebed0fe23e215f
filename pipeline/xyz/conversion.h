// An XYZ grid converted: its layout found in a first pass, then each cell written at its place
// in a second, in constant memory; points in any other order than rows are placed a band of
// rows at a time (see any_order.h). Standard input, and any other input that cannot be read
// twice, is first spooled to a temporary file beside the raster.
#pragma once

#include "core/settings.h"
#include "input/input_source.h"
#include "output/progress.h"
#include "output/temporary_outputs.h"
#include "pipeline/convert.h"
#include "pipeline/raster_plan.h"

namespace tavrix {

// Converts the XYZ input into `raster`, and places the raster: plan.georeference becomes the
// grid's, less what the command line gives; scan.columns and scan.rows its size. Faults of the
// input name its line and column.
ConversionError convert_xyz(const RunSettings& settings, InputSource& source, RasterPlan& plan,
                            TemporaryOutput& raster, Progress& progress, ScanState& scan);

}  // namespace tavrix
