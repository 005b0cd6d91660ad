/*
 * Checks that screen package texts compile to binary images, that those images read back and print
 * as equivalent text, and that the engine can open them. Most tests run the compiler in process on
 * the default sources or on small inline texts, then compare images, error messages or the state
 * of an engine whose host serves packages from memory. The last two run the built tool itself and
 * read its exit codes and printed output. Error texts are compared in full in the tables of bad
 * sources, so rewording a message or shifting a line count breaks them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "fake_feng_host.h"
#include "fnggen/fng_package.h"
#include "lib/cmn/feng/fengine.h"
#include "platform/files/bigfile.h"
#include "sheet_fixture.h"
#include "temp_home.h"
#include "tools/tool_runner.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty text rather than an error, so the fault shows up
// later as a failed compile.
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
  // Directory order is unspecified; sorting gives the tests the same order on every machine.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FngGenTest, EverySourceRoundTripsThroughDumpByteForByte) {
  const std::vector<fs::path> sources = Sources();
  // Guards against a wrong or emptied folder, where the loop below would have nothing to check and
  // would pass.
  ASSERT_GE(sources.size(), 4u);
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.filename().string());
    std::vector<uint8_t> image, again;
    std::string error;
    ASSERT_TRUE(fnggen::FngCompile(ReadText(source), &image, &error)) << error;
    fnggen::FngPackage read;
    ASSERT_TRUE(fnggen::FngRead(image, &read, &error)) << error;
    // The printed text is compiled again and the images are compared, not the texts, since the
    // comments and spacing of a source need not survive the trip through the image.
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
    // The host is keyed by the name the engine asks for, which is the file name without its last
    // four characters: "two.fng.txt" is stored as "two.fng". All packages are in place before the
    // first one is opened, so one can refer to another.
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
  // A single step to 700 passes the event at 600, which must be reported exactly once.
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
  // Each text has one fault, and the whole message is compared, so the line number is checked
  // along with the wording. A text without a package line has no line to blame, and its message
  // carries none.
  for (const auto& row : rows) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(fnggen::FngCompile(row.text, &image, &error)) << row.text;
    EXPECT_EQ(error, row.error);
  }
}

// Values the package reader would refuse, or that would not fit their field
// of the image, are refused at their line.
TEST(FngGenTest, OutOfRangeValuesAreRefusedAtTheirLine) {
  const std::string head = "package \"a\"\nresource \"r.fsh\"\n";  // lines 1-2
  // Sizes behind the limits: a block of 84 bytes is 21 words, numbered 0 to 20, so a track at word
  // 21 is the first one outside, and 22 props of 4 bytes make 88. Likewise 68 bytes are 17 words,
  // so a track at word 17 is just past the end. The head takes two lines, which makes the first
  // appended line number 3.
  const struct {
    std::string text;
    const char* error;
  } rows[] = {
      {"package \"a\"\nversion 0x1FFFF\n", "line 2: the format version is 0x20000 or more"},
      {head + "kind 5 67\n", "line 3: a kind's property block is 68 to 4096 bytes"},
      {head + "kind 5 4097\n", "line 3: a kind's property block is 68 to 4096 bytes"},
      {head + "object 1 Group\nkind 5 80\n", "line 4: kind 5 is listed after an object of it"},
      {head + "object 1 Image\n  resource 1\n", "line 4: resource 1 is not one of the 1 resources above"},
      {head + "object 1 Image\n  resource 65536\n", "line 4: resource 65536 is not one of the 1 resources above"},
      {head + "object 1 Image\n  parent 1\n", "line 4: parent 1 is no group above"},
      {head + "object 1 Image\nobject 2 Image\n  parent 1\n", "line 5: parent 1 is no group above"},
      {head + "object 1 Image\n  props" + std::string(22, ' ') + "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n",
       "line 4: the props pass the property block of 84 bytes"},
      {head + "object 1 String\n  capacity 32769\n", "line 4: a text's capacity is at most 32768"},
      {head + "object 1 Image\n  flags 0x100000\n",
       "line 4: an instance needs its \"instance\" line and library above"},
      {head + "object 1 Image\n  script \"Init\"\n    track Color interp 256\n",
       "line 5: a track's interp is 0 to 255"},
      {head + "object 1 Image\n  script \"Init\"\n    track Color mode -1\n", "line 5: a track's mode is 0 to 255"},
      {head + "object 1 Image\n  script \"Init\"\n    track Color length 0x800000\n",
       "line 5: a track's length is 24 bits"},
      {head + "object 1 Image\n  script \"Init\"\n    track offset 21 type 1\n",
       "line 5: a track at word 21 passes the property block of 84 bytes"},
      {head + "object 1 Image\n  script \"Init\"\n    track offset 256 type 1\n",
       "line 5: a track at word 256 passes the property block of 84 bytes"},
      {head + "object 1 Image\n  script \"Init\"\n    track offset 0 type 256\n", "line 5: unknown track type"},
      {head + "kind 9 68\nobject 1 9\n  script \"Init\"\n    track UpperLeft\n",
       "line 6: a track at word 17 passes the property block of 68 bytes"},
      {head + "buttons 2\n", "line 3: more buttons than the objects can hold"},
  };
  for (const auto& row : rows) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(fnggen::FngCompile(row.text, &image, &error)) << row.text;
    EXPECT_EQ(error, row.error) << row.text;
  }
}

// Every number of the default sources replaced, one at a time, by values at
// and past the bounds of its field: a source fnggen compiles loads in the
// engine, and one it refuses is refused at a line. (An instance's object
// lies in another package, which fnggen does not see: those stay as given.)
TEST(FngGenTest, MutatedSourcesFnggenCompilesLoadInTheEngine) {
  std::map<std::string, std::string> sources;
  // The unchanged images of all packages are kept, because a changed package may still need the
  // others as its libraries when it is opened.
  std::map<std::string, std::vector<uint8_t>> images;
  for (const fs::path& source : Sources()) {
    const std::string name = source.filename().string().substr(0, source.filename().string().size() - 4);
    sources[name] = ReadText(source);
    std::string error;
    ASSERT_TRUE(fnggen::FngCompile(sources[name], &images[name], &error)) << error;
  }
  // Kept as text because they are pasted into the source. They sit around the limits of byte,
  // 16-bit, 24-bit and 32-bit fields, with the block size of 4096 and a capacity one above 32768
  // among them.
  const char* const values[] = {"-1", "0", "255", "256", "4096", "32769", "65535", "65536", "0x1000000", "0xFFFFFFFF"};
  int mutated = 0, loaded = 0;
  for (const auto& [name, text] : sources) {
    std::istringstream lines(text);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    for (size_t at = 0; at < all.size(); ++at) {
      std::istringstream words(all[at]);
      std::vector<std::string> tokens;
      for (std::string word; words >> word;) tokens.push_back(word);
      // Blank lines and comments hold no value to change, and an instance line refers to another
      // package that the compiler cannot check.
      if (tokens.empty() || tokens[0][0] == '#' || tokens[0] == "instance") continue;
      for (size_t t = 1; t < tokens.size(); ++t) {
        const char first = tokens[t][0];
        // A leading digit or minus marks a number, hexadecimal ones included. Keywords and quoted
        // names fail this test and stay as they are.
        if (!(first == '-' || (first >= '0' && first <= '9'))) continue;
        for (const char* value : values) {
          // A fresh copy for each value, so exactly one number differs from the default source at
          // a time.
          std::vector<std::string> changed = tokens;
          changed[t] = value;
          std::string line;
          // The words are joined by single spaces, so the changed line loses its indentation; the
          // other lines are put back as they were read, which keeps the line numbers in errors
          // true.
          for (const std::string& token : changed) line += (line.empty() ? "" : " ") + token;
          std::string source;
          for (size_t n = 0; n < all.size(); ++n) source += (n == at ? line : all[n]) + "\n";
          ++mutated;
          std::vector<uint8_t> image;
          std::string error;
          if (!fnggen::FngCompile(source, &image, &error)) {
            // A result of 0 means the message starts with "line ", so even a refusal has to point
            // at a place in the source.
            EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
            continue;
          }
          // Host and engine are new for each case, so a package opened earlier cannot affect this
          // one. The host gets all the unchanged images first, then the changed one replaces its
          // own.
          FakeFEngHost host;
          FEngine engine;
          engine.host = &host;
          host.images = images;
          host.images[name] = image;
          const bool opened = engine.OpenPackage(name.c_str(), 0, 1) != nullptr;
          EXPECT_TRUE(opened) << name << " line " << at + 1 << ": " << line;
          loaded += opened;
        }
      }
    }
  }
  // Ten values are tried for each number, so 160 cases mean at least 16 numbers were found. These
  // two bounds keep the test from passing when the filters skip everything or the compiler refuses
  // every case.
  EXPECT_GE(mutated, 160);
  EXPECT_GT(loaded, 0);
}

TEST(FngGenTest, ReadRefusesImagesItDidNotWrite) {
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(fnggen::FngCompile("package \"a.fng\"\nobject 1 Image\n", &image, &error));
  fnggen::FngPackage read;
  // Tries every proper prefix, from the empty image to one byte short of the whole, so no
  // truncation may be accepted.
  for (size_t cut = 0; cut < image.size(); ++cut) {
    std::vector<uint8_t> shorter(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(fnggen::FngRead(shorter, &read, &error)) << cut;
  }
  image[20] = 0xFF;  // word 20 of the header: kept, so still read
  EXPECT_TRUE(fnggen::FngRead(image, &read, &error));
  // Flipping all the bits guarantees that the last byte differs from what was written, whatever
  // its value was.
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
  // The image the tool just wrote is packed into an archive, so the dump below has to find it by
  // the "archive:member" form of its argument.
  ASSERT_TRUE(BIGF_build({}, {{"two.fng", image}}, &archive));
  writeBytes("test.viv", archive);
  const ToolRun dumped = runTool(GELVARO_FNGGEN, "--dump test.viv:two.fng");
  ASSERT_EQ(dumped.exitCode, 0) << dumped.errors;
  fnggen::FngPackage read;
  std::string error;
  ASSERT_TRUE(fnggen::FngRead(image, &read, &error)) << error;
  // The tool's printed text must equal what the library prints for the same image. The search
  // after it makes sure that this text holds a real object and is not empty on both sides.
  EXPECT_EQ(fileText("tool.out"), fnggen::FngPrint(read));
  EXPECT_NE(fileText("tool.out").find("object 2 String \"Start\""), std::string::npos);
  // A member that is not in the archive and an argument that names no member both end with exit
  // code 1.
  EXPECT_EQ(runTool(GELVARO_FNGGEN, "--dump test.viv:none.fng").exitCode, 1);
  EXPECT_EQ(runTool(GELVARO_FNGGEN, "--dump test.viv").exitCode, 1);
}

TEST(FngGenTest, OpenResolvesEveryRequestThroughTheHostAndTheArtGroups) {
  TempHome home;
  const fs::path game = home.root / "game";
  fs::create_directories(game / "fe");
  // A sheet with one 8 x 4 picture; these are the measurements the report prints for the texture
  // it finds.
  const std::vector<uint32_t> shape = sheet_fixture::Build(
      {{"titl", sheet_fixture::RawImage(SHAPE_565, 8, 4, {0x1F, 0x00}), true, "", false, {}}});
  const auto* shapeBytes = reinterpret_cast<const uint8_t*>(shape.data());
  std::vector<uint8_t> art;
  // The shape is held in 32-bit words while an archive member is bytes, hence the size times 4.
  // "title" is put second so that the expected "member 1" shows a real search, counted from 0, and
  // not just the first entry.
  ASSERT_TRUE(BIGF_build({}, {{"other", std::vector<uint8_t>(shapeBytes, shapeBytes + shape.size() * 4)},
                              {"title", std::vector<uint8_t>(shapeBytes, shapeBytes + shape.size() * 4)}},
                         &art));
  writeBytes((game / "fe" / "OV_Art.viv").string(), art);
  fnggen::FngPackage screen;
  screen.name = "screen.fng";
  // Each request takes a different way through the report: a texture that is found by its name
  // without folder and extension, a texture that is absent, a font that is absent, and a kind that
  // is neither.
  screen.requests = {{"art\\title.fsh", 0, 1, 0, 0, 0}, {"absent.fsh", 0, 1, 0, 0, 0}, {"Body18", 0, 2, 0, 0, 0},
                     {"player.o", 0, 3, 0, 0, 0}};
  std::vector<uint8_t> packages;
  ASSERT_TRUE(BIGF_build({}, {{"screen.fng", fnggen::FngWrite(screen)}}, &packages));
  writeBytes((game / "fe" / "pk.viv").string(), packages);

  const ToolRun opened = runTool(GELVARO_FNGGEN, "--open " + game.string() + " fe/pk.viv:screen.fng");
  // Only the first of the four requests is resolved, yet the run succeeds: an unresolved request
  // is reported and does not stop the package from opening.
  ASSERT_EQ(opened.exitCode, 0) << opened.errors;
  EXPECT_EQ(fileText("tool.out"),
            "request 0 \"art\\title.fsh\" kind 1: group 4 member 1 (\"title\", 8 x 4)\n"
            "request 1 \"absent.fsh\" kind 1: no texture \"absent\" in groups 2, 4, 3\n"
            "request 2 \"Body18\" kind 2: no font \"Body18\" in the set\n"
            "request 3 \"player.o\" kind 3: not a texture or a font, left alone\n"
            "opened \"screen.fng\": 0 objects, 1 packages recorded\n");
  EXPECT_EQ(runTool(GELVARO_FNGGEN, "--open " + game.string() + " fe/pk.viv:none.fng").exitCode, 1);
  EXPECT_EQ(fileText("tool.out"), "\"none.fng\" not found in fe/pk.viv\n");
  // Leaving out the member name gives exit code 2 here, distinct from the 1 for a member that is
  // not found.
  EXPECT_EQ(runTool(GELVARO_FNGGEN, "--open " + game.string() + " fe/pk.viv").exitCode, 2);
}

}  // namespace
