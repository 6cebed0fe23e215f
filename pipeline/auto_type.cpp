#include "pipeline/auto_type.h"

#include <memory>

namespace tavrix {

std::optional<CellType> wider_auto_type(CellType type, const ConversionError& error) {
  if (type == CellType::float32) return std::nullopt;
  if (error.code == ErrorCode::not_an_integer) return CellType::float32;
  if (error.code != ErrorCode::value_out_of_range) return std::nullopt;
  // Integers past int32 go to float32, rounded to its 24 significant bits.
  if (type == CellType::int16 && !error.more_digits &&
      holds_integer(traits_of(CellType::int32), error.negative, error.magnitude)) {
    return CellType::int32;
  }
  return CellType::float32;
}

ConversionError spool_input(const std::string& input_path, file_io::Handle& input,
                            TemporaryOutput& spool) {
  if (ConversionError error = create_temporary(spool); error.code != ErrorCode::success) {
    return error;
  }
  constexpr std::size_t buffer_size = 1024 * 1024;
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(buffer_size);
  for (;;) {
    const std::int64_t count = file_io::read_some(input, buffer.get(), buffer_size);
    if (count < 0) return fault(ErrorCode::cannot_read_input, input_path);
    if (count == 0) break;
    if (!file_io::write_all(spool.handle, buffer.get(), static_cast<std::size_t>(count))) {
      return fault(ErrorCode::cannot_write_output, spool.final_path);
    }
  }
  if (ConversionError error = name_temporary(spool); error.code != ErrorCode::success) {
    return error;
  }
  file_io::close_handle(input);
  input = file_io::no_handle;
  if (!file_io::open_input(spool.temp_path, input)) {
    return fault(ErrorCode::cannot_read_input, input_path);
  }
  return {};
}

ConversionError reopen_input(const std::string& path, const std::string& input_path,
                             std::size_t skip, file_io::Handle& input) {
  file_io::close_handle(input);
  input = file_io::no_handle;
  if (!file_io::open_input(path, input)) return fault(ErrorCode::cannot_open_input, input_path);
  unsigned char buffer[16 * 1024];
  while (skip > 0) {
    const std::int64_t count =
        file_io::read_some(input, buffer, skip < sizeof buffer ? skip : sizeof buffer);
    if (count <= 0) return fault(ErrorCode::cannot_read_input, input_path);
    skip -= static_cast<std::size_t>(count);
  }
  return {};
}

}  // namespace tavrix
