// Writes an XYZ grid to standard output: one "x y z" line per cell centre, rows from north to
// south (or, with --south-up, from south to north), x increasing along each row, z
// pseudo-random, the same for the same arguments on every machine.
//
//   generate_xyz ROWS COLUMNS [--min N] [--max N] [--decimals D] [--separator TEXT]
//                [--south-up] [--seed N] [--order rows|columns]
//
// With --order, each cell's z is drawn from its place alone, so that the grid by rows and the
// grid by columns (x increasing, each column north to south) hold the same points.
//
// The cells are 30 map units wide, the upper-left one centred at (500015, 4199985), as in a
// UTM zone. --decimals writes each z divided by 10^D with D digits after the point.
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
      "usage: generate_xyz ROWS COLUMNS [--min N] [--max N] [--decimals D] [--separator TEXT] "
      "[--south-up] [--seed N] [--order rows|columns]\n",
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
  int decimals = 0;
  std::string separator = " ";
  bool south_up = false;
  std::uint64_t state = 1;
  std::string order;
  for (int i = 3; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (std::strcmp(argv[i], "--min") == 0 && has_value) {
      minimum = std::atoll(argv[++i]);
    } else if (std::strcmp(argv[i], "--max") == 0 && has_value) {
      maximum = std::atoll(argv[++i]);
    } else if (std::strcmp(argv[i], "--decimals") == 0 && has_value) {
      decimals = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--separator") == 0 && has_value) {
      separator = argv[++i];
    } else if (std::strcmp(argv[i], "--south-up") == 0) {
      south_up = true;
    } else if (std::strcmp(argv[i], "--order") == 0 && has_value) {
      order = argv[++i];
      if (order != "rows" && order != "columns") return usage();
    } else if (std::strcmp(argv[i], "--seed") == 0 && has_value) {
      state = std::strtoull(argv[++i], nullptr, 10);
    } else {
      return usage();
    }
  }
  if (rows < 1 || columns < 1 || maximum < minimum || decimals < 0 || decimals > 18) {
    return usage();
  }
  long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;

  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  const char* sep = separator.c_str();
  const auto span = static_cast<std::uint64_t>(maximum - minimum + 1);
  const auto write_cell = [&](long long row, long long column, std::uint64_t random) {
    const long long y = 4199985 - 30 * row;
    const long long x = 500015 + 30 * column;
    const long long value = minimum + static_cast<long long>(random % span);
    const long long magnitude = value < 0 ? -value : value;
    if (decimals == 0) {
      std::printf("%lld%s%lld%s%lld\n", x, sep, y, sep, value);
    } else {
      std::printf("%lld%s%lld%s%s%lld.%0*lld\n", x, sep, y, sep, value < 0 ? "-" : "",
                  magnitude / scale, decimals, magnitude % scale);
    }
  };
  const auto random_of_cell = [&](long long row, long long column) {
    std::uint64_t cell_state = state ^ static_cast<std::uint64_t>(row * columns + column);
    return next_random(cell_state);
  };
  if (order == "columns") {
    for (long long column = 0; column < columns; ++column) {
      for (long long i = 0; i < rows; ++i) {
        const long long row = south_up ? rows - 1 - i : i;
        write_cell(row, column, random_of_cell(row, column));
      }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  for (long long i = 0; i < rows; ++i) {
    const long long row = south_up ? rows - 1 - i : i;
    for (long long column = 0; column < columns; ++column) {
      write_cell(row, column, order.empty() ? next_random(state) : random_of_cell(row, column));
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
