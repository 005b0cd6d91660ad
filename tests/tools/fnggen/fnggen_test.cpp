#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_feng_host.h"
#include "fnggen/fng_package.h"
#include "lib/cmn/feng/fengine.h"
#include "platform/files/bigfile.h"
#include "temp_home.h"
#include "tools/tool_runner.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<fs::path> Sources() {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(fs::path(GELVARO_DATA_DIR) / "fe" / "test.viv"))
    if (entry.path().string().ends_with(".fng.txt")) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FngGenTest, EverySourceRoundTripsThroughDumpByteForByte) {
  const std::vector<fs::path> sources = Sources();
  ASSERT_GE(sources.size(), 4u);
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.filename().string());
    std::vector<uint8_t> image, again;
    std::string error;
    ASSERT_TRUE(fnggen::FngCompile(ReadText(source), &image, &error)) << error;
    fnggen::FngPackage read;
    ASSERT_TRUE(fnggen::FngRead(image, &read, &error)) << error;
    ASSERT_TRUE(fnggen::FngCompile(fnggen::FngPrint(read), &again, &error)) << error;
    EXPECT_EQ(again, image);
  }
}

TEST(FngGenTest, DefaultPackagesLoadInTheEngine) {
  FakeFEngHost host;
  FEngine engine;
  engine.host = &host;
  for (const fs::path& source : Sources()) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(fnggen::FngCompile(ReadText(source), &image, &error)) << error;
    host.images[source.filename().string().substr(0, source.filename().string().size() - 4)] = image;
  }
  FEPackage* two = engine.OpenPackage("two.fng", 0, 1);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->objects.count, 2u);
  EXPECT_EQ(two->targetCount, 1u);
  EXPECT_EQ(two->buttonMap.count, 1u);
  FEPackage* instances = engine.OpenPackage("instance.fng", 1, 0);
  ASSERT_NE(instances, nullptr);
  EXPECT_EQ(engine.libraries.count, 1u);
  EXPECT_NE(engine.OpenPackage("empty.fng", 2, 0), nullptr);
  engine.Update(700);
  engine.Render();
  EXPECT_EQ(host.draws.size(), 2u);  // the empty package draws nothing
  EXPECT_EQ(host.Calls("OnGameMessage").size(), 1u) << "the title's event at 600";
}

TEST(FngGenTest, TextErrorsNameTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } rows[] = {
      {"object 1 Image\n", "no \"package\" line"},
      {"package \"a\"\nflags 1\n", "line 2: \"flags\" outside an object"},
      {"package \"a\"\nobject 1 Image\n  track Color\n", "line 3: \"track\" outside a script"},
      {"package \"a\"\nobject 1 Image\n  script \"Init\"\n  track Frame\n", "line 4: no property \"Frame\" for this kind"},
      {"package \"a\"\nobject 1 Image\n  script \"Init\"\n  track Color\n  key 0 1 2\n", "line 5: \"key\" needs 5 values"},
      {"package \"a\nx\n", "line 1: unterminated text"},
      {"package \"a\"\nobject x Image\n", "line 2: \"x\" is not a number"},
  };
  for (const auto& row : rows) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(fnggen::FngCompile(row.text, &image, &error)) << row.text;
    EXPECT_EQ(error, row.error);
  }
}

TEST(FngGenTest, ReadRefusesImagesItDidNotWrite) {
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(fnggen::FngCompile("package \"a.fng\"\nobject 1 Image\n", &image, &error));
  fnggen::FngPackage read;
  for (size_t cut = 0; cut < image.size(); ++cut) {
    std::vector<uint8_t> shorter(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(fnggen::FngRead(shorter, &read, &error)) << cut;
  }
  image[20] = 0xFF;  // word 20 of the header: kept, so still read
  EXPECT_TRUE(fnggen::FngRead(image, &read, &error));
  image[image.size() - 1] ^= 0xFF;
  EXPECT_FALSE(fnggen::FngRead(image, &read, &error));
}

}  // namespace

namespace {

TEST(FngGenTest, ToolWritesASourceAndDumpsAnArchiveMember) {
  TempHome home;
  const fs::path source = fs::path(GELVARO_DATA_DIR) / "fe" / "test.viv" / "two.fng.txt";
  const ToolRun written = runTool(GELVARO_FNGGEN, source.string() + " two.fng");
  ASSERT_EQ(written.exitCode, 0) << written.errors;
  const std::vector<uint8_t> image = readBytes("two.fng");
  std::vector<uint8_t> archive;
  ASSERT_TRUE(BIGF_build({}, {{"two.fng", image}}, &archive));
  writeBytes("test.viv", archive);
  const ToolRun dumped = runTool(GELVARO_FNGGEN, "--dump test.viv:two.fng");
  ASSERT_EQ(dumped.exitCode, 0) << dumped.errors;
  fnggen::FngPackage read;
  std::string error;
  ASSERT_TRUE(fnggen::FngRead(image, &read, &error)) << error;
  EXPECT_EQ(fileText("tool.out"), fnggen::FngPrint(read));
  EXPECT_NE(fileText("tool.out").find("object 2 String \"Start\""), std::string::npos);
  EXPECT_EQ(runTool(GELVARO_FNGGEN, "--dump test.viv:none.fng").exitCode, 1);
  EXPECT_EQ(runTool(GELVARO_FNGGEN, "--dump test.viv").exitCode, 1);
}

}  // namespace
