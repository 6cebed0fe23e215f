#include "output/hdr_writer.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace tavrix {
namespace {

std::string fixed_decimal(double value) {
  char text[400];  // fixed notation of any finite double fits
  const std::to_chars_result result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, result.ec == std::errc() ? result.ptr : text);
}

std::string nodata_text(double nodata, CellType type) {
  if (std::isnan(nodata)) return "nan";  // GDAL reads it back as NaN
  char text[64];
  if (traits_of(type).bytes == 8) {
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, nodata);
    return std::string(text, result.ec == std::errc() ? result.ptr : text);
  }
  if (traits_of(type).is_float) {
    const float cell = static_cast<float>(nodata);
    std::to_chars_result result = std::to_chars(text, text + sizeof text, cell);
    // Readers take NODATA as a double, then as a float32 cell. Of all float32 values only two
    // pairs have a shortest text that does not read back through a double: the largest
    // (3.4028235e+38 lies past it, and GDAL, checking the double against the cell type's
    // range, then masks no cell) and 7.038531e-26 (its double rounds to the next float32).
    // Those are written as the text of their exact double, which any reader takes back.
    double as_double = 0;
    std::from_chars(text, result.ptr, as_double);
    if (std::fabs(as_double) > std::numeric_limits<float>::max() ||
        static_cast<float>(as_double) != cell) {
      result = std::to_chars(text, text + sizeof text, static_cast<double>(cell));
    }
    return std::string(text, result.ec == std::errc() ? result.ptr : text);
  }
  std::snprintf(text, sizeof text, "%" PRId64, static_cast<std::int64_t>(nodata));
  return text;
}

std::string line(const char* keyword, const std::string& value) {
  return std::string(keyword) + value + "\r\n";
}

}  // namespace

std::string header_text(const RasterDescription& raster) {
  // BYTEORDER M: cells are written most significant byte first; I (for Intel), least
  // significant first. The keyword's spacing and the blank after the letter are what readers
  // of these files have always been given.
  std::string text =
      raster.byte_order == ByteOrder::msb ? "BYTEORDER      M \r\n" : "BYTEORDER      I \r\n";
  if (raster.nodata) text += line("NODATA ", nodata_text(*raster.nodata, raster.cell_type));
  text += line("NCOLS ", std::to_string(raster.columns));
  text += line("NROWS ", std::to_string(raster.rows));
  text += line("ULXMAP ", fixed_decimal(raster.georeference.ulxmap));
  text += line("ULYMAP ", fixed_decimal(raster.georeference.ulymap));
  text += line("XDIM ", fixed_decimal(raster.georeference.xdim));
  text += line("YDIM ", fixed_decimal(raster.georeference.ydim));

  const CellTypeTraits& traits = traits_of(raster.cell_type);
  const int bytes = traits.bytes;
  // Without these lines readers guess the cell type: ESRI's default is 8-bit unsigned cells,
  // and GDAL takes 16-bit cells as unsigned unless the no-data value is negative.
  if (bytes >= 4 || !traits.is_signed || raster.full_header || !raster.nodata ||
      *raster.nodata >= 0) {
    text += line("NBITS ", std::to_string(8 * bytes));
    text += line("PIXELTYPE ", std::string(traits.pixel_type));
  }
  if (raster.full_header) {
    const std::string row_bytes = std::to_string(raster.columns * bytes);
    text += "NBANDS 1\r\nLAYOUT BIL\r\n";
    text += line("BANDROWBYTES ", row_bytes);
    text += line("TOTALROWBYTES ", row_bytes);
    text += "BANDGAPBYTES 0\r\n";
  }
  return text;
}

}  // namespace tavrix
