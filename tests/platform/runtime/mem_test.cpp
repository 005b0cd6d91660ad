/*
 * Compares each copy and fill routine, and the calls that choose between them, with the C library
 * or a simple reference fill. Each comparison prepares two buffers with equal contents, runs one
 * routine on each and compares the working areas together with their guard bytes, so a stray write
 * next to the area fails as well. The CPU flags and the size threshold are globals that outlast a
 * test, so tests that depend on the choice set the flags themselves first.
 */
#include "platform/runtime/mem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/runtime/cpu.h"

namespace {

constexpr int kLongest = 300;
// Only this many bytes on each side are compared; a write farther out goes unnoticed.
constexpr int kGuard = 64;

struct CopyForm {
  const char* name;
  MemCopyRoutine copy;
};
struct SetForm {
  const char* name;
  MemSetRoutine set;
};

const CopyForm kCopyForms[] = {{"plain", MEM_copyplain},
                               {"mmx", MEM_copymmx},
                               {"sse", MEM_copysse},
                               {"movnt", MEM_copymovnt}};
const SetForm kSetForms[] = {{"plain", MEM_setplain},
                             {"mmx", MEM_setmmx},
                             {"sse", MEM_setsse},
                             {"movnt", MEM_setmovnt}};

// A buffer whose working area starts 32-byte aligned, with guard bytes around
// it. Contents and comparisons are relative to that start, so two buffers agree
// whatever address alignment their storage happens to get.
struct Buffer {
  // The extra 32 bytes pay for the alignment, which moves the start up by at most 31 and still
  // leaves a full guard behind the area.
  explicit Buffer(size_t size) : size(size), bytes(size + 2 * kGuard + 32) {
    uintptr_t base = reinterpret_cast<uintptr_t>(bytes.data()) + kGuard;
    // Rounds up to the next multiple of 32: an address 5 past a multiple moves up by 27, and one
    // already aligned stays.
    origin = ((base + 31) & ~uintptr_t{31}) - reinterpret_cast<uintptr_t>(bytes.data());
    // Before the start, i - origin wraps around as an unsigned value, but the low byte still comes
    // out the same in every buffer. As 131 is odd, any 256 neighbouring bytes all differ, so
    // misplaced data shows.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i - origin) * 131 + 7);
  }
  uint8_t* at(size_t offset) { return bytes.data() + origin + offset; }
  // The working area with its guards.
  std::vector<uint8_t> window() const {
    // Leaves out the spare bytes at both ends of the storage, whose number depends on the address.
    return {bytes.begin() + static_cast<std::ptrdiff_t>(origin - kGuard),
            bytes.begin() + static_cast<std::ptrdiff_t>(origin + size + kGuard)};
  }
  size_t size;
  size_t origin;
  std::vector<uint8_t> bytes;
};

// The fill as the rule says: single low bytes and low 16 bits before the first
// 4-aligned address, the pattern from there on, then 16-bit and byte pieces.
void referenceFill(uint8_t* to, uint32_t pattern, int count) {
  uint8_t p[4];
  std::memcpy(p, &pattern, 4);
  if ((reinterpret_cast<uintptr_t>(to) & 1) && count >= 1) {
    *to++ = p[0];
    count -= 1;
  }
  // With a single byte left at such an address this step is skipped, and the last line writes the
  // low byte instead.
  if ((reinterpret_cast<uintptr_t>(to) & 2) && count >= 2) {
    *to++ = p[0];
    *to++ = p[1];
    count -= 2;
  }
  // The pattern starts afresh at the aligned address, whatever the head wrote before it.
  for (; count >= 4; count -= 4, to += 4) std::memcpy(to, p, 4);
  // Needs a count that is not negative: -1 has this bit set too and would write.
  if (count & 2) {
    *to++ = p[0];
    *to++ = p[1];
  }
  if (count & 1) *to = p[0];
}

// Runs a copy and the C library's on two equal buffers; true when every byte,
// the guards included, agrees.
bool copyAgrees(MemCopyRoutine copy, size_t destinationOffset, size_t sourceOffset, int count) {
  // The 32 spare bytes leave room for offsets up to 31.
  Buffer ours(count + 32), theirs(count + 32), source(count + 32);
  // A sequence unlike the destination's own contents, so that bytes left uncopied show up.
  for (size_t i = 0; i < source.bytes.size(); ++i) source.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  copy(ours.at(destinationOffset), source.at(sourceOffset), count);
  std::memcpy(theirs.at(destinationOffset), source.at(sourceOffset), count);
  return ours.window() == theirs.window();
}

bool fillAgrees(MemSetRoutine set, size_t offset, uint32_t pattern, int count) {
  Buffer ours(count + 32), expected(count + 32);
  set(ours.at(offset), pattern, count);
  uint8_t byte = static_cast<uint8_t>(pattern);
  // A pattern of four equal bytes looks the same at every alignment, so memset can judge it;
  // 0x5A5A5A5A is 0x5A * 0x01010101. Other patterns depend on the address and need the reference.
  if (pattern == byte * 0x01010101u)
    std::memset(expected.at(offset), byte, count);
  else
    referenceFill(expected.at(offset), pattern, count);
  return ours.window() == expected.window();
}

TEST(Mem, EveryCopyFormMatchesTheCLibrary) {
  for (const CopyForm& form : kCopyForms)
    for (int alignment = 0; alignment < 32; ++alignment)
      for (int count = 0; count <= kLongest; ++count) {
        // Adding the count runs through all 32 source alignments for each destination without
        // another loop: alignment 1 with 30 bytes gives 35 % 32 = 3.
        size_t sourceAlignment = (alignment * 5 + count) % 32;
        ASSERT_TRUE(copyAgrees(form.copy, alignment, sourceAlignment, count))
            << form.name << " to +" << alignment << " from +" << sourceAlignment << ", " << count << " bytes";
      }
}

TEST(Mem, EveryFillFormMatchesTheCLibraryAndTheAlignmentRule) {
  // Only the last pattern, with four different bytes, can reveal a fill that starts at the wrong
  // byte of the pattern.
  const uint32_t patterns[] = {0, 0x5A5A5A5A, 0x44332211};
  for (const SetForm& form : kSetForms)
    for (uint32_t pattern : patterns)
      for (int alignment = 0; alignment < 32; ++alignment)
        for (int count = 0; count <= kLongest; ++count)
          ASSERT_TRUE(fillAgrees(form.set, alignment, pattern, count))
              << form.name << " " << std::hex << pattern << std::dec << " at +" << alignment << ", " << count
              << " bytes";
}

TEST(Mem, LargeAreas) {
  // Each count lies just past a power of two, leaving tails of 3, 17 and 5 bytes.
  const int counts[] = {4099, (1 << 20) + 17, (4 << 20) + 5};
  const size_t alignments[] = {1, 31};
  for (int count : counts)
    for (size_t alignment : alignments) {
      for (const CopyForm& form : kCopyForms)
        EXPECT_TRUE(copyAgrees(form.copy, alignment, 31 - alignment, count)) << form.name << " " << count;
      for (const SetForm& form : kSetForms)
        EXPECT_TRUE(fillAgrees(form.set, alignment, 0x44332211, count)) << form.name << " " << count;
    }
}

TEST(Mem, HeadAndTailOfAPatternFill) {
  struct Case {
    size_t alignment;
    int count;
    std::vector<uint8_t> bytes;
  };
  // In the first row, one byte 0x11 leads to +2 and 0x11 0x22 to +4; then comes one whole pattern,
  // and the remaining three bytes are a pair and a single: 1 + 2 + 4 + 2 + 1 = 10.
  const Case cases[] = {
      {1, 10, {0x11, 0x11, 0x22, 0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x11}},
      {3, 6, {0x11, 0x11, 0x22, 0x33, 0x44, 0x11}},
      {2, 1, {0x11}},
      {0, 7, {0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x11}},
  };
  for (const Case& c : cases)
    for (const SetForm& form : kSetForms) {
      Buffer buffer(64);
      form.set(buffer.at(c.alignment), 0x44332211, c.count);
      EXPECT_EQ(std::vector<uint8_t>(buffer.at(c.alignment), buffer.at(c.alignment) + c.count), c.bytes)
          << form.name << " at +" << c.alignment;
    }
}

TEST(Mem, NothingIsWrittenForZeroOrNegativeCounts) {
  const uint8_t source[8] = {};
  for (int count : {0, -1, -100}) {
    for (const CopyForm& form : kCopyForms) {
      // The odd address matters: a routine that aligned its destination before looking at the
      // count would write a byte here.
      Buffer ours(8), untouched(8);
      form.copy(ours.at(1), source, count);
      EXPECT_EQ(ours.window(), untouched.window()) << form.name << " " << count;
    }
    for (const SetForm& form : kSetForms) {
      Buffer ours(8), untouched(8);
      form.set(ours.at(1), 0xFFFFFFFF, count);
      EXPECT_EQ(ours.window(), untouched.window()) << form.name << " " << count;
    }
    Buffer ours(8), untouched(8);
    MEM_move(ours.at(2), ours.at(0), count);
    EXPECT_EQ(ours.window(), untouched.window()) << count;
  }
}

TEST(Mem, FlagsChooseTheImplementation) {
  struct Case {
    int32_t movnt, sse, mmx;
    MemCopyRoutine copy;
    MemSetRoutine set;
    MemSetRoutine clear;
  };
  // MOVNT wins over SSE, and SSE over MMX. The last row is the exception: with both MOVNT and SSE
  // on, clearing takes the SSE routine while filling stays with MOVNT.
  const Case cases[] = {
      {0, 0, 0, MEM_copyplain, MEM_setplain, MEM_setplain},
      {0, 0, 1, MEM_copymmx, MEM_setmmx, MEM_setmmx},
      {0, 1, 1, MEM_copysse, MEM_setsse, MEM_setsse},
      {1, 0, 1, MEM_copymovnt, MEM_setmovnt, MEM_setmovnt},
      {1, 1, 1, MEM_copymovnt, MEM_setmovnt, MEM_setsse},
  };
  for (const Case& c : cases) {
    isMOVNT = c.movnt;
    isSSE = c.sse;
    isMMX = c.mmx;
    EXPECT_EQ(MEM_copyroutine(), c.copy) << c.movnt << c.sse << c.mmx;
    EXPECT_EQ(MEM_setroutine(), c.set) << c.movnt << c.sse << c.mmx;
    EXPECT_EQ(MEM_clearroutine(), c.clear) << c.movnt << c.sse << c.mmx;
    Buffer buffer(40);
    // Starts unaligned and ends at offset 36, so the clear has both a head and a tail.
    MEM_clear(buffer.at(3), 33);
    EXPECT_EQ(std::vector<uint8_t>(buffer.at(3), buffer.at(36)), std::vector<uint8_t>(33, 0));
  }
}

// Gives MEM_clear the signature of a fill so that fillAgrees can run it; the pattern is ignored,
// so callers must pass 0.
void clearAsFill(void* destination, uint32_t, int32_t count) { MEM_clear(destination, count); }

// Below the threshold the calls go through the C library, from it on through
// the non-temporal routines the flags choose: the bytes are the rule's either way.
TEST(Mem, TheCallsWriteTheRulesBytesAtEverySizeUnderEveryFlag) {
  // Has to be read before the next line replaces the threshold.
  EXPECT_GE(MEM_nontemporalbytes(), 1 << 20) << "at least a megabyte of cache";
  // A threshold this low puts 63, 64 and 65 bytes on both sides of it and sends even small sizes
  // through the chosen routines.
  MEM_setnontemporalbytes(64);
  struct Flags {
    int32_t movnt, sse, mmx;
  };
  const Flags flagSets[] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
  const int small[] = {1, 2, 3, 5, 15, 16, 17, 19, 63, 64, 65, 67, 300};
  const int large[] = {4099, (1 << 20) + 17};
  for (const Flags& flags : flagSets) {
    isMOVNT = flags.movnt;
    isSSE = flags.sse;
    isMMX = flags.mmx;
    auto check = [&](int count, size_t alignment) {
      EXPECT_TRUE(copyAgrees(MEM_copy, alignment, (alignment * 7) % 32, count)) << count << " +" << alignment;
      EXPECT_TRUE(copyAgrees(MEM_move, alignment, (alignment * 7) % 32, count)) << count << " +" << alignment;
      for (uint32_t pattern : {0x5A5A5A5Au, 0x44332211u})
        EXPECT_TRUE(fillAgrees(MEM_set, alignment, pattern, count)) << count << " +" << alignment;
      EXPECT_TRUE(fillAgrees(clearAsFill, alignment, 0, count)) << count << " +" << alignment;
    };
    for (int count : small)
      for (size_t alignment : {0, 1, 2, 3, 13}) check(count, alignment);
    for (int count : large) check(count, 3);
  }
  // The 64 would otherwise stay in force for the tests that follow.
  MEM_setnontemporalbytes(0);
}

TEST(Mem, MoveHandlesOverlapInBothDirectionsWithEveryForm) {
  struct Flags {
    int32_t movnt, sse, mmx;
  };
  const Flags flagSets[] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  for (const Flags& flags : flagSets) {
    isMOVNT = flags.movnt;
    isSSE = flags.sse;
    isMMX = flags.mmx;
    for (int shift = -40; shift <= 40; ++shift)
      for (int count : {0, 1, 3, 31, 100, 300}) {
        // The destination starts between 10 and 90, so the longest move ends at 390, inside the
        // 400 bytes.
        Buffer ours(400), theirs(400);
        MEM_move(ours.at(50 + shift), ours.at(50), count);
        // Both buffers began with the same bytes, so memmove on the second gives the expected
        // result, overlap included.
        std::memmove(theirs.at(50 + shift), theirs.at(50), count);
        ASSERT_EQ(ours.window(), theirs.window()) << "shift " << shift << ", " << count << " bytes, flags "
                                            << flags.movnt << flags.sse << flags.mmx;
      }
  }
}

}  // namespace
