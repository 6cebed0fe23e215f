// The table of coordinate systems that the Windows build carries in place of PROJ, made here by
// scripts/generate_crs_table.py for a few entries, against PROJ's own answers for them.
#include "cli/crs_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "cli/coordinate_system.h"

namespace {

using namespace tavrix::cli;

// What the build with PROJ says of `definition`: its ESRI WKT, or why it has none.
std::string proj_answer(const std::string& definition) {
  std::string problem;
  const std::optional<std::string> wkt = esri_wkt_for(definition, problem);
  return wkt ? *wkt : "refused: " + problem;
}

std::string table_answer(const std::optional<CrsEntry>& entry) {
  if (!entry) return "refused: is not a coordinate system that PROJ knows";
  switch (entry->form) {
    case CrsForm::vertical:
      return "refused: is a vertical coordinate system; a raster needs a horizontal one";
    case CrsForm::no_esri_form:
      return "refused: has no form in ESRI's WKT";
    case CrsForm::esri_wkt:
      break;
  }
  return std::string(entry->esri_wkt);
}

TEST(CrsTable, AnswersAsProjByCodeAndName) {
#if !defined(TAVRIX_PROJ_LIBRARY) || !defined(TAVRIX_CRS_TABLE_SAMPLE)
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::string(ci) == "true") FAIL() << "CI builds with PROJ and python3";
  GTEST_SKIP() << "needs PROJ and python3 at build time";
#else
  std::ifstream file(TAVRIX_CRS_TABLE_SAMPLE, std::ios::binary);
  const std::string table{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(table.empty());
  // 5773 is vertical, 4978 geocentric (no ESRI form); 99999 is no EPSG code.
  for (const std::uint32_t code : {4326u, 32633u, 6668u, 5773u, 4978u, 99999u}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(table_answer(crs_by_code(table, code)), proj_answer("EPSG:" + std::to_string(code)));
  }
  // Names in any letter case, with blanks around them as PROJ takes them; an alias (WGS84);
  // and names that PROJ knows no exact match for.
  for (const char* name : {"WGS 84", "wgs 84", " NAD83 ", "\tNAD83", "NAD83\t", "WGS84",
                           "WGS 84 / UTM zone 33N", "WGS 8", "foo"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(table_answer(crs_by_name(table, name)), proj_answer(name));
  }
  // A table cut short answers nothing from beyond its end (AddressSanitizer tells the reads).
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{7}, std::size_t{15}, table.size() / 2, table.size() - 1}) {
    SCOPED_TRACE(size);
    const std::unique_ptr<char[]> bytes(new char[size]);
    std::copy_n(table.data(), size, bytes.get());
    const std::string_view cut(bytes.get(), size);
    for (const std::optional<CrsEntry> entry :
         {crs_by_code(cut, 4326), crs_by_code(cut, 99999), crs_by_name(cut, "wgs 84")}) {
      if (entry) {
        EXPECT_LE(entry->esri_wkt.data() + entry->esri_wkt.size(), cut.data() + size);
      }
    }
    if (size < 16) {
      EXPECT_FALSE(crs_by_code(cut, 4326));
    }
  }
#endif
}

}  // namespace
