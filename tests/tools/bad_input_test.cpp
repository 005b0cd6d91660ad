// Every data tool, run as built, on the inputs a user gets wrong or an
// attacker hands over: each must end with an honest exit code (1 for a bad
// file, 2 for bad arguments, never an abort) and say what was wrong.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/bigfile.h"
#include "platform/image/shape.h"
#include "platform/image/shape_file.h"
#include "temp_home.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;

const std::string kTools = GELVARO_TOOLS_DIR;

// One row of a table: the arguments go to the tool as a single string, and said is matched as a
// substring, so a row can quote just the part of the message that matters. A null absent skips the
// file check.
struct Case {
  const char* arguments;
  int exitCode;
  const char* said;            // a part of what stderr must say
  const char* absent = nullptr;  // a file the run must not leave behind
};

// The inputs every tool meets: a missing file, a folder where a file
// belongs, an empty file and text that is no format at all.
class BadInputs : public testing::Test {
 protected:
  // The names are relative and shared by all the tests of the fixture. home is a member, so it is
  // constructed before this runs.
  void SetUp() override {
    fs::create_directories("folder");
    writeBytes("empty", {});
    writeBytes("garbage", std::vector<uint8_t>(70, 'g'));
  }

  // Rows run in order in the same directory and nothing is cleaned up between them, so a file left
  // by one row also fails later rows that name it as absent. The checks are EXPECTs, so one bad
  // row does not hide the rest.
  void runTable(const std::string& program, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      ToolRun run = runTool(program, c.arguments);
      EXPECT_EQ(run.exitCode, c.exitCode) << program << " " << c.arguments << "\n" << run.errors;
      EXPECT_NE(run.errors.find(c.said), std::string::npos)
          << program << " " << c.arguments << " said:\n" << run.errors << "expected: " << c.said;
      // Rows without an output, or whose target exists beforehand, such as "pbb boxes.txt folder",
      // leave this null.
      if (c.absent) {
        EXPECT_FALSE(fs::exists(c.absent)) << program << " " << c.arguments;
      }
    }
  }

  // A copy of path cut to size bytes, named name.
  static void writeTruncated(const std::string& path, size_t size, const std::string& name) {
    std::vector<uint8_t> bytes = readBytes(path);
    // The cut must really shorten the file. A failed ASSERT returns from this helper alone; the
    // calling test goes on.
    ASSERT_GT(bytes.size(), size);
    bytes.resize(size);
    writeBytes(name, bytes);
  }

  static void putLittle32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    // Lowest byte first: 0xFFFFFFF0 at 4 puts F0 FF FF FF into bytes 4 to 7. The indexing is
    // unchecked, so at + 4 must not pass the end of bytes.
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
  }

  TempHome home;
};

// A packed header (4-byte sizes) that declares 0xFFFFFFF0 bytes, then junk:
// 70 bytes in all.
std::vector<uint8_t> hugePacked() {
  // The size is stored highest byte first, FF FF FF F0, which is the 4294967280 that the messages
  // must quote.
  std::vector<uint8_t> bytes = {0x90, 0xFB, 0xFF, 0xFF, 0xFF, 0xF0};
  bytes.resize(70, 0x55);
  return bytes;
}

// ASSERT needs a function that returns void, so a failed build is recorded with EXPECT and the
// image is returned as it stands.
std::vector<uint8_t> archiveOf(const std::vector<BigfMember>& members) {
  std::vector<uint8_t> image;
  EXPECT_TRUE(BIGF_build({}, members, &image));
  return image;
}

