/*
 * Checks a binary stream that writes, reads back and compares records described by field tables. A
 * table goes through CDesyncChecker::AddBlock into a CStateBlock, which holds the fields sorted by
 * offset and a second list with neighbours merged. A pass then opens an object, processes the
 * block and closes the object, and the stream's mode decides what happens to the bytes. The
 * stream's mask selects the fields, and the block remembers where its latest pass began. Compare
 * passes report through the shared CDesyncLog, which buffers, so it has to be closed before its
 * text is examined.
 */
#include "cmn/ai/state/state_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The members leave no padding: the offsets are 0, 4, 8, 12, 16, 18, 19, 20 and 24, and the size
// is 32. The whole-record memcmp relies on this, and the offsets in kRecordFields must follow any
// change here.
struct Record {
  int32_t first;
  int32_t second;
  uint32_t skater;  // a pointer word streamed as a handle of kind 14
  int32_t third;
  int16_t shortValue;
  uint8_t charValue;
  uint8_t goalieOnly;  // mask 2
  float floatValue;
  char text[8];
};

// An entry is type, mask, offset, size. Mask 3 puts a field in the streams of mask 1 and of mask
// 2, while the byte at offset 19 is in mask 2 alone. The entries are out of offset order, so
// AddBlock has sorting to do.
constexpr StateField kRecordFields[] = {
    {STATE_INT, 3, 12, 4},   {STATE_SHORT, 3, 16, 2}, {STATE_CHAR, 3, 18, 1}, {STATE_CHAR, 2, 19, 1},
    {STATE_FLOAT, 3, 20, 4}, {STATE_STRING, 3, 24, 8}, {STATE_INT, 3, 0, 4},  {STATE_INT, 3, 4, 4},
    {14, 3, 8, 4},
};

// A word is 0x1000 plus 16 per handle, so 0x1050 becomes 5. The null word needs -1, since 0 is
// already the handle of word 0x1000.
int32_t ToSkaterHandle(uint32_t word) { return word == 0 ? -1 : static_cast<int32_t>(word - 0x1000) / 16; }
// The inverse: 5 becomes 0x1050 and a negative handle the null word. A read restores the written
// word only while both functions agree.
uint32_t FromSkaterHandle(int32_t handle) {
  return handle < 0 ? 0 : 0x1000u + static_cast<uint32_t>(handle) * 16u;
}

// The log writes into a string of the fixture. TearDown runs before that string is destroyed, so
// the log is gone before its target.
class StateStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CDesyncLog::Get()->SetConverters(14, ToSkaterHandle, FromSkaterHandle);
    CDesyncLog::Get()->OpenString(&text);
  }
  void TearDown() override { CDesyncLog::Destroy(); }

  // One pass in whatever mode the stream is in; a new stream writes. The chain stops at the first
  // refusal, so after a failed block the object is never ended.
  bool Pass(CDesyncChecker& stream, CStateBlock& block, Record& record) {
    return stream.BeginObject("Record", &record) && stream.ProcessBlock(&block) && stream.EndObject();
  }

  std::string text;
};

// Values that show a wrong width or sign: -300 needs both bytes of the short, and 200 would turn
// negative in a signed char. The skater word 0x1050 stands for handle 5, and the bytes after
// "Blue" are zero.
Record Sample() {
  Record record{};
  record.first = 7;
  record.second = -9;
  record.skater = 0x1000 + 5 * 16;
  record.third = 123456;
  record.shortValue = -300;
  record.charValue = 200;
  record.goalieOnly = 9;
  record.floatValue = 1.5f;
  std::strcpy(record.text, "Blue");
  return record;
}

TEST_F(StateStreamTest, ReadBackRestoresTheWrittenBytesThroughTheHandleConverters) {
  CStateBlock block;
  ASSERT_TRUE(CDesyncChecker::AddBlock(&block, kRecordFields, 9));
  Record record = Sample();
  const Record written = record;
  CDesyncChecker stream(64, 1);
  ASSERT_TRUE(Pass(stream, block, record));
  // 4+4 ints merge, the handle stands alone, then int, short, char run, the
  // goalie byte (mask 2) is skipped, float and string continue the run.
  EXPECT_EQ(stream.Cursor(), 31);
  // The slot is the stream's mask, not a running count.
  EXPECT_EQ(block.blockStart[1], 0);
  int32_t handle;
  // The two merged ints fill bytes 0 to 7, so the handle begins at 8.
  std::memcpy(&handle, stream.Data() + 8, 4);
  EXPECT_EQ(handle, 5) << "the pointer word is stored as its handle";

  // With the record overwritten, a field that matches afterwards can only have come from the
  // stream.
  std::memset(&record, 0x5A, sizeof record);
  // Setting the mode also rewinds, so the read starts at byte 0 although the write left the cursor
  // at 31.
  stream.SetMode(CDesyncChecker::kRead, nullptr);
  ASSERT_TRUE(Pass(stream, block, record));
  record.goalieOnly = written.goalieOnly;  // not in a mask-1 stream: left as it was
  EXPECT_EQ(std::memcmp(&record, &written, sizeof record), 0);
}

