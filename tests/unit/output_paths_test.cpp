/*
 * Checks how an output name becomes the raster's and the header's paths, and which names are
 * refused as naming no file. A last ".bil" in any letter case becomes a lowercase ".bil" and
 * ".hdr". Any other ending is kept, and both extensions are added after it.
 */
#include <gtest/gtest.h>

#include "pipeline/convert.h"

namespace tavrix {
namespace {

struct Naming {
  std::string output_name;
  std::string raster;
  std::string header;
};

TEST(OutputPaths, DerivedFromTheOutputName) {
  // Only the last ".bil" is taken off: "x.bil.bil" gives header "x.bil.hdr", and "dir.bil/x" keeps
  // its directory. An empty name still derives ".bil" and ".hdr", though names_a_file refuses it.
  const Naming cases[] = {
      {"out", "out.bil", "out.hdr"},
      {"out.bil", "out.bil", "out.hdr"},
      {"out.BIL", "out.bil", "out.hdr"},
      {"out.Bil", "out.bil", "out.hdr"},
      {"Out.Bil", "Out.bil", "Out.hdr"},
      {"out.txt", "out.txt.bil", "out.txt.hdr"},
      {"x.bil.bil", "x.bil.bil", "x.bil.hdr"},
      {"x.BILL", "x.BILL.bil", "x.BILL.hdr"},
      {"a.b/c", "a.b/c.bil", "a.b/c.hdr"},
      {"dir.bil/x", "dir.bil/x.bil", "dir.bil/x.hdr"},
      {"dir/x.bil", "dir/x.bil", "dir/x.hdr"},
      {".bil", ".bil", ".hdr"},
      {"", ".bil", ".hdr"},
      {"out.", "out..bil", "out..hdr"},
      {"out.bi", "out.bi.bil", "out.bi.hdr"},
      {".", "..bil", "..hdr"},
      {std::string(300, 'n') + ".bil", std::string(300, 'n') + ".bil",
       std::string(300, 'n') + ".hdr"},
  };
  for (const Naming& naming : cases) {
    SCOPED_TRACE("output name \"" + naming.output_name + "\"");
    const OutputPaths paths = output_paths_for(naming.output_name);
    EXPECT_EQ(paths.raster, naming.raster);
    EXPECT_EQ(paths.header, naming.header);
  }
}

TEST(OutputPaths, NamesThatNameNoFileAreRefused) {
  struct Case {
    std::string output_name;
    bool names_a_file;
  };
  // Refused here: a last path part that is empty, "." or "..", or that leaves only a dot or
  // nothing once ".bil" is taken off, as "..bil" does.
  const Case cases[] = {
      {"out", true},   {"out.bil", true},   {"d/out", true},   {"...", true},    {"..x", true},
      {".x", true},    {"d/.x.bil", true},  {"-", true},       {"", false},      {".bil", false},
      {".BIL", false}, {".", false},        {"..", false},     {"..bil", false}, {"d/", false},
      {"d/.", false},  {"d/..", false},     {"d/.bil", false}, {"/", false},     {"d/..bil", false},
      {"out/", false}, {"out.bil/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("output name \"" + c.output_name + "\"");
    EXPECT_EQ(names_a_file(c.output_name), c.names_a_file);
  }
}

}  // namespace
}  // namespace tavrix
