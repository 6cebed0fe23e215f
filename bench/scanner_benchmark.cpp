// The scanner alone over grids held in memory, in the pieces the conversion run reads:
// bytes and cells per second for the shapes of input that matter, with each scanner kernel
// that runs here (--benchmark_filter=/avx2 picks one).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "scan/scanner.h"

namespace {

struct GridShape {
  long long minimum;
  long long maximum;
  const char* separator;
  const char* line_end;
  int leading_zeros;
  tavrix::CellType type = tavrix::CellType::int16;
  int fraction_digits = 0;  // the values are divided by 10 to this power, written with a point
  int width = 0;            // each value's digits padded with zeros to this many
  // Else each value divided by 10^fraction_digits, printed with this format ("%.9g"),
  // rounded to the nearest float32 first where `float_first` says so.
  const char* printed = nullptr;
  bool float_first = false;
};

constexpr long long benchmark_rows = 1000;
constexpr long long benchmark_columns = 4000;
constexpr std::size_t piece_size = 256 * 1024;

std::string make_grid(const GridShape& shape) {
  std::uint64_t state = 12345;
  std::string grid;
  const auto span = static_cast<std::uint64_t>(shape.maximum - shape.minimum + 1);
  for (long long row = 0; row < benchmark_rows; ++row) {
    for (long long column = 0; column < benchmark_columns; ++column) {
      if (column > 0) grid += shape.separator;
      std::uint64_t x = (state += 0x9E3779B97F4A7C15ULL);
      x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
      x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
      x ^= x >> 31;
      const long long value = shape.minimum + static_cast<long long>(x % span);
      if (shape.printed != nullptr) {
        char text[64];
        const double shown = static_cast<double>(value) / std::pow(10.0, shape.fraction_digits);
        std::snprintf(text, sizeof text, shape.printed,
                      shape.float_first ? static_cast<double>(static_cast<float>(shown)) : shown);
        grid += text;
        continue;
      }
      if (value < 0) grid += '-';
      grid.append(static_cast<std::size_t>(shape.leading_zeros), '0');
      std::string digits = std::to_string(value < 0 ? -value : value);
      if (digits.size() < static_cast<std::size_t>(shape.width)) {
        digits = std::string(static_cast<std::size_t>(shape.width) - digits.size(), '0') + digits;
      }
      if (shape.fraction_digits > 0) {
        const auto point = static_cast<std::size_t>(shape.fraction_digits);
        // Built anew rather than by insert(), in which GCC 12 sees an impossible overflow.
        if (digits.size() <= point) digits = std::string(point + 1 - digits.size(), '0') + digits;
        const std::size_t whole = digits.size() - point;
        digits = digits.substr(0, whole) + '.' + digits.substr(whole);
      }
      grid += digits;
    }
    grid += shape.line_end;
  }
  return grid;
}

// Scans the whole grid on one thread, piece by piece, as the run does without its second
// thread; returns the cells written, or -1 if the scan did not end whole.
long long scan_grid(const std::string& grid, const tavrix::CellFormat& format,
                    tavrix::ScanKernel kernel, unsigned char* cells) {
  tavrix::ScanState state = tavrix::scan_state_for(format, kernel);
  long long count = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(grid.data());
  for (std::size_t at = 0; at < grid.size(); at += piece_size) {
    const std::size_t size = std::min(piece_size, grid.size() - at);
    count += static_cast<long long>(tavrix::scan_cells(state, bytes + at, size, cells));
  }
  count += static_cast<long long>(tavrix::finish_scan(state, cells));
  return state.error.code == tavrix::ErrorCode::success ? count : -1;
}

void scan(benchmark::State& state, GridShape shape, tavrix::ScanKernel kernel) {
  const std::string grid = make_grid(shape);
  tavrix::CellFormat format = tavrix::cell_format_for(shape.type, -9999, false);
  const auto cells =
      std::make_unique<unsigned char[]>(static_cast<std::size_t>(tavrix::cell_bytes(shape.type)) *
                                        (tavrix::max_cells_for(format, piece_size) + 2));
  // Check the result before timing anything.
  if (scan_grid(grid, format, kernel, cells.get()) != benchmark_rows * benchmark_columns) {
    state.SkipWithError("the scanner did not convert the benchmark grid whole");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(scan_grid(grid, format, kernel, cells.get()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * grid.size()));
  state.SetItemsProcessed(state.iterations() * benchmark_rows * benchmark_columns);
}

}  // namespace

// Every shape with every kernel that runs here, named <shape>/<kernel>.
int main(int argc, char** argv) {
  using tavrix::CellType;
  const std::pair<const char*, GridShape> shapes[] = {
      {"short_values_commas", {-500, 3999, ",", "\n", 0}},
      {"long_values_commas", {-32768, 32767, ",", "\n", 0}},
      {"short_values_crlf", {-500, 3999, ",", "\r\n", 0}},
      {"short_values_lone_cr", {-500, 3999, ",", "\r", 0}},
      {"short_values_tabs", {-500, 3999, "\t", "\n", 0}},
      {"single_digits_spaces", {0, 9, " ", "\n", 0}},
      // Zero-padded to a fixed width, as some exporters write: 000123.
      {"zero_padded_6_digits", {0, 3999, ",", "\n", 0, CellType::int16, 0, 6}},
      {"zero_padded_8_digits", {0, 3999, ",", "\n", 0, CellType::int16, 0, 8}},
      {"many_leading_zeros", {0, 999, ",", "\n", 6}},
      {"int32_short_values_commas", {-500, 3999, ",", "\n", 0, CellType::int32}},
      {"int32_long_values_commas", {-2000000000, 2000000000, ",", "\n", 0, CellType::int32}},
      // Values like 1234.56, as a DEM in metres with centimetres has them.
      {"float32_fixed_point_commas", {-50000, 399999, ",", "\n", 0, CellType::float32, 2}},
      // The same values as other tools print them: as numpy prints a float32 (the float
      // nearest the value, 1234.56006), as a double is printed, and in exponent form.
      {"float32_g9_commas", {-50000, 399999, ",", "\n", 0, CellType::float32, 2, 0, "%.9g", true}},
      {"float32_g17_commas", {-50000, 399999, ",", "\n", 0, CellType::float32, 2, 0, "%.17g"}},
      {"float32_e5_commas", {-50000, 399999, ",", "\n", 0, CellType::float32, 2, 0, "%.5e"}},
      {"float32_exponents_commas", {-50000, 399999, "e-2,", "e-2\n", 0, CellType::float32}},
  };
  for (const auto& [name, shape] : shapes) {
    for (const tavrix::ScanKernel kernel : tavrix::scan_kernels_here()) {
      const std::string full_name =
          std::string(name) + "/" + std::string(tavrix::scan_kernel_name(kernel));
      benchmark::RegisterBenchmark(full_name.c_str(), scan, shape, kernel)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
