// Packed tables keep their texts in a string heap, optionally compressed with a
// prefix code whose decoding tree stands at the start of the heap. The encoder
// here writes such heaps the way the image writer will.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tdb_fixture.h"

namespace {

constexpr TdbCode PACK_TABLE = TDB_Code("KCAP");
constexpr TdbCode TEXT_FIELD = 200;

// The tree is written first, so its root is node 0, and each text is appended after it. For the
// alphabet "AB" the tree is the four bytes 0, 'A', 0, 'B', and the first text lands at offset 4.
class HeapWriter {
 public:
  // Compressed heaps start with a decoding tree for the alphabet: node k holds
  // entries 2k and 2k + 1 of {next node, character}.
  explicit HeapWriter(const std::string& alphabet = "") {
    if (!alphabet.empty()) addNode(alphabet, "");
  }

  // A text with its length in lengthBytes big-endian bytes; returns its offset.
  uint32_t Add(const std::string& text, int lengthBytes, bool compressed) {
    return AddWithLength(text, uint32_t(text.size()), lengthBytes, compressed);
  }

  // The stored length may differ from the text's own, which lets a test claim more characters than
  // the heap holds. It counts characters, not coded bytes, and the returned offset is that of its
  // first byte.
  uint32_t AddWithLength(const std::string& text, uint32_t length, int lengthBytes, bool compressed) {
    const uint32_t offset = uint32_t(heap.size());
    for (int i = lengthBytes - 1; i >= 0; --i) heap.push_back(uint8_t(length >> (8 * i)));
    if (!compressed) {
      heap.insert(heap.end(), text.begin(), text.end());
      return offset;
    }
    std::string bits;
    for (char c : text) bits += codes.at(c);
    // Codes fill each byte from its highest bit down, and zero bits pad the last one. With the
    // alphabet "AB", "ABBA" gives 0110 and so the single byte 0x60.
    for (size_t i = 0; i < bits.size(); i += 8) {
      uint8_t byte = 0;
      for (size_t b = 0; b < 8; ++b) byte = uint8_t(byte << 1 | (i + b < bits.size() && bits[i + b] == '1'));
      heap.push_back(byte);
    }
    return offset;
  }

  std::vector<uint8_t> heap;

 private:
  void addNode(const std::string& characters, const std::string& prefix) {
    const size_t node = heap.size() / 4;
    // The node is reserved before its children are written, so a child's number is higher than its
    // parent's. Node 0 is thus never a child, and a next node of 0 can mark an entry that holds a
    // character.
    heap.resize(heap.size() + 4, 0);
    // The first half takes the odd character: " ADEHLORW" splits into " ADEH" and "LORW", and in
    // the end L gets the code 100 and the space 0000.
    const std::string halves[2] = {characters.substr(0, (characters.size() + 1) / 2),
                                   characters.substr((characters.size() + 1) / 2)};
    for (int bit = 0; bit < 2; ++bit) {
      if (halves[bit].empty()) continue;
      const size_t entry = 2 * node + bit;
      const std::string code = prefix + char('0' + bit);
      if (halves[bit].size() == 1) {
        heap[2 * entry + 1] = uint8_t(halves[bit][0]);
        codes[halves[bit][0]] = code;
      } else {
        // The recursive call takes the next free node number, which is the heap's present size
        // divided by four.
        heap[2 * entry] = uint8_t(heap.size() / 4);
        addNode(halves[bit], code);
      }
    }
  }

  std::map<char, std::string> codes;
};

class TdbHeapText : public TdbTest {
 protected:
  // A packed table of one heap-text field of the given type, one row per offset.
  TdbTable* Packed(const HeapWriter& writer, uint32_t type, bool compressed, const std::vector<uint32_t>& offsets) {
    // Rows go in while the field is still a plain 32-bit number, so they store the offset itself;
    // heap, type and flag follow. The offset 0xFFFFFFFF passes through int32_t as -1 and keeps its
    // bits.
    TdbTable* table = MakeTable(PACK_TABLE, {FieldSpec(TDB_FIELD_UNSIGNED, TEXT_FIELD, 32)}, uint16_t(offsets.size()));
    for (uint32_t offset : offsets) Insert(table, {IntValue(TEXT_FIELD, int32_t(offset))});
    void* heap = nullptr;
    EXPECT_EQ(TDB_Allocate(table->slot->context, writer.heap.size(), &heap, "test"), TDB_OK);
    std::memcpy(heap, writer.heap.data(), writer.heap.size());
    table->heap = static_cast<uint8_t*>(heap);
    table->heapSize = uint32_t(writer.heap.size());
    table->fields[0].type = type;
    table->flags |= compressed ? TDB_FLAG_COMPRESSED : TDB_FLAG_HEAP;
    return table;
  }

