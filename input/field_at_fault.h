// The field at a scan's fault, read back from the input: a word such as NA, MV or #N/A where a
// value should be is named in the message, with the --na option that reads it as no-data.
#pragma once

#include "core/conversion_error.h"
#include "input/input_source.h"
#include "input/input_start.h"
#include "scan/scanner.h"

namespace tavrix {

// `error`, the fault that ended `scan` of a plain grid or an ASCII grid, with the --na option
// named where the field it begins is a word of at most 16 bytes that --na takes. The field is
// read from the start where it lies there, else from a regular file (or a stream's spool)
// through its handle; any other error is returned as it is.
ConversionError with_nodata_word_hint(InputSource& source, const InputStart& start,
                                      const ScanState& scan, ConversionError error);

}  // namespace tavrix
