// An input that must be read more than once (an XYZ grid's two passes, --type auto starting
// again) but cannot be (standard input, a pipe, compressed text that --format xyz reads at
// places of its choosing) is first copied whole to a temporary file beside the outputs,
// removed as every other temporary is. So is a zip archive from a stream, whose directory is
// at its end.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/conversion_error.h"
#include "input/input_source.h"
#include "output/temporary_outputs.h"

namespace tavrix {

// Copies `read_before` (text already read from the source, none by default) and then, unless
// `ended`, the rest of `source`'s text into `spool`, then leaves `source` reading the spool just
// past `read_before`, as a regular file that reopen_input_source() can open again. Faults name the
// input for reading and the spool's final path for writing.
ConversionError spool_input(InputSource& source, TemporaryOutput& spool,
                            std::string_view read_before = {}, bool ended = false);

// Copies a zip archive from a stream into `spool`, whole, and reads its grid member from there.
ConversionError spool_archive(InputSource& source, TemporaryOutput& spool);

// Reads the source again from its first byte (a file through the handle that read it,
// compressed text decompressed again, a spooled stream from its spool) and reads past its
// first `skip` bytes, which were read before.
ConversionError reopen_input_source(InputSource& source, std::size_t skip);

}  // namespace tavrix