  static int Read(const TdbTable* table, uint16_t row, std::string* text, size_t size = 300) {
    // With the buffer full of 'x', an empty result can only come from a zero byte that the read
    // wrote.
    std::vector<char> buffer(size, 'x');
    const int status = TDB_ReadField(table, table->fields[0], table->Record(row), buffer.data(), buffer.size());
    *text = buffer.data();
    return status;
  }
};

TEST_F(TdbHeapText, CompressedTextsDecodeThroughTheTree) {
  const std::string alphabet = " ADEHLORW";
  HeapWriter writer(alphabet);
  const std::string texts[] = {"HELLO WORLD", "", "A", "WOOL", std::string(300, 'D')};
  std::vector<uint32_t> offsets;
  for (const std::string& text : texts) offsets.push_back(writer.Add(text, 2, true));
  offsets.push_back(0xFFFFFFFFu);
  const TdbTable* table = Packed(writer, TDB_FIELD_HEAP_TEXT16, true, offsets);
  // The 300 characters come back as 255 although the buffer has room for more. The offset
  // 0xFFFFFFFF reads as an empty text, while the test of refusals below expects an error for 5000.
  const std::string expected[] = {"HELLO WORLD", "", "A", "WOOL", std::string(255, 'D'), ""};
  for (uint16_t row = 0; row < 6; ++row) {
    std::string text;
    EXPECT_EQ(Read(table, row, &text), TDB_OK) << row;
    EXPECT_EQ(text, expected[row]) << row;
  }
}

TEST_F(TdbHeapText, PlainTextsCarryTheirLengthIn1To4Bytes) {
  const struct {
    uint32_t type;
    int lengthBytes;
  } kinds[] = {{TDB_FIELD_HEAP_TEXT8, 1}, {TDB_FIELD_HEAP_TEXT16, 2}, {TDB_FIELD_HEAP_TEXT32, 4}};
  for (const auto& kind : kinds) {
    HeapWriter writer;
    const uint32_t first = writer.Add("Quorvel Arena", kind.lengthBytes, false);
    const uint32_t second = writer.Add("", kind.lengthBytes, false);
    const TdbTable* table = Packed(writer, kind.type, false, {first, second});
    std::string text;
    EXPECT_EQ(Read(table, 0, &text), TDB_OK);
    EXPECT_EQ(text, "Quorvel Arena");
    EXPECT_EQ(Read(table, 1, &text), TDB_OK);
    EXPECT_EQ(text, "");
    EXPECT_EQ(TDB_DropTable(0, PACK_TABLE), TDB_OK);
  }
}

TEST_F(TdbHeapText, TextsOutsideTheHeapOrTheTargetAreRefused) {
  HeapWriter writer("AB");
  const uint32_t fits = writer.Add("ABBA", 1, true);
  const uint32_t runsOver = writer.AddWithLength("AB", 40, 1, true);  // its bits end with the heap
  const TdbTable* table = Packed(writer, TDB_FIELD_HEAP_TEXT8, true, {fits, runsOver, 5000});
  std::string text;
  EXPECT_EQ(Read(table, 0, &text, 4), TDB_BAD_ARGUMENT);  // no room for the zero byte
  EXPECT_EQ(Read(table, 0, &text, 5), TDB_OK);
  EXPECT_EQ(text, "ABBA");
  EXPECT_EQ(Read(table, 1, &text), TDB_BAD_ARGUMENT);
  EXPECT_EQ(text, "");
  EXPECT_EQ(Read(table, 2, &text), TDB_BAD_ARGUMENT);

  HeapWriter plain;
  const uint32_t longer = plain.AddWithLength("short", 200, 4, false);
  const TdbTable* other = nullptr;
  EXPECT_EQ(TDB_DropTable(0, PACK_TABLE), TDB_OK);
  // This heap has 9 bytes, 4 of length and 5 of text. At offset 0 the length 200 runs past the
  // end; at offset 7 only two of the four length bytes are left.
  other = Packed(plain, TDB_FIELD_HEAP_TEXT32, false, {longer, uint32_t(plain.heap.size() - 2)});
  EXPECT_EQ(Read(other, 0, &text), TDB_BAD_ARGUMENT);
  EXPECT_EQ(Read(other, 1, &text), TDB_BAD_ARGUMENT);  // not even the length fits
}

}  // namespace
