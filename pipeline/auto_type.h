// --type auto: the conversion starts with the narrowest type that may hold the grid and starts
// again, from the input's first byte, with a wider one when a value needs it. An input that
// cannot be read twice (standard input) is first spooled to a temporary file.
#pragma once

#include <optional>
#include <string>

#include "core/conversion_error.h"
#include "output/temporary_outputs.h"
#include "platform/file_io.h"

namespace tavrix {

// The type to start again with after a conversion in `type` ended with `error`: for an integer
// out of range, int32 where it holds the value, else float32; for a decimal point or an
// exponent, float32. None for any other end, and once float32 was tried.
std::optional<CellType> wider_auto_type(CellType type, const ConversionError& error);

// Copies all of `input` (standard input) into `spool`, a temporary beside the outputs, and
// leaves `input` open on the spool's first byte instead. Faults name `input_path` for reading
// and the spool's final path for writing.
ConversionError spool_input(const std::string& input_path, file_io::Handle& input,
                            TemporaryOutput& spool);

// Opens `path` again as `input` and reads past its first `skip` bytes, which were read before.
ConversionError reopen_input(const std::string& path, const std::string& input_path,
                             std::size_t skip, file_io::Handle& input);

}  // namespace tavrix
