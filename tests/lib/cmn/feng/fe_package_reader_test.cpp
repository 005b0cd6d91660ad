/*
 * Loads FEng package images through the engine and checks both what the reader builds from them
 * and which images it refuses. Images come from a byte-by-byte layout or from FngPackage
 * descriptions that Write turns into bytes; the refusal tests then patch fields at known offsets.
 * Libraries are fetched from the fake host, so its image table has to be filled before the load. A
 * library can stay listed in the engine after the load that fetched it has failed, so the pool
 * checks empty that list before comparing counts. The last test builds fuzz inputs from the same
 * packages.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "fake_feng_host.h"
#include "fuzz_seed.h"
#include "fng_fixtures.h"
#include "lib/cmn/feng/fe_package_reader.h"
#include "lib/cmn/feng/fengine.h"
#include "platform/runtime/print.h"
#include "platform/text/name_hash.h"

using namespace fefix;

namespace {

// Bytes from hex text ("46 45 6E E7"), and words little-endian.
std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  // Extraction splits on any run of whitespace, so the double spaces in the tables below are
  // layout and nothing more. A token of more than two digits would be cut to its low eight bits by
  // the cast, and one without hex digits makes std::stoul throw.
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  return out;
}
void Add(std::vector<uint8_t>& b, const std::vector<uint8_t>& more) { b.insert(b.end(), more.begin(), more.end()); }
void Add32(std::vector<uint8_t>& b, uint32_t v) {
  // Lowest byte first whatever the machine's own order: 341 is 0x155 and goes out as 55 01 00 00.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The package of the format's tables, laid out by hand: header, kind table,
// one resource request, one image object with data, one response and an
// "Init" script with one colour track of two keys and one event.
std::vector<uint8_t> HandMadePackage() {
  std::vector<uint8_t> b = Hex("46 45 6E E7");       // magic
  // Counts everything after the first eight bytes: 52 for the header chunk, 16 for the kind table,
  // 58 for the resources and 215 for the objects, chunk heads included. A record that changes
  // length below has to be carried into the size of every chunk around it and into this one.
  Add32(b, 341);                                     // chunk section size
  // 44 is six 4-byte words plus the two strings, 9 and 11 bytes with their terminators.
  Add(b, Hex("50 6B 48 64  2C 00 00 00"));           // "PkHd", 44
  Add(b, Hex("00 00 02 00  00 00 00 00  00 00 00 00  00 00 00 00"));  // version 0x20000, words 20-28
  Add(b, Hex("09 00 00 00  00 00 00 00"));           // second string at 40 + 9; word 36
  Add(b, Hex("68 61 6E 64 2E 66 6E 67 00"));         // "hand.fng"
  Add(b, Hex("43 3A 68 61 6E 64 2E 66 6E 67 00"));   // "C:hand.fng"
  Add(b, Hex("54 79 70 53  08 00 00 00  01 00 00 00  54 00 00 00"));  // "TypS": kind 1, 84 bytes
  Add(b, Hex("52 65 73 CC  32 00 00 00"));           // "Res" 0xCC, 50
  Add(b, Hex("52 73 4E 6D  06 00 00 00  61 2E 66 73 68 00"));  // "RsNm": "a.fsh"
  Add(b, Hex("52 73 52 71  1C 00 00 00  01 00 00 00"));        // "RsRq": 1 request
  // The second word is the offset of the request's name in the RsNm strings, 0 for the first one.
  // That is why the source line gives just 7, 8 and 9, and why the test reads them back as word0,
  // word2 and word3.
  Add(b, Hex("07 00 00 00  00 00 00 00  08 00 00 00  09 00 00 00  00 00 00 00  00 00 00 00"));
  Add(b, Hex("4F 62 6A CC  CF 00 00 00"));           // "Obj" 0xCC, 207
  Add(b, Hex("46 4F 62 EA  C7 00 00 00"));           // object chunk, 199
  // The object chunk's three parts take 42, 48 and 109 bytes with their heads, 199 together. The
  // records inside them have a shorter head than chunks: two tag letters and a 16-bit size, so a
  // record's payload starts 4 bytes after its tag and a chunk's starts 8 bytes after.
  Add(b, Hex("4F 62 6A 44  22 00 00 00"));           // "ObjD", 34
  Add(b, Hex("4F 74 04 00  01 00 00 00"));           // Ot: kind 1
  Add(b, Hex("4F 6E 04 00  42 6F 78 00"));           // On: "Box"
  Add(b, Hex("4F 50 0E 00  05 00 00 00"));           // OP: id 5,
  // Taken from the runtime's NameHash, so the byte comparison with fnggen's output also fails if
  // the two hash this name differently.
  Add32(b, NameHash("Box"));                         //     name hash,
  Add(b, Hex("00 00 00 00  00 00"));                 //     flags 0, resource 0
  Add(b, Hex("4D 73 67 52  28 00 00 00"));           // "MsgR", 40
  Add(b, Hex("4D 69 04 00  11 11 11 11"));           // Mi 0x11111111
  Add(b, Hex("4D 43 04 00  01 00 00 00"));           // MC 1
  Add(b, Hex("52 69 04 00  02 00 00 00"));           // Ri 2: to the game
  Add(b, Hex("52 75 04 00  22 22 22 22"));           // Ru 0x22222222
  Add(b, Hex("52 74 04 00  00 00 00 00"));           // Rt 0
  Add(b, Hex("53 63 72 70  65 00 00 00"));           // "Scrp", 101
  Add(b, Hex("53 6E 05 00  49 6E 69 74 00"));        // Sn "Init"
  Add(b, Hex("53 68 10 00  B3 44 17 00  64 00 00 00  00 00 00 00  01 00 00 00"));  // Sh: Init, 100, 0, 1 track
  Add(b, Hex("46 49 08 00  06 10 01 00  64 00 00 00"));  // FI: colour, 16 bytes, linear, clamp, 100
  Add(b, Hex("4B 64 28 00"));                            // Kd: two keys
  // A key is a 4-byte time followed by the 16-byte value that FI declares, so two keys make the 40
  // bytes of Kd.
  Add(b, Hex("00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"));
  Add(b, Hex("64 00 00 00  FF 00 00 00  FF 00 00 00  FF 00 00 00  FF 00 00 00"));
  Add(b, Hex("45 56 0C 00  33 33 33 33  FF FF FF FF  32 00 00 00"));  // EV: 0x33333333 to the game at 50
  return b;
}

// The same package in fnggen's text form. Sizes, offsets and hashes are missing because the
// compiler derives them. A change here needs the matching change in HandMadePackage, or the byte
// comparison fails.
std::string HandMadeSource() {
  return "package \"hand.fng\"\n"
         "resource \"a.fsh\" 7 8 9\n"
         "object 5 Image \"Box\"\n"
         "  resource 0\n"
         "  response 0x11111111\n"
         "    command 2 0x22222222 0\n"
         "  script \"Init\" length 100\n"
         "    track Color interp 1 mode 0 length 100\n"
         "      key 0 0 0 0 0\n"
         "      key 100 255 255 255 255\n"
         "    event 0x33333333 -1 50\n";
}

class FEPackageReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.host = &host;
  }
  // Returns null when the image is refused; otherwise the caller owns the package and deletes it.
  // Several callers pass a temporary image that is gone before the result is inspected, so the
  // tests rely on the package keeping no pointers into it.
  FEPackage* Load(const std::vector<uint8_t>& image, bool library = false) {
    return engine.LoadPackage(image.data(), image.size(), library);
  }
  // Declared before the engine, so it is destroyed after it and engine.host stays valid until the
  // engine is gone.
  FakeFEngHost host;
  FEngine engine;
};

// One object, id 100, whose Init script an instance can borrow. Two of its three colour keys are
// at time 0: the first serves as the base and the second is a real key at that time. The "L:"
// prefix keeps the source text at three characters or more, which a library needs to be accepted.
FngPackage LibraryPackage(const std::string& name) {
  FngPackage lib;
  lib.name = name;
  lib.source = "L:" + name;
  FngObject marker = Image(100, "Marker", 5.0f);
  FngScript init = Script("Init", 100);
  FngTrack track;
  track.type = 6;
  track.length = 100;
  track.keys = {Key(0, {0, 0, 0, 0}), Key(0, {10, 20, 30, 255}), Key(100, {20, 40, 60, 255})};
  init.tracks.push_back(track);
  marker.scripts.push_back(init);
  lib.objects.push_back(marker);
  return lib;
}

// A package whose object 7 stands for an object of a library. The instance entry holds the
// placeholder's id, the hash of the library's name and the id wanted from it; an id the library
// lacks makes the reader refuse the package. The placeholder's flag 0x100000 is still set on the
// loaded copy.
FngPackage InstancingPackage(const std::string& libraryName, uint32_t libraryObject = 100) {
  FngPackage p;
  p.name = "user.fng";
  p.libraries = {libraryName};
  p.instances = {{7, fnggen::FngHash(libraryName), libraryObject}};
  FngObject placeholder = Image(7, "Copy", 9.0f);
  placeholder.flags = 0x100000;
  placeholder.props.resize(10);
  p.objects.push_back(placeholder);
  return p;
}

TEST_F(FEPackageReaderTest, HandMadePackageEqualsFnggenOutputAndReadsAsItsSourceSays) {
  std::vector<uint8_t> written;
  std::string error;
  ASSERT_TRUE(fnggen::FngCompile(HandMadeSource(), &written, &error)) << error;
  const std::vector<uint8_t> hand = HandMadePackage();
  // Checked before the contents, so a miscounted record in the hand layout stops the test with a
  // plain size mismatch. The 8 is the magic and the size word.
  ASSERT_EQ(hand.size(), 8u + 341u);
  EXPECT_EQ(written, hand);

  FEPackage* p = Load(hand);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "hand.fng");
  EXPECT_STREQ(p->sourceText, "C:hand.fng");
  ASSERT_EQ(p->requestCount, 1u);
  EXPECT_STREQ(p->requests[0].name, "a.fsh");
  EXPECT_EQ(p->requests[0].word0, 7u);
  EXPECT_EQ(p->requests[0].word2, 8u);
  EXPECT_EQ(p->requests[0].word3, 9u);
  ASSERT_EQ(p->objects.count, 1u);
  FEObject* box = FEFirst<FEObject>(p->objects);
  EXPECT_EQ(box->kind, 1u);
  EXPECT_EQ(box->id, 5u);
  EXPECT_EQ(box->nameHash, NameHash("Box"));
  EXPECT_EQ(box->propsSize, 84u);
  EXPECT_EQ(box->handleA, 0xA0u);  // word 4 of request 0, as the host filled it
  EXPECT_EQ(box->handleB, 0xB0u);
  // The first key is the base; at time 0 the clamp takes the key at 100 (no predecessor) plus the base.
  const FEColor colour = box->Color();
  EXPECT_EQ(colour.b, 255);
  EXPECT_EQ(colour.a, 255);
  ASSERT_NE(box->current, nullptr);
  // The id stored in the Sh record, bytes B3 44 17 00 read lowest first.
  EXPECT_EQ(box->current->id, 0x001744B3u);
  EXPECT_EQ(box->current->length, 100u);
  ASSERT_EQ(box->current->trackCount, 1u);
  const FETrack& track = box->current->tracks[0];
  EXPECT_EQ(track.valueType, 6);
  EXPECT_EQ(track.valueSize, 16);
  EXPECT_EQ(track.offset, 0);
  // Two keys were written but one is listed: the key at time 0 became the track's base, which
  // leaves the key at 100 as both head and last.
  ASSERT_NE(track.keys.head, nullptr);
  EXPECT_EQ(track.keys.head->time, 100);
  EXPECT_EQ(track.keys.head->next, nullptr);
  ASSERT_EQ(box->current->eventCount, 1u);
  EXPECT_EQ(box->current->events[0].messageId, 0x33333333u);
  EXPECT_EQ(box->current->events[0].target, -1);
  EXPECT_EQ(box->current->events[0].time, 50u);
  const FEMessageResponse* response = FEFindResponse(box->responses, 0x11111111);
  ASSERT_NE(response, nullptr);
  ASSERT_EQ(response->count, 1u);
  EXPECT_EQ(response->commands[0].code, 2u);
  EXPECT_EQ(response->commands[0].param, 0x22222222u);
  EXPECT_EQ(host.Calls("ResolveResources"), std::vector<std::string>{"ResolveResources hand.fng 1"});
  delete p;
}

TEST_F(FEPackageReaderTest, EmptyPackageLoads) {
  FngPackage empty;
  empty.name = "empty.fng";
  FEPackage* p = Load(Write(empty));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->objects.count, 0u);
  EXPECT_EQ(p->requestCount, 0u);
  EXPECT_EQ(p->requests, nullptr);
  delete p;
}

TEST_F(FEPackageReaderTest, LibraryNamedTwiceOrAlreadyLoadedIsFetchedOnce) {
  host.images["lib.fng"] = Write(LibraryPackage("lib.fng"));
  FngPackage user = InstancingPackage("lib.fng");
  // Differs from the first name in case alone and has to count as the same library. The second
  // package then finds it already in engine.libraries, so four references over two loads cost one
  // fetch.
  user.libraries.push_back("LIB.FNG");
  FEPackage* first = Load(Write(user));
  ASSERT_NE(first, nullptr);
  FEPackage* second = Load(Write(user));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(host.fetches, 1);
  EXPECT_EQ(engine.libraries.count, 1u);
  // Each reference counts: two packages naming it twice.
  EXPECT_EQ(FEFirst<FEPackage>(engine.libraries)->priority, 4u);
  FEObject* copy = FEFirst<FEObject>(first->objects);
  EXPECT_EQ(copy->id, 7u);
  EXPECT_EQ(copy->nameHash, NameHash("Copy"));
  EXPECT_EQ(copy->flags & 0x100000u, 0x100000u);
  ASSERT_NE(copy->current, nullptr);
  // The copy's track points at the key list of the library's object instead of holding keys of its
  // own. The library therefore has to outlive the packages that use it, which are deleted here
  // while it is still listed.
  EXPECT_EQ(copy->current->tracks[0].keys.borrowed, &FEFirst<FEObject>(FEFirst<FEPackage>(engine.libraries)->objects)
                                                          ->current->tracks[0].keys);
  delete first;
  delete second;
}

TEST_F(FEPackageReaderTest, NamesOffIgnoresLabelAndNameButKeepsHashes) {
  FngPackage p;
  p.name = "names.fng";
  FngObject text = Image(3, "Caption", 1.0f);
  text.kind = 2;
  text.props.resize(17);
  text.label = "HELLO";
  // Written apart from the text, so the checks below can tell whether the loaded hash came from
  // the file or was computed from the label.
  text.labelHash = 0x12345678;
  text.layout = std::array<uint32_t, 3>{1, 2, 3};
  p.objects.push_back(text);
  engine.keepObjectNames = false;
  engine.keepScriptNames = false;
  FEPackage* package = Load(Write(p));
  ASSERT_NE(package, nullptr);
  auto* s = dynamic_cast<FEString*>(FEFirst<FEObject>(package->objects));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->name, nullptr);
  EXPECT_EQ(s->nameHash, NameHash("Caption"));
  EXPECT_EQ(s->label, nullptr);
  EXPECT_EQ(s->labelHash, 0x12345678u);
  EXPECT_EQ(s->layout[2], 3u);
  ASSERT_NE(s->current, nullptr);  // "Init" found by the header's id
  EXPECT_EQ(s->current->name, nullptr);
  delete package;

  // Only object names are switched back on. The label follows that setting and is read again,
  // while script names stay off.
  engine.keepObjectNames = true;
  package = Load(Write(p));
  s = dynamic_cast<FEString*>(FEFirst<FEObject>(package->objects));
  EXPECT_STREQ(s->label, "HELLO");
  EXPECT_EQ(s->labelHash, NameHash("HELLO"));  // "SL" after "SH" sets both
  delete package;
}

// The patch gets the host as well as the image, so a row can spoil the host's answers instead of
// bytes. usesLibrary marks a failure that comes after the library was read; the library then
// remains in engine.libraries although the package was refused.
struct Refusal {
  const char* what;
  std::function<void(FakeFEngHost&, std::vector<uint8_t>&)> patch;
  bool usesLibrary = false;
};

// A package with every chunk and record kind the rows patch: a library and
// an instance, a request, a button count, an object with a response, a
// script with a track and events, package responses and a target table.
FngPackage RichPackage() {
  FngPackage p = InstancingPackage("lib.fng");
  p.requests.push_back({"a.fsh", 1, 2, 3, 0, 0});
  p.buttons = 1;
  FngObject box = Image(5, "Box", 2.0f);
  // An index into the requests, so 0 means a.fsh. With a single request, the row that writes 3
  // here points past the end.
  box.resource = 0;
  box.flags = 0x10000000;
  box.responses.push_back({0x11111111, {{2, 0x22222222, std::nullopt, 0}}});
  FngScript init = Script("Init", 100);
  FngTrack colour;
  colour.type = 6;
  colour.length = 100;
  colour.keys = {Key(0, {0, 0, 0, 0}), Key(100, {255, 255, 255, 255})};
  init.tracks.push_back(colour);
  init.events.push_back({0x33333333, -1, 50});
  box.scripts.push_back(init);
  p.objects.push_back(box);
  p.packageResponses.push_back({0x44444444, {{515, 0, std::nullopt, 0}}});
  p.targets.push_back({0x11111111, {5}});
  return p;
}

// Gives the offset of the tag itself. From there a chunk has its size at +4 and its payload at +8,
// while a two-letter record has a 16-bit size at +2 and its payload at +4; the patches below count
// on this.
size_t At(const std::vector<uint8_t>& b, const char* tag, size_t n = 4) { return Find(b, Tag(tag, n)); }

// The rich package loads; patched, it is refused, and the pooled records in
// use are as before once the libraries are gone (those read during the
// failed load stay listed until then).
void ExpectRefused(const std::function<void(FakeFEngHost&, std::vector<uint8_t>&)>& patch,
                   std::optional<bool> libraryStays) {
  FakeFEngHost host;
  host.images["lib.fng"] = Write(LibraryPackage("lib.fng"));
  FEngine engine;
  engine.host = &host;
  std::vector<uint8_t> image = Write(RichPackage());
  FEPackage* sound = engine.LoadPackage(image.data(), image.size(), false);
  ASSERT_NE(sound, nullptr);
  delete sound;
  // Empties the list so that the patched load must fetch lib.fng again. Were the library still
  // listed, a host whose images were cleared would go unnoticed. The baseline is counted after
  // this, with no package or library alive.
  engine.libraries.DeleteAll();
  const PoolCounts before;
  patch(host, image);
  EXPECT_EQ(engine.LoadPackage(image.data(), image.size(), false), nullptr);
  // Without a value the library may be listed or not, and the check is left out.
  if (libraryStays) {
    EXPECT_EQ(engine.libraries.count, *libraryStays ? 1u : 0u);
  }
  engine.libraries.DeleteAll();
  // A new PoolCounts takes the counts of the moment, so this compares the present state with the
  // baseline.
  EXPECT_EQ(PoolCounts{}, before);
}

TEST_F(FEPackageReaderTest, RefusesEachFailureOfTheFormatWithNothingLeftAllocated) {
  // Fixed offsets work for the header because it comes first: byte 3 ends the magic, bytes 8 to 11
  // hold PkHd and the version is at 16, where 0x1FFFF is one below the hand-made package's
  // 0x20000. Later chunks are found by tag. A LibR entry is three words, so one extra byte makes
  // 13, and the library object's id is the third word, 16 bytes from the tag.
  const std::vector<Refusal> rows = {
      {"wrong magic", [](FakeFEngHost&, std::vector<uint8_t>& b) { b[3] = 0xE8; }},
      {"PkHd not at 8", [](FakeFEngHost&, std::vector<uint8_t>& b) { b[11] = 'x'; }},
      {"version 0x1FFFF", [](FakeFEngHost&, std::vector<uint8_t>& b) { Put32(b, 16, 0x1FFFF); }},
      {"LibR of 13 bytes", [](FakeFEngHost&, std::vector<uint8_t>& b) { GrowChunk(b, 0x5262694C, 1); }, true},
      {"RsNm without RsRq", [](FakeFEngHost&, std::vector<uint8_t>& b) { b[At(b, "RsRq") + 3] = 'x'; }, true},
      {"no Obj container", [](FakeFEngHost&, std::vector<uint8_t>& b) { b[At(b, "Obj\xCC") + 2] = 'x'; }, true},
      {"unknown library object",
       [](FakeFEngHost&, std::vector<uint8_t>& b) { Put32(b, At(b, "LibR") + 16, 999); }, true},
      {"host refuses resources", [](FakeFEngHost& h, std::vector<uint8_t>&) { h.resolveAnswer = false; }},
      {"library cannot be fetched", [](FakeFEngHost& h, std::vector<uint8_t>&) { h.images.clear(); }},
  };
  for (const Refusal& row : rows) {
    SCOPED_TRACE(row.what);
    ExpectRefused(row.patch, row.usesLibrary);
  }
}

TEST_F(FEPackageReaderTest, RefusesHostileImagesWithoutReadingOutsideThem) {
  using Patch = std::function<void(std::vector<uint8_t>&)>;
  // Some of these values wrap in 32 bits: a chunk size of 0xFFFFFFF8 plus its 8-byte head gives 0,
  // and so do 0x40000000 offsets of 4 bytes each. A bound tested after such a sum or product would
  // let them through. Rows that set a count to 0 leave the records in place, so the first of them
  // is already one too many.
  const std::vector<std::pair<const char*, Patch>> rows = {
      {"chunk wraps past the section", [](auto& b) { Put32(b, At(b, "TypS") + 4, 0xFFFFFFF8); }},
      {"section past the image", [](auto& b) { Put32(b, 4, Le32(b, 4) + 1); }},
      {"object chunk past its container", [](auto& b) { Put32(b, At(b, "FOb\xEA") + 4, 0x7FFFFFFF); }},
      {"record past its chunk", [](auto& b) { Put16(b, At(b, "Ot", 2) + 2, 0xFFFF); }},
      {"name unterminated", [](auto& b) { b[Find(b, {'B', 'o', 'x', 0})+ 3] = 'x'; }},
      {"header string offset outside", [](auto& b) { Put32(b, 32, 1000); }},
      {"LibL offset outside", [](auto& b) { Put32(b, At(b, "LibL") + 12, 1000); }},
      {"RsRq name offset outside", [](auto& b) { Put32(b, At(b, "RsRq") + 16, 1000); }},
      {"FI value size not the type's", [](auto& b) { b[At(b, "FI", 2) + 5] = 12; }},
      {"Kd records not 4 + size", [](auto& b) {
         // Type and value size are changed together so that they agree and the FI record itself
         // passes. A key is then 4 + 12 = 16 bytes, and the 40 bytes of Kd are not a multiple of
         // that.
         const size_t fi = At(b, "FI", 2);
         b[fi + 4] = 4;   // three floats, 12 bytes: the 20-byte keys no longer fit
         b[fi + 5] = 12;
       }},
      {"EV not a multiple of 12", [](auto& b) { Put16(b, At(b, "EV", 2) + 2, 8); }},
      {"Mt under 4 bytes", [](auto& b) { Put16(b, At(b, "Mt", 2) + 2, 2); }},
      {"Ri past MC", [](auto& b) { Put32(b, At(b, "MC", 2) + 4, 0); }},
      {"FI past Sh", [](auto& b) { Put32(b, At(b, "Sh", 2) + 16, 0); }},
      {"Mt past Tc", [](auto& b) { Put32(b, At(b, "Tc", 2) + 4, 0); }},
      {"LibL count", [](auto& b) { Put32(b, At(b, "LibL") + 8, 0x40000000); }},
      {"RsRq count", [](auto& b) { Put32(b, At(b, "RsRq") + 8, 0x10000000); }},
      {"MC count", [](auto& b) { Put32(b, At(b, "MC", 2) + 4, 0xFFFFFFF0); }},
      {"Sh count", [](auto& b) { Put32(b, At(b, "Sh", 2) + 16, 0x10000000); }},
      {"Tc count", [](auto& b) { Put32(b, At(b, "Tc", 2) + 4, 0x20000000); }},
      {"Butn count", [](auto& b) { Put32(b, At(b, "Butn") + 8, 0x20000000); }},
      {"kind block too small", [](auto& b) { Put32(b, At(b, "TypS") + 12, 16); }},
      {"kind not listed", [](auto& b) { Put32(b, At(b, "TypS") + 8, 77); }},
      {"resource index past the requests", [](auto& b) { Put16(b, At(b, "OP", 2) + 16, 3); }},
  };
  for (const auto& [what, patch] : rows) {
    SCOPED_TRACE(what);
    // The init-capture is needed because C++17 does not let a lambda capture a structured binding
    // by its plain name. These rows fail at different stages, some before and some after the
    // library is read, so nothing is asked about the library list.
    ExpectRefused([&patch = patch](FakeFEngHost&, std::vector<uint8_t>& image) { patch(image); }, std::nullopt);
  }
}

TEST_F(FEPackageReaderTest, RefusesPropertiesAndTracksPastTheBlock) {
  FngPackage p;
  p.name = "block.fng";
  FngObject box = Image(5, "Box", 1.0f);
  box.props.resize(22);  // the image's block holds 21 words
  p.objects.push_back(box);
  EXPECT_EQ(Load(Write(p)), nullptr);

  // 21 words fill the image's block exactly, so from here on the track alone decides whether the
  // package loads.
  p.objects[0].props.resize(21);
  FngScript init = Script("Init", 10);
  FngTrack late;
  late.type = 6;
  late.offset = 18;  // 18 * 4 + 16 = 88 bytes, past 84
  init.tracks.push_back(late);
  p.objects[0].scripts.push_back(init);
  EXPECT_EQ(Load(Write(p)), nullptr);

  p.objects[0].scripts[0].tracks[0].offset = 17;  // ends at 84: fits
  FEPackage* fits = Load(Write(p));
  EXPECT_NE(fits, nullptr);
  delete fits;

  // Names its target by property number instead of by offset. It replaces the track that fitted,
  // so the refusal comes from the number.
  FngTrack indexed;
  indexed.byIndex = true;
  indexed.propertyIndex = 7;  // an image has no property 7
  indexed.type = 6;
  p.objects[0].scripts[0].tracks = {indexed};
  EXPECT_EQ(Load(Write(p)), nullptr);
}

TEST_F(FEPackageReaderTest, RefusesParentsThatAreNotEarlierGroups) {
  // Parent 9 is a real group but is written after the child, so refusing it shows that order
  // matters as well as kind. The package after the loop puts the same group ahead of the child and
  // loads.
  for (uint32_t parent : {5u, 6u, 9u}) {
    SCOPED_TRACE(parent);
    FngPackage p;
    p.name = "parents.fng";
    p.objects.push_back(Image(6, "NotAGroup", 1.0f));
    FngObject child = Image(5, "Child", 1.0f);
    child.parent = parent;  // itself, an image, one not read yet
    p.objects.push_back(child);
    p.objects.push_back(Group(9, "Later", 1.0f));
    EXPECT_EQ(Load(Write(p)), nullptr);
  }
  FngPackage p;
  p.name = "parents.fng";
  p.objects.push_back(Group(9, "Group", 1.0f));
  FngObject child = Image(5, "Child", 1.0f);
  child.parent = 9;
  p.objects.push_back(child);
  FEPackage* package = Load(Write(p));
  ASSERT_NE(package, nullptr);
  auto* group = dynamic_cast<FEGroup*>(FEFirst<FEObject>(package->objects));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->children.count, 1u);
  delete package;
}

TEST_F(FEPackageReaderTest, RefusesLibraryChainsThatLoopOrRunDeeperThanSixteen) {
  // A library that itself names one further library, so links can be joined into a loop or a long
  // chain.
  auto chainLink = [](const std::string& name, const std::string& next) {
    FngPackage p = LibraryPackage(name);
    p.libraries = {next};
    return Write(p);
  };
  host.images["a.fng"] = chainLink("a.fng", "b.fng");
  host.images["b.fng"] = chainLink("b.fng", "a.fng");
  EXPECT_EQ(Load(host.images["a.fng"], true), nullptr);
  // The one fetch is b.fng. The first package came in as bytes, and when b.fng names a.fng the
  // load is refused without asking the host for it.
  EXPECT_EQ(host.fetches, 1);

  // The last link names l20.fng, which has no image, so this chain would be refused even without a
  // depth limit. The bound on fetches is what shows the limit: following the chain to its end
  // would take at least 19.
  for (int i = 0; i < 20; ++i)
    host.images["l" + std::to_string(i) + ".fng"] = chainLink("l" + std::to_string(i) + ".fng", "l" + std::to_string(i + 1) + ".fng");
  host.fetches = 0;
  EXPECT_EQ(Load(host.images["l0.fng"], true), nullptr);
  EXPECT_LE(host.fetches, 16);
}

TEST_F(FEPackageReaderTest, RefusesLibraryIdentityUnderThreeCharactersAndObjectsWithoutInit) {
  FngPackage lib = LibraryPackage("lib.fng");
  lib.source = "AB";
  EXPECT_EQ(Load(Write(lib), true), nullptr);

  std::vector<uint8_t> image = Write(RichPackage());
  host.images["lib.fng"] = Write(LibraryPackage("lib.fng"));
  // The script is marked as Init in two places, the id in Sh and the text in Sn, and both are
  // altered so that neither can identify it.
  const size_t sh = At(image, "Sh", 2);
  Put32(image, sh + 4, 0x1234);  // the script's id is no longer "Init"
  image[At(image, "Sn", 2) + 4] = 'X';
  EXPECT_EQ(Load(image), nullptr);
}

// The fuzz target's input: the package's length, the package, the library.
std::vector<uint8_t> FuzzInput(const std::vector<uint8_t>& package, const std::vector<uint8_t>& library = {}) {
  std::vector<uint8_t> input;
  // The length prefix marks where the package ends and the library begins. Without a library the
  // input stops at the end of the package.
  Add32(input, static_cast<uint32_t>(package.size()));
  Add(input, package);
  Add(input, library);
  return input;
}

TEST(FEPackageReaderFuzzSeeds, AreWhatTheWriterMakesNow) {
  const std::vector<uint8_t> library = Write(LibraryPackage("lib.fng"));
  ExpectFuzzSeed("fng", "hand-made", FuzzInput(HandMadePackage()));
  ExpectFuzzSeed("fng", "every-chunk", FuzzInput(Write(RichPackage()), library));
  ExpectFuzzSeed("fng", "library", FuzzInput(library));
  FngPackage kinds;
  kinds.name = "kinds.fng";
  kinds.buttons = 2;
  // Added first because the objects made in the loop name it as parent, and a parent has to be
  // read before its children.
  kinds.objects.push_back(Group(50, "Group", 1.0f));
  for (uint32_t kind = 1; kind <= 12; ++kind) {
    if (kind == 5) continue;
    FngObject o = Image(kind, "Kind" + std::to_string(kind), 1.0f + static_cast<float>(kind));
    o.kind = kind;
    o.parent = 50;
    // Kinds 1 and 2 get this flag, which matches the button count of 2 set above and checked after
    // the load.
    o.flags = kind < 3 ? 0x10000000 : 0;
    if (kind == 2) {
      o.props.resize(17);
      o.label = "LABEL";
      o.labelHash = 7;
      o.capacity = 12;
      o.text = u"Wide";
      o.layout = std::array<uint32_t, 3>{1, 2, 3};
    } else if (kind != 1 && kind != 9 && kind != 10) {
      o.props.resize(17);
    }
    if (kind == 1 || kind == 9 || kind == 10) o.image = kind;
    FngScript init = Script("Init", 60, kind % 2);
    FngTrack track;
    // Kind 3 is the one case of a track addressed by property number; the other kinds use offset
    // 0.
    track.byIndex = kind == 3;
    track.type = kind == 3 ? 4 : 6;
    track.propertyIndex = 2;
    track.offset = kind == 3 ? 7 : 0;
    // The remainders spread the values over the kinds: interpolation takes 0 to 4, with 0 coming
    // from kind 10 alone since 5 is skipped, and the time mode takes 0 to 2.
    track.interpolation = static_cast<uint8_t>(kind % 5);
    track.timeMode = static_cast<uint8_t>(kind % 3);
    track.length = 60;
    track.keys = {Key(0, {0, 0, 0, 0}), Key(0, {1, 2, 3, 255}), Key(30, {9, 8, 7, 255})};
    init.tracks.push_back(track);
    init.events = {{0x11111111, 0, 10}, {0x22222222, -4, 20}, {0x1B3909AA, static_cast<int32_t>(kind), 30}};
    init.following = kind == 4 ? fnggen::FngHash("Next") : 0;
    o.scripts.push_back(init);
    o.scripts.push_back(Script("Next", 40, 0));
    // While Init is current this starts Next, otherwise it sends a message; the two commands after
    // the closing 1281 are outside the condition.
    o.responses.push_back({0x11111111, {{768, init.id, std::nullopt, 0}, {0, fnggen::FngHash("Next"), std::nullopt, 0},
                                        {1280, 0, std::nullopt, 0}, {1, 0x33333333, std::nullopt, -4}, {1281, 0, std::nullopt, 0},
                                        {704, 0, std::nullopt, 0}, {516, 0, "kinds.fng", 0}}});
    kinds.objects.push_back(o);
  }
  kinds.packageResponses.push_back({0x22222222, {{3, 0x44444444, std::nullopt, 0}, {262, 0, std::nullopt, 0}}});
  // No object has id 99, and the package still has to load with it in the table.
  kinds.targets.push_back({0x11111111, {1, 2, 3, 99}});
  ExpectFuzzSeed("fng", "every-kind", FuzzInput(Write(kinds)));
  FakeFEngHost host;
  FEngine engine;
  engine.host = &host;
  const std::vector<uint8_t> image = Write(kinds);
  FEPackage* loaded = engine.LoadPackage(image.data(), image.size(), false);
  ASSERT_NE(loaded, nullptr) << "the seed reaches the engine";
  EXPECT_EQ(loaded->buttonMap.count, 2u);
  delete loaded;
  std::vector<uint8_t> truncated = Write(RichPackage());
  // The size word at the front still announces the full section, so the section runs past the end
  // of what is left.
  truncated.resize(truncated.size() / 2);
  ExpectFuzzSeed("fng", "truncated", FuzzInput(truncated, library));
}

}  // namespace