TEST_F(StateStreamTest, AdjacentFieldsMergeUnlessAHandleSeparatesThem) {
  CStateBlock block;
  ASSERT_TRUE(CDesyncChecker::AddBlock(&block, kRecordFields, 9));
  ASSERT_EQ(block.full.size(), 9u);
  std::vector<int32_t> offsets;
  for (const StateField& field : block.full) offsets.push_back(field.offset);
  EXPECT_EQ(offsets, (std::vector<int32_t>{0, 4, 8, 12, 16, 18, 19, 20, 24}));
  // A change of mask also ends a run: the bytes at 18 and 19 touch, but have masks 3 and 2. The
  // goalie byte therefore stands alone, and the float starts a new run behind it.
  ASSERT_EQ(block.merged.size(), 5u);
  EXPECT_EQ(block.merged[0].type, STATE_AGGREGATE);
  EXPECT_EQ(block.merged[0].size, 8);
  EXPECT_EQ(block.merged[1].type, 14);
  EXPECT_EQ(block.merged[2].type, STATE_AGGREGATE);
  EXPECT_EQ(block.merged[2].size, 7) << "int, short and char of mask 3";
  EXPECT_EQ(block.merged[3].mask, 2);
  EXPECT_EQ(block.merged[4].size, 12) << "float and string";

  // The same fields unmerged (each its own mask) write the same bytes.
  StateField separate[9];
  std::memcpy(separate, kRecordFields, sizeof separate);
  // Table entries 0, 2, 4, 6 and 8 get mask 1. Sorted by offset, the masks are then 1, 3, 1, 1, 3,
  // 1, 2, 1, 3. The only equal neighbours are the handle at 8 and the int at 12, which cannot
  // merge, yet a mask-1 stream still takes the same eight fields.
  for (int i = 0; i < 9; i += 2) separate[i].mask = 1;
  CStateBlock unmerged;
  ASSERT_TRUE(CDesyncChecker::AddBlock(&unmerged, separate, 9));
  Record record = Sample();
  CDesyncChecker a(64, 1), b(64, 1);
  ASSERT_TRUE(Pass(a, block, record));
  ASSERT_TRUE(Pass(b, unmerged, record));
  ASSERT_EQ(a.Cursor(), b.Cursor());
  EXPECT_EQ(std::memcmp(a.Data(), b.Data(), static_cast<size_t>(a.Cursor())), 0);
}

// Stream bytes follow the sorted order, so a tie has to resolve the same way each time. Offsets 8,
// 0, 0, 4 become 0, 0, 4, 8, with the char still ahead of the short as in the table.
TEST_F(StateStreamTest, EqualOffsetsKeepTheirOrderWhenSorted) {
  const StateField table[] = {{STATE_INT, 1, 8, 4}, {STATE_CHAR, 1, 0, 1}, {STATE_SHORT, 1, 0, 2},
                              {STATE_FLOAT, 1, 4, 4}};
  CStateBlock block;
  ASSERT_TRUE(CDesyncChecker::AddBlock(&block, table, 4));
  EXPECT_EQ(block.full[0].type, STATE_CHAR);
  EXPECT_EQ(block.full[1].type, STATE_SHORT);
  EXPECT_EQ(block.full[2].type, STATE_FLOAT);
  EXPECT_EQ(block.full[3].type, STATE_INT);
}

// value0 and value1 are the raw contents of the two streams. The line is the text expected between
// the object's tags, and is empty when nothing should be logged.
struct CompareRow {
  int32_t type;
  int32_t size;
  std::vector<uint8_t> value0;
  std::vector<uint8_t> value1;
  const char* line;
};

// Two pointers in braces select the range constructor, since a pointer does not convert to a byte
// of an initializer list.
std::vector<uint8_t> Bytes(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  return {bytes, bytes + size};
}
// The template argument fixes the width: Bytes<int16_t>(-2) gives two bytes, where a plain -2
// would give the four of an int.
template <typename T>
std::vector<uint8_t> Bytes(T value) {
  return Bytes(&value, sizeof value);
}

