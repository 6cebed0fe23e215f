// Reading the input again from its start (--type auto starting over with a wider type).
#include "pipeline/input_spool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tavrix {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_rest(InputSource& source) {
  std::string text;
  unsigned char buffer[64];
  std::int64_t count = 0;
  while ((count = read_input(source, buffer, sizeof buffer)) > 0) {
    text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
  }
  EXPECT_EQ(count, 0);
  return text;
}

// A file read again is the file first read, even where its path names another one by now (an
// editor saving over it, a download rewriting it): a raster from the bytes of two files, or a
// fault in a file that has none, would be made otherwise.
TEST(InputSpool, AFileReadAgainIsTheFileFirstRead) {
  std::string directory = (fs::path(testing::TempDir()) / "tavrix-reread-XXXXXX").string();
  ASSERT_NE(mkdtemp(directory.data()), nullptr);
  const fs::path input = fs::path(directory) / "grid.csv";
  write_file(input, "1,2\n3,4\n");
  write_file(fs::path(directory) / "other.csv", "5,6,7,8,9\n");

  InputSource source;
  ASSERT_EQ(open_input_source(input.string(), source).code, ErrorCode::success);
  EXPECT_EQ(read_rest(source), "1,2\n3,4\n");
  fs::rename(fs::path(directory) / "other.csv", input);
  ASSERT_EQ(reopen_input_source(source, 4).code, ErrorCode::success);
  EXPECT_EQ(source.size, 8);
  EXPECT_EQ(read_rest(source), "3,4\n");

  // Removed meanwhile, it is still read.
  fs::remove(input);
  ASSERT_EQ(reopen_input_source(source, 0).code, ErrorCode::success);
  EXPECT_EQ(read_rest(source), "1,2\n3,4\n");
  fs::remove_all(directory);
}

}  // namespace
}  // namespace tavrix