TEST_F(BadInputs, ArchiveToolRefusesEachWithItsReason) {
  const std::vector<uint8_t> good = archiveOf({{"a.txt", {1, 2, 3}}, {"b.txt", {4, 5}}});
  writeBytes("good.viv", good);
  // The fixed fields take 16 bytes, so 20 leaves them whole and cuts into the directory. The file
  // still counts as an archive, and the refusal must name the directory instead.
  writeTruncated("good.viv", 20, "truncated.viv");
  // Kind 2: "BIGF", 4 bytes, count, header length.
  std::vector<uint8_t> hugeHeader = good;
  // Bytes 12 to 15 are the header length. All ones read as 0xFFFFFFFF in either byte order, far
  // past the end of this small file.
  for (int i = 12; i < 16; ++i) hugeHeader[static_cast<size_t>(i)] = 0xFF;
  writeBytes("huge-header.viv", hugeHeader);
  // No zero byte left in the directory: the first name runs past the header.
  std::vector<uint8_t> unterminated = good;
  const uint32_t headerLength = BIGF_headersize(good.data(), good.size());
  // Starts at 16 to spare the fixed fields, so that the names are at fault and not the count or
  // length. Zeros inside the entries' numbers are overwritten too.
  for (size_t i = 16; i < headerLength; ++i)
    if (unterminated[i] == 0) unterminated[i] = 'x';
  writeBytes("unterminated.viv", unterminated);
  writeBytes("huge.pk", hugePacked());
  // The archive itself is well formed; the bad size shows up when the member is unpacked, and the
  // message must then name the member.
  writeBytes("huge-member.viv", archiveOf({{"big.bin", hugePacked()}}));
  // The size here takes three bytes, 00 01 00. It is modest, unlike the one in huge.pk, so the
  // refusal has to come from the stream itself.
  std::vector<uint8_t> packed = {0x10, 0xFB, 0x00, 0x01, 0x00, 0x12, 'a', 'b'};  // 256 bytes declared, stream cut
  writeBytes("truncated.pk", packed);
  fs::create_directories("src");
  // A good source folder, so the rows with a wrong option fail for that option alone.
  writeBytes("src/a.txt", {1});

  // The rows that want no "out" at all stand before the --unpack row, which checks just
  // out/big.bin and may leave the folder behind.
  runTable(kTools + "/gelvaro-viv",
           {
               {"list missing", 1, "missing: not found"},
               {"list folder", 1, "folder: not a file"},
               {"list empty", 1, "empty: not an archive"},
               {"list garbage", 1, "garbage: not an archive"},
               {"list truncated.viv", 1, "truncated.viv: the directory cannot be read"},
               {"list huge-header.viv", 1, "huge-header.viv: the directory cannot be read"},
               {"list unterminated.viv", 1, "unterminated.viv: the directory cannot be read"},
               {"extract huge-header.viv out", 1, "the directory cannot be read", "out"},
               {"extract folder out", 1, "folder: not a file", "out"},
               {"unpack huge.pk out.bin", 1, "declares 4294967280 unpacked bytes", "out.bin"},
               {"unpack truncated.pk out.bin", 1, "the packed stream is refused", "out.bin"},
               {"unpack folder out.bin", 1, "folder: not a file", "out.bin"},
               {"extract --unpack huge-member.viv out", 1, "big.bin: declares 4294967280", "out/big.bin"},
               {"pack missing out.bin", 1, "missing: not found", "out.bin"},
               {"build x.viv missing", 1, "missing", "x.viv"},
               {"build x.viv empty", 1, "empty: not a folder", "x.viv"},
               {"build --trailer ZZZZ x.viv src", 2, "--trailer is a letter and three digits", "x.viv"},
               {"build --trailer V1 x.viv src", 2, "--trailer", "x.viv"},
               {"build --kind 9 x.viv src", 2, "--kind is 1, 2 or 3", "x.viv"},
               {"build --digit 0 x.viv src", 2, "--digit is 1 to 8", "x.viv"},
               {"build --kind", 2, "--kind needs a value", "x.viv"},
           });
  // The good archive still lists, and the good trailer still builds.
  EXPECT_EQ(runTool(kTools + "/gelvaro-viv", "list good.viv").exitCode, 0);
  // Runs after the table because its rows require x.viv to be absent. The digits of V042 must come
  // back as the number 42.
  ASSERT_EQ(runTool(kTools + "/gelvaro-viv", "build --trailer V042 x.viv src").exitCode, 0);
  std::vector<uint8_t> built = readBytes("x.viv");
  EXPECT_EQ(BIGF_version(built.data(), built.size()), 42);
}