TEST_F(StateStreamTest, CompareWritesTheLineOfEachType) {
  const float v0[3] = {1, 2, 3}, v1[3] = {1, 2, 4};
  const int32_t t0[3] = {0x105, 6, 7}, t1[3] = {0x205, 6, 8};  // only the id byte counts of the first word
  // Equality depends on the type. Floats compare as numbers, so 0.0 and -0.0 are ok although their
  // bytes differ. Strings compare over their full size, so a difference behind the terminator is a
  // desynch even though both print as "ab". A trace that is zero on both sides logs nothing, and
  // an aggregate is reported byte by byte with offsets.
  const CompareRow rows[] = {
      {STATE_CHAR, 1, {250}, {3}, "<desynch> NAME=\"(null)\" TYPE=\"char\" VALUE0=\"250\" VALUE1=\"3\" </desynch>\n"},
      {STATE_BOOL, 1, {1}, {1}, "<ok> NAME=\"(null)\" TYPE=\"bool\" VALUE=\"1\" </ok>\n"},
      {STATE_SHORT, 2, Bytes<int16_t>(-2), Bytes<int16_t>(2),
       "<desynch> NAME=\"(null)\" TYPE=\"short\" VALUE0=\"-2\" VALUE1=\"2\" </desynch>\n"},
      {STATE_INT, 4, Bytes<int32_t>(-70000), Bytes<int32_t>(5),
       "<desynch> NAME=\"(null)\" TYPE=\"int\" VALUE0=\"-70000\" VALUE1=\"5\" </desynch>\n"},
      {STATE_LONG, 4, Bytes<int32_t>(-1), Bytes<int32_t>(1),
       "<desynch> NAME=\"(null)\" TYPE=\"long\" VALUE0=\"-1\" VALUE1=\"1\" </desynch>\n"},
      {STATE_FLOAT, 4, Bytes(0.5f), Bytes(0.25f),
       "<desynch> NAME=\"(null)\" TYPE=\"float\" VALUE0=\"0.500000\" VALUE1=\"0.250000\" </desynch>\n"},
      {STATE_FLOAT, 4, Bytes(0.0f), Bytes(-0.0f), "<ok> NAME=\"(null)\" TYPE=\"float\" VALUE=\"0.000000\" </ok>\n"},
      {STATE_STRING, 6, Bytes("ab\0xyz", 6), Bytes("ab\0xzz", 6),
       "<desynch> NAME=\"(null)\" TYPE=\"string\" VALUE0=\"ab\" VALUE1=\"ab\" </desynch>\n"},
      {STATE_STRING, 3, Bytes("abc", 3), Bytes("abc", 3),
       "<ok> NAME=\"(null)\" TYPE=\"string\" VALUE=\"abc\" </ok>\n"},
      {STATE_ANGLE, 4, Bytes(1.0f), Bytes(2.0f),
       "<desynch> NAME=\"(null)\" TYPE=\"CAngle\" VALUE0=\"1.000000\" VALUE1=\"2.000000\" </desynch>\n"},
      {STATE_VECTOR, 12, Bytes(v0, 12), Bytes(v1, 12),
       "<desynch> NAME=\"(null)\" TYPE=\"CFVector3\" VALUE0=\"1.000000 2.000000 3.000000\" "
       "VALUE1=\"1.000000 2.000000 4.000000\" </desynch>\n"},
      {STATE_TRACE, 12, Bytes(t0, 12), Bytes(t1, 12),
       "<desynch> NAME=\"(null)\" TYPE=\"DesyncTrace\" VALUE0=\"id=5 stack=6 param=7\" "
       "VALUE1=\"id=5 stack=6 param=8\" </desynch>\n"},
      {STATE_TRACE, 12, Bytes(t0, 12), Bytes(t0, 12),
       "<ok> NAME=\"(null)\" TYPE=\"DesyncTrace\" VALUE=\"id=5 stack=6 param=7\" </ok>\n"},
      {STATE_TRACE, 12, std::vector<uint8_t>(12, 0), std::vector<uint8_t>(12, 0), ""},
      {STATE_AGGREGATE, 2, {1, 2}, {1, 3},
       "<aggregate> NAME=\"(null)\"<ok> OFFSET=\"0\" VALUE=\"1\" </ok>\n"
       "<desynch> OFFSET=\"1\" VALUE0=\"2\" VALUE1=\"3\" </desynch>\n</aggregate>"},
      {14, 4, Bytes<int32_t>(3), Bytes<int32_t>(3), "<ok> NAME=\"(null)\" TYPE=\"handle (14)\" VALUE=\"3\" </ok>\n"},
      {13, 4, Bytes<int32_t>(3), Bytes<int32_t>(4),
       "<desynch> NAME=\"(null)\" TYPE=\"handle (13)\" VALUE0=\"3\" VALUE1=\"4\" </desynch>\n"},
  };
  for (const CompareRow& row : rows) {
    SCOPED_TRACE(row.line);
    const StateField field = {row.type, 1, 0, row.size};
    CStateBlock block;
    ASSERT_TRUE(CDesyncChecker::AddBlock(&block, &field, 1));
    // Streams carry handles as written: load the raw bytes.
    CDesyncChecker a(16, 1), b(16, 1);
    ASSERT_TRUE(a.Load(row.value0.data(), row.size));
    ASSERT_TRUE(b.Load(row.value1.data(), row.size));
    // The log appends to the string, so the previous row's text has to go before an exact
    // comparison.
    text.clear();
    a.SetMode(CDesyncChecker::kCompare, &b);
    uint8_t scratch[16] = {};
    ASSERT_TRUE(a.BeginObject("R", scratch));
    ASSERT_TRUE(a.ProcessBlock(&block));
    ASSERT_TRUE(a.EndObject());
    // Closing flushes the buffered text; before this the string may still lack the lines.
    CDesyncLog::Get()->Close();
    // The opening tag carries the object's address, which differs between runs, so it is formatted
    // here, cut to its low 32 bits as in the log.
    std::string expected = "<R this=\"0x" + [&] {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%x", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(scratch)));
      return std::string(hex);
    }() + "\">\n" + row.line + "</R>\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(b.Cursor(), row.size) << "the partner advances in step";
    // Close detached the log, and without reopening it the next row's output would be dropped.
    CDesyncLog::Get()->OpenString(&text);
  }
}

