// Writes a grid of pseudo-random integers to standard output, the same for the same
// arguments on every machine.
//
//   generate_grid ROWS COLUMNS [--min N] [--max N] [--separator TEXT] [--crlf | --cr]
//                 [--seed N] [--aaigrid] [--decimals D] [--width W] [--shape g9|g17|e5]
//
// --crlf ends lines with CR LF, --cr with a lone CR. --width pads each integer's digits with
// leading zeros to W digits (after its sign), as some exporters write them: 000123.
// --decimals writes each value divided by 10^D with D digits after the point: --min -50000
// --max 399999 --decimals 2 gives values like 1234.56 in -500.00..3999.99.
// --shape writes each value (divided by 10^D) as other tools print floating-point numbers:
// g9 as numpy prints a float32 (the float nearest the value, "%.9g": 1234.56006), g17 as a
// double is printed ("%.17g": 1234.5599999999999), e5 in exponent form ("%.5e": 1.23456e+03).
// --aaigrid writes the header of an ASCII grid first (for readers that want one) and should
// be used with a space as separator.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::uint64_t next_random(std::uint64_t& state) {
  // splitmix64
  std::uint64_t x = (state += 0x9E3779B97F4A7C15ULL);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

int usage() {
  std::fputs(
      "usage: generate_grid ROWS COLUMNS [--min N] [--max N] [--separator TEXT] [--crlf | --cr] "
      "[--seed N] [--aaigrid] [--decimals D] [--width W] [--shape g9|g17|e5]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const long long rows = std::atoll(argv[1]);
  const long long columns = std::atoll(argv[2]);
  long long minimum = -500;
  long long maximum = 3999;
  std::string separator = ",";
  const char* line_end = "\n";
  std::uint64_t state = 1;
  bool aaigrid = false;
  int decimals = 0;
  int width = 0;
  std::string shape;
  for (int i = 3; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (std::strcmp(argv[i], "--min") == 0 && has_value) {
      minimum = std::atoll(argv[++i]);
    } else if (std::strcmp(argv[i], "--max") == 0 && has_value) {
      maximum = std::atoll(argv[++i]);
    } else if (std::strcmp(argv[i], "--separator") == 0 && has_value) {
      separator = argv[++i];
    } else if (std::strcmp(argv[i], "--seed") == 0 && has_value) {
      state = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--crlf") == 0) {
      line_end = "\r\n";
    } else if (std::strcmp(argv[i], "--cr") == 0) {
      line_end = "\r";
    } else if (std::strcmp(argv[i], "--width") == 0 && has_value) {
      width = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--decimals") == 0 && has_value) {
      decimals = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--shape") == 0 && has_value) {
      shape = argv[++i];
      if (shape != "g9" && shape != "g17" && shape != "e5") return usage();
    } else if (std::strcmp(argv[i], "--aaigrid") == 0) {
      aaigrid = true;
    } else {
      return usage();
    }
  }
  if (rows < 1 || columns < 1 || maximum < minimum || decimals < 0 || decimals > 18 || width < 0 ||
      width > 40) {
    return usage();
  }
  long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;

  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  if (aaigrid) {
    std::printf("ncols %lld%snrows %lld%sxllcorner 0%syllcorner 0%scellsize 1%s", columns, line_end,
                rows, line_end, line_end, line_end, line_end);
  }
  const auto span = static_cast<std::uint64_t>(maximum - minimum + 1);
  for (long long row = 0; row < rows; ++row) {
    for (long long column = 0; column < columns; ++column) {
      if (column > 0) std::fputs(separator.c_str(), stdout);
      const long long value = minimum + static_cast<long long>(next_random(state) % span);
      const double scaled = static_cast<double>(value) / static_cast<double>(scale);
      if (shape == "g9") {
        std::printf("%.9g", static_cast<double>(static_cast<float>(scaled)));
      } else if (shape == "g17") {
        std::printf("%.17g", scaled);
      } else if (shape == "e5") {
        std::printf("%.5e", scaled);
      } else if (decimals == 0) {
        std::printf("%s%0*lld", value < 0 ? "-" : "", width, value < 0 ? -value : value);
      } else {
        const long long magnitude = value < 0 ? -value : value;
        std::printf("%s%lld.%0*lld", value < 0 ? "-" : "", magnitude / scale, decimals,
                    magnitude % scale);
      }
    }
    std::fputs(line_end, stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