// One archive holds three members: one below a linked folder, one with a plain path and one whose
// own name is a link. The run must report both links and still write the plain member.
TEST_F(BadInputs, ExtractNeverWritesThroughALinkInTheTarget) {
  writeBytes("links.viv", archiveOf({{"link/f", {'x'}}, {"ok/g", {'y'}}, {"h", {'z'}}}));
  fs::create_directories("dest");
  fs::create_directories("elsewhere");
  // A relative link target is resolved from the folder that holds the link, so this leads to
  // elsewhere beside dest, not to a path above it.
  fs::create_symlink("../elsewhere", "dest/link");
  // A link in place of the file itself is not written through either.
  writeBytes("victim", {'v'});
  fs::create_symlink("../victim", "dest/h");

  ToolRun run = runTool(kTools + "/gelvaro-viv", "extract links.viv dest");
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_NE(run.errors.find("dest/link: a symbolic link: not followed"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("dest/h: a symbolic link: not written through"), std::string::npos) << run.errors;
  EXPECT_TRUE(fs::is_empty("elsewhere"));
  EXPECT_EQ(readBytes("victim"), std::vector<uint8_t>{'v'});
  // Exit code 1 does not mean that extraction stopped: the member after the refused one is still
  // written.
  EXPECT_EQ(readBytes("dest/ok/g"), std::vector<uint8_t>{'y'});
}

TEST_F(BadInputs, ShapeToolRefusesEachWithItsReason) {
  // A picture of one row and one column, which makes "0,0,1,1" the largest rectangle that fits.
  writeBytes("dot.txt", {'c', 'o', 'l', 'o', 'u', 'r', ' ', '#', ' ', '1', '\n', 'r', 'o', 'w', ' ', '#', '\n'});
  ASSERT_EQ(runTool(kTools + "/gelvaro-shape", "build good.fsh dot=dot.txt").exitCode, 0);
  writeTruncated("good.fsh", 20, "truncated.fsh");
  // Starts from a good file and spoils just the two counts, so the refusal must come from checking
  // them against the real size.
  std::vector<uint8_t> huge = readBytes("good.fsh");
  putLittle32(huge, 4, 0xFFFFFFF0);  // total size
  putLittle32(huge, 8, 0x7FFFFFFF);  // entries
  writeBytes("huge.fsh", huge);
  writeBytes("garbage.png", std::vector<uint8_t>(70, 'g'));

  // A rectangle that cannot be parsed, with three numbers or a trailing letter, is a usage error
  // with code 2. One that parses but does not fit is code 1: "0,0,2,1" is two wide on a picture
  // one wide. The leading s of --names is not counted as a name, so "s,A,B" needs two rectangles.
  runTable(kTools + "/gelvaro-shape",
           {
               {"list missing", 1, "missing: not found"},
               {"list folder", 1, "folder: not a file"},
               {"list empty", 1, "empty: not a shape file"},
               {"list garbage", 1, "garbage: not a shape file"},
               {"list truncated.fsh", 1, "truncated.fsh: not a shape file"},
               {"list huge.fsh", 1, "huge.fsh: not a shape file"},
               {"build out.fsh A=folder", 1, "folder: not a file", "out.fsh"},
               {"build out.fsh A=missing.png", 1, "missing.png: not found", "out.fsh"},
               {"build out.fsh A=garbage.png", 1, "garbage.png", "out.fsh"},
               {"build out.fsh A=empty", 1, "empty: no rows", "out.fsh"},
               {"build out.fsh --rect 0,0,1 A=dot.txt", 2, "usage", "out.fsh"},
               {"build out.fsh --rect 0,0,1,1x A=dot.txt", 2, "usage", "out.fsh"},
               {"build out.fsh --names s,A --rect 0,0,2,1 A=dot.txt", 1, "rectangle 0 lies outside", "out.fsh"},
               {"build out.fsh --names s,A,B --rect 0,0,1,1 A=dot.txt", 1, "1 rectangles for 2 names", "out.fsh"},
           });
  ASSERT_EQ(runTool(kTools + "/gelvaro-shape", "build --info named.fsh --names s,DOT --rect 0,0,1,1 A=dot.txt").exitCode,
            0);
  const std::vector<uint8_t> named = readBytes("named.fsh");
  // The shape functions take 32-bit words, so the bytes are copied into aligned storage, rounded
  // up: 21 bytes would need 6 words. The check still gets the exact byte count.
  std::vector<uint32_t> words((named.size() + 3) / 4);
  std::memcpy(words.data(), named.data(), named.size());
  // Must hold before the entry lookups below, which take no size to check against.
  ASSERT_TRUE(FSH_check(words.data(), named.size()));
  EXPECT_STREQ(SHAPE_findname(FSH_entry(words.data(), 0)), "s,DOT");
  EXPECT_NE(SHAPE_findinfo(FSH_entry(words.data(), 0)), nullptr);
}

TEST_F(BadInputs, FontToolRefusesEachWithItsReason) {
  ASSERT_EQ(runTool(kTools + "/gelvaro-font", "builtin good.ffn").exitCode, 0);
  writeTruncated("good.ffn", 20, "truncated.ffn");
  std::vector<uint8_t> huge = readBytes("good.ffn");
  // Just the size field is changed; the glyph data stays good.
  putLittle32(huge, 4, 0xFFFFFFF0);  // block size
  writeBytes("huge.ffn", huge);

  runTable(kTools + "/gelvaro-font",
           {
               {"measure missing x", 1, "missing: not found"},
               {"measure folder x", 1, "folder: not a file"},
               {"measure empty x", 1, "empty: not a font"},
               {"measure garbage x", 1, "garbage: not a font"},
               {"measure truncated.ffn x", 1, "truncated.ffn: not a font"},
               {"measure huge.ffn x", 1, "huge.ffn: not a font"},
               {"preview missing x out.png", 1, "missing: not found", "out.png"},
               {"build folder out.ffn", 1, "folder: not a file", "out.ffn"},
               {"build missing out.ffn", 1, "missing: not found", "out.ffn"},
               {"build empty out.ffn", 1, "empty: no glyphs", "out.ffn"},
               {"build garbage out.ffn", 1, "garbage:1: not a description line", "out.ffn"},
           });
  // The undamaged font still measures, so the refusals above are not a tool that refuses
  // everything.
  EXPECT_EQ(runTool(kTools + "/gelvaro-font", "measure good.ffn x").exitCode, 0);
}

TEST_F(BadInputs, TableGeneratorRefusesEachWithItsReason) {
  writeTruncated(GELVARO_TDB_GOLDEN, 40, "truncated.tdb");
  // The generator is given by its full path, not below kTools. Neither a.tdb nor b.tdb exists, so
  // code 2 shows that the argument count is judged before a file is opened.
  runTable(GELVARO_TDBGEN,
           {
               {"--check missing", 1, "missing: not found"},
               {"--check folder", 1, "folder: not a file"},
               {"--check empty", 1, "empty does not load"},
               {"--check garbage", 1, "garbage does not load"},
               {"--check truncated.tdb", 1, "truncated.tdb does not load"},
               {"--check a.tdb b.tdb", 2, "usage"},
               {"out.tdb folder", 1, "folder: not a file", "out.tdb"},
               {"out.tdb missing", 1, "missing: not found", "out.tdb"},
           });
}

TEST_F(BadInputs, DataBuilderRefusesEachWithItsReason) {
  fs::create_directories("data/art");
  writeBytes("data/readme.txt", {'r'});
  fs::create_directories("broken");
  writeBytes("broken/x.fsh.txt", {'n', 'o', 'n', 'e'});

  // "data data" names no absent file, since the target is the source folder itself and must stay.
  runTable(kTools + "/mkdata",
           {
               {"missing out", 1, "the source missing does not exist", "out"},
               {"empty out", 1, "the source empty is not a folder", "out"},
               {"data data/game", 1, "lies inside the source data", "data/game"},
               {"data data", 1, "lies inside the source data"},
               {"broken out", 1, "unable to build out/x.fsh: broken/x.fsh.txt:1:"},
               {"data", 2, "usage: mkdata"},
           });
}

TEST_F(BadInputs, DataBuilderPassesOverLinksInTheSource) {
  fs::create_directories("data/sub");
  writeBytes("data/sub/a.txt", {'a'});
  // From data/sub, ".." is data itself: a builder that followed this link would walk the same tree
  // again and again.
  fs::create_directory_symlink("..", "data/sub/loop");
  writeBytes("outside.txt", {'o'});
  fs::create_symlink("../outside.txt", "data/linked.txt");

  ToolRun run = runTool(kTools + "/mkdata", "data out");
  // A link is reported on stderr but is no failure, so the code stays 0 and the ordinary files are
  // still copied.
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.errors.find("data/sub/loop is a symbolic link: passed over"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("data/linked.txt is a symbolic link: passed over"), std::string::npos) << run.errors;
  EXPECT_EQ(readBytes("out/sub/a.txt"), std::vector<uint8_t>{'a'});
  EXPECT_FALSE(fs::exists("out/sub/loop"));
  EXPECT_FALSE(fs::exists("out/linked.txt"));
  // Nothing in the source has this name: the builder adds it on its own.
  EXPECT_TRUE(fs::exists("out/machine.reg"));
}

TEST_F(BadInputs, ArenaWriterRefusesBadTextWithItsLine) {
  writeBytes("bones.txt", std::vector<uint8_t>{'b', 'o', 'n', 'e', ' ', 'a', ' ', '1', '\n', 'x', '\n'});
  // One well-formed box of six numbers, so the rows that use it fail for the kind or the target,
  // not for the text.
  writeBytes("boxes.txt", std::vector<uint8_t>{'b', 'o', 'x', ' ', '1', ' ', '2', ' ', '3', ' ', '4', ' ', '5', ' ', '6', '\n'});
  runTable(kTools + "/gelvaro-arena", {
                                          {"", 2, "usage"},
                                          {"gls missing.txt out.gls", 1, "cannot read", "out.gls"},
                                          {"gls bones.txt out.gls", 1, "line 1", "out.gls"},
                                          {"gls garbage out.gls", 1, "line 1", "out.gls"},
                                          {"obj boxes.txt out.obj", 1, "unknown kind", "out.obj"},
                                          {"pbb boxes.txt folder", 1, "cannot write"},
                                      });
  // The same text with a good kind and target must succeed.
  ToolRun run = runTool(kTools + "/gelvaro-arena", "pbb boxes.txt out.pbb");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(readBytes("out.pbb").size(), 28u);
}

}  // namespace