TEST_F(StateStreamTest, IdenticalSnapshotsCompareAllOk) {
  CStateBlock block;
  ASSERT_TRUE(CDesyncChecker::AddBlock(&block, kRecordFields, 9));
  Record record = Sample();
  CDesyncChecker first(64, 1);
  ASSERT_TRUE(Pass(first, block, record));
  // The copy has the same bytes but starts at cursor 0, ready to be the partner.
  CDesyncChecker second(first);
  EXPECT_EQ(second.Cursor(), 0);
  text.clear();
  first.SetMode(CDesyncChecker::kCompare, &second);
  ASSERT_TRUE(Pass(first, block, record));
  CDesyncLog::Get()->Close();
  EXPECT_EQ(text.find("desynch"), std::string::npos);
  size_t lines = 0;
  // Compare passes work on the sorted fields, not the merged runs, so a difference can be named by
  // field. Nine fields less the goalie byte give eight lines.
  for (size_t at = text.find("<ok>"); at != std::string::npos; at = text.find("<ok>", at + 1)) ++lines;
  EXPECT_EQ(lines, 8u) << "every field of mask 1, unmerged";
}

TEST_F(StateStreamTest, RewriteAndSingleFieldReadUseTheRecordedStart) {
  CStateBlock block;
  ASSERT_TRUE(CDesyncChecker::AddBlock(&block, kRecordFields, 9));
  Record other = Sample();
  Record record = Sample();
  CDesyncChecker stream(128, 1);
  ASSERT_TRUE(Pass(stream, block, other));
  // The second pass puts the block's start at 31 instead of 0, so code that ignored the recorded
  // start would touch the first copy.
  ASSERT_TRUE(Pass(stream, block, record));
  EXPECT_EQ(block.blockStart[1], 31);
  record.third = 99;
  // Overwrites bytes 31 to 61 in place. The first copy keeps 123456 in its third field, so reading
  // 99 below proves which copy was used.
  ASSERT_TRUE(stream.RewriteBlock(&block, &record));
  EXPECT_EQ(stream.Cursor(), 62) << "cursor restored";

  Record target{};
  // The field is named by its offset in the record, and the call works without leaving write mode.
  // It returns 0 and leaves the target alone when no field of this stream starts at that offset:
  // 19 has the other mask, and 2 lies inside the first int.
  EXPECT_EQ(stream.ReadField(&block, 12, &target), 1);
  EXPECT_EQ(target.third, 99);
  EXPECT_EQ(stream.ReadField(&block, 8, &target), 1);
  EXPECT_EQ(target.skater, record.skater) << "a handle is converted back";
  EXPECT_EQ(stream.ReadField(&block, 19, &target), 0) << "the goalie byte is not in this stream";
  EXPECT_EQ(stream.ReadField(&block, 2, &target), 0);
  EXPECT_EQ(target.goalieOnly, 0);
}

