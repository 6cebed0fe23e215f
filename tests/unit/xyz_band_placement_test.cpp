// Points in any order placed a band of rows at a time: bands of any height give one raster,
// and a repeated cell is found in whichever band it falls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "output/console.h"
#include "pipeline/xyz/any_order.h"

namespace tavrix {
namespace {

namespace fs = std::filesystem;

class BandPlacement : public testing::Test {
 protected:
  void SetUp() override {
    std::string directory = (fs::path(testing::TempDir()) / "tavrix-bands-XXXXXX").string();
    ASSERT_NE(mkdtemp(directory.data()), nullptr);
    directory_ = directory;
  }
  void TearDown() override {
    std::error_code ignored;
    if (!directory_.empty()) fs::remove_all(directory_, ignored);
  }

  // The raster of `text` placed in bands of at most `band_bytes`; the fault, if any, in `error`.
  std::string convert(const std::string& text, std::size_t band_bytes, ConversionError& error) {
    const std::string input_path = (directory_ / "points.xyz").string();
    std::ofstream(input_path, std::ios::binary) << text;
    file_io::Handle input = file_io::no_handle;
    EXPECT_TRUE(file_io::open_input(input_path, input));
    const std::string raster_path = (directory_ / "out.bil").string();
    std::string temp_path;
    file_io::Handle raster = file_io::no_handle;
    EXPECT_TRUE(file_io::create_temporary_beside(raster_path, temp_path, raster));

    const Console console{stdout, stderr, false};
    Progress progress{.console = console, .mode = ConsoleMode::quiet};
    const std::string name = "points.xyz";
    const auto size = static_cast<std::int64_t>(text.size());
    const CellFormat format = cell_format_for(CellType::int16, -9999, false);
    XyzSyntax syntax;
    XyzLayout layout;
    XyzGrid grid;
    error = find_any_order_grid(input, size, syntax, RunSettings{}, CellType::int16, name, progress,
                                layout, grid);
    if (error.code == ErrorCode::success) {
      error = place_points_by_bands(tavrix::BandPlacement{.input = input,
                                                          .size = size,
                                                          .name = name,
                                                          .layout = layout,
                                                          .grid = grid,
                                                          .format = format,
                                                          .kernel = ScanKernel::portable,
                                                          .raster = raster,
                                                          .raster_path = raster_path,
                                                          .band_bytes = band_bytes},
                                    progress);
    }
    file_io::close_handle(input);
    file_io::close_handle(raster);
    std::ifstream written(temp_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(written), {});
  }

  fs::path directory_;
};

std::string int16_cells(std::initializer_list<int> values) {
  std::string cells;
  for (const int value : values) {
    cells += static_cast<char>((value >> 8) & 0xFF);
    cells += static_cast<char>(value & 0xFF);
  }
  return cells;
}

// A grid of 3 columns and 5 rows by columns, a cell missing: bands of one row (6 bytes), two,
// and all five rows hold the same cells.
TEST_F(BandPlacement, BandsOfAnyHeightGiveOneRaster) {
  const std::string text =
      "0 4 1\n0 3 4\n0 2 7\n0 1 10\n0 0 13\n"
      "1 4 2\n1 3 5\n1 1 11\n1 0 14\n"
      "2 4 3\n2 3 6\n2 2 9\n2 1 12\n2 0 15\n";
  const std::string expected = int16_cells({1, 2, 3, 4, 5, 6, 7, -9999, 9, 10, 11, 12, 13, 14, 15});
  for (const std::size_t band_bytes :
       {std::size_t{1}, std::size_t{6}, std::size_t{12}, xyz_band_bytes}) {
    SCOPED_TRACE(band_bytes);
    ConversionError error;
    EXPECT_EQ(convert(text, band_bytes, error), expected);
    EXPECT_EQ(error.code, ErrorCode::success) << error.detail;
  }
}

// The second point on a cell of the last band names the line of the first.
TEST_F(BandPlacement, RepeatedCellInALaterBandNamesTheEarlierLine) {
  ConversionError error;
  convert("0 2 1\n0 1 2\n0 0 3\n1 2 4\n1 0 5\n1 1 6\n1 0 7\n", 4, error);
  EXPECT_EQ(error.line, 7);
  EXPECT_EQ(error.detail, "a repeated cell: x '1' and y '0' fall on the cell of line 5");
}

}  // namespace
}  // namespace tavrix