TEST_F(StateStreamTest, MaskTwoStreamUsesSlotTwo) {
  CStateBlock block;
  ASSERT_TRUE(CDesyncChecker::AddBlock(&block, kRecordFields, 9));
  Record record = Sample();
  CDesyncChecker stream(64, 2);
  ASSERT_TRUE(Pass(stream, block, record));
  EXPECT_EQ(block.blockStart[2], 0);
  EXPECT_EQ(block.blockStart[1], -1);
  EXPECT_EQ(stream.Cursor(), 32) << "every field including the goalie byte";
  // Freeing clears the recorded starts to -1 and leaves the two lists equally long, where they
  // held 5 and 9 entries.
  CDesyncChecker::FreeBlock(&block);
  EXPECT_EQ(block.blockStart[2], -1);
  EXPECT_EQ(block.merged.size(), block.full.size());
}

TEST_F(StateStreamTest, StreamsPastTheirBoundsAreRefused) {
  CStateBlock block;
  ASSERT_TRUE(CDesyncChecker::AddBlock(&block, kRecordFields, 9));
  Record record = Sample();

  CDesyncChecker small(30, 1);
  EXPECT_FALSE(Pass(small, block, record)) << "31 bytes do not fit in 30";
  EXPECT_TRUE(small.Refused());
  EXPECT_FALSE(small.ProcessBlock(&block)) << "a refused stream stays refused until its next pass";

  CDesyncChecker full(64, 1);
  ASSERT_TRUE(Pass(full, block, record));
  CDesyncChecker truncated(20, 1);
  EXPECT_FALSE(truncated.Load(full.Data(), 64)) << "saved bytes longer than the stream";
  // Twenty bytes hold everything up to the char at 18. The float would need bytes 19 to 22, so the
  // read is refused there.
  ASSERT_TRUE(truncated.Load(full.Data(), 20));
  truncated.SetMode(CDesyncChecker::kRead, nullptr);
  Record target{};
  EXPECT_FALSE(Pass(truncated, block, target));
  CDesyncChecker partner(20, 1);
  full.SetMode(CDesyncChecker::kCompare, &partner);
  EXPECT_FALSE(Pass(full, block, record)) << "the partner is shorter";

  CDesyncChecker deep(8, 1);
  // Opening an object puts no bytes in the stream, so the nesting limit is reached here and not
  // the 8-byte capacity.
  for (int i = 0; i < STATE_STACK_DEPTH; ++i) ASSERT_TRUE(deep.BeginObject("R", &record));
  EXPECT_FALSE(deep.BeginObject("R", &record)) << "a 33rd object";
  CDesyncChecker empty(8, 1);
  EXPECT_FALSE(empty.EndObject());
  EXPECT_FALSE(empty.ProcessBlock(&block)) << "no object to read from";
}

TEST_F(StateStreamTest, DescriptorsNoStreamCanCarryAreRefused) {
  // One broken rule per entry: a string over 256 bytes, a handle that is not 4 bytes, an int that
  // is not 4 bytes, an unknown type and a negative offset. A refused table must leave the block
  // empty.
  const StateField bad[] = {
      {STATE_STRING, 1, 0, 257}, {14, 1, 0, 8}, {STATE_INT, 1, 0, 2}, {16, 1, 0, 4}, {STATE_CHAR, 1, -4, 1},
  };
  for (const StateField& field : bad) {
    CStateBlock block;
    EXPECT_FALSE(CDesyncChecker::AddBlock(&block, &field, 1)) << field.type << " " << field.size;
    EXPECT_TRUE(block.full.empty());
  }
  // The longest string accepted, one byte below the refused 257.
  const StateField longest = {STATE_STRING, 1, 0, 256};
  CStateBlock block;
  EXPECT_TRUE(CDesyncChecker::AddBlock(&block, &longest, 1));
}

TEST_F(StateStreamTest, TheLogBuffersUpTo5000BytesAndDropsTextWhenClosed) {
  CDesyncLog* log = CDesyncLog::Get();
  // With its newline a line is 100 bytes. The flush happens before the new line is stored, so the
  // 50th stays buffered until Close.
  std::string line(99, 'x');
  for (int i = 0; i < 50; ++i) log->Print("%s\n", line.c_str());
  EXPECT_EQ(text.size(), 4900u) << "the 50th line reaches 5,000 and flushes the 49 before it";
  log->Close();
  EXPECT_EQ(text.size(), 5000u);
  log->Print("dropped\n");
  EXPECT_EQ(text.size(), 5000u);
}

}  // namespace
