/*
 * Reads archives held in memory and builds new ones. layoutOf recognizes three kinds of header and
 * the widths of their numbers, and walk uses these to step through the directory of offsets, sizes
 * and zero-terminated names. Lookups by name or index go through walk, starting at the first entry
 * on each call. BIGF_find and the data lookups return pointers into the image, which has to
 * outlive them. BIGF_build writes the same formats and must stay in step with layoutOf and walk.
 */
#include "platform/files/bigfile.h"

#include <cstdio>
#include <cstring>

#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"
#include "platform/files/rawfile.h"

namespace {

// A trailer is a letter, three digits and four more bytes at the end of the header.
constexpr size_t kTrailerBytes = 8;
// Two magic bytes, a 2-byte header length and a 2-byte count.
constexpr size_t kKind1Start = 6;
// Four magic bytes, then the total size, the member count and the header length in 4 bytes each.
constexpr size_t kBigStart = 16;

struct Layout {
  int kind = 0;
  uint32_t count = 0;
  uint64_t headerLength = 0;
  size_t directoryStart = 0;
  int offsetWidth = 0;
  int sizeWidth = 0;
};

// Kind 0 means that the image is too short or not an archive. Widths are not checked here; walk
// refuses those outside 1 to 8.
Layout layoutOf(const uint8_t* image, size_t imageSize) {
  Layout layout;
  ByteCursor in(image, imageSize);
  const uint8_t* magic = in.peek(4);
  if (!magic) return layout;
  if (magic[0] == 0xC0 && magic[1] == 0xFB) {
    in.skip(2);
    // The stored length leaves out the first four bytes: a stored 32 means a header of 36.
    uint32_t headerLength = in.be16() + 4;
    uint32_t count = in.be16();
    if (in.ok()) layout = {1, count, headerLength, kKind1Start, 3, 3};
    return layout;
  }
  if (std::memcmp(magic, "BIG", 3) != 0 || !in.seek(8)) return layout;
  uint32_t count = in.be32();
  uint32_t headerLength = in.be32();
  if (!in.ok()) return layout;
  layout.count = count;
  layout.headerLength = headerLength;
  layout.directoryStart = kBigStart;
  if (magic[3] == 'F') {
    layout.kind = 2;
    layout.offsetWidth = layout.sizeWidth = 4;
  } else {
    layout.kind = 3;
    // The fourth character is the offset width, and sizes take the same width up to 4 but no more.
    // "BIG3" has 3-byte offsets and sizes, "BIG6" has 6-byte offsets and 4-byte sizes.
    layout.offsetWidth = magic[3] - '0';
    layout.sizeWidth = magic[3] < '5' ? layout.offsetWidth : 4;
  }
  return layout;
}

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The 8 bytes before end form a trailer.
bool hasTrailer(const uint8_t* image, size_t end, size_t directoryStart) {
  if (end < directoryStart + kTrailerBytes) return false;
  const uint8_t* t = image + end - kTrailerBytes;
  return isLetter(t[0]) && isDigit(t[1]) && isDigit(t[2]) && isDigit(t[3]);
}

struct Entry {
  const char* name;
  uint64_t offset;
  uint64_t size;
};

// How a walk of the directory ended.
enum class Walk { Found, Ended, Broken };

// Walks the directory, calling visit(entry, index) until it returns true
// (Found). A directory that leaves the image stops the walk (Broken).
template <class Visit>
Walk walk(const uint8_t* image, size_t imageSize, Visit visit) {
  Layout layout = layoutOf(image, imageSize);
  if (layout.kind == 0) return Walk::Broken;
  if (layout.offsetWidth < 1 || layout.offsetWidth > 8 || layout.sizeWidth < 1 || layout.sizeWidth > 8) {
    PRINT_print(PRINT_FILE, "BIGF_find - archive of kind %d with number widths %d and %d refused\n", layout.kind,
                layout.offsetWidth, layout.sizeWidth);
    return Walk::Broken;
  }
  if (layout.headerLength > imageSize || layout.headerLength < layout.directoryStart) {
    PRINT_print(PRINT_FILE, "BIGF_find - header of %llu bytes does not fit the %zu bytes of the image\n",
                static_cast<unsigned long long>(layout.headerLength), imageSize);
    return Walk::Broken;
  }
  size_t end = static_cast<size_t>(layout.headerLength);
  // The trailer is cut off so that its bytes are not read as an entry.
  if (hasTrailer(image, end, layout.directoryStart)) end -= kTrailerBytes;
  ByteCursor in(image, end);
  in.seek(layout.directoryStart);
  const size_t numbers = static_cast<size_t>(layout.offsetWidth + layout.sizeWidth);
  // An entry needs its two numbers and at least a terminator, so a shorter rest is padding. With
  // two 4-byte fields, 8 bytes left end the walk and 9 are read as an entry. The count in the
  // header plays no part.
  for (int index = 0; in.remaining() > numbers; ++index) {
    size_t at = in.position();
    Entry entry;
    entry.offset = in.be(layout.offsetWidth);
    entry.size = in.be(layout.sizeWidth);
    entry.name = in.cstring();
    if (!in.ok()) {
      PRINT_print(PRINT_FILE, "BIGF_find - directory entry %d at byte %zu runs past the header\n", index, at);
      return Walk::Broken;
    }
    if (visit(entry, index)) return Walk::Found;
  }
  return Walk::Ended;
}

bool findEntry(const uint8_t* image, size_t imageSize, const char* name, int index, Entry* found) {
  return walk(image, imageSize, [&](const Entry& entry, int n) {
    // With a name the index is ignored, and the first of several equal names wins.
    if (name ? BIGF_namecompare(entry.name, name) != 0 : n != index) return false;
    *found = entry;
    return true;
  }) == Walk::Found;
}

// The entry's bytes when they lie wholly inside the image.
const uint8_t* dataOf(const uint8_t* image, size_t imageSize, const Entry& entry, uint32_t* size) {
  // Written as a subtraction because offset plus size could overflow with 8-byte offsets and pass
  // the test.
  if (entry.offset > imageSize || entry.size > imageSize - entry.offset) {
    PRINT_print(PRINT_FILE, "BIGF_databyname - member %s lies outside the %zu bytes of the image\n", entry.name,
                imageSize);
    return nullptr;
  }
  if (size) *size = static_cast<uint32_t>(entry.size);
  return image + entry.offset;
}

// Width 8 is a case of its own because shifting a 64-bit value by 64 is undefined. In width 3 the
// largest value that fits is 16777215.
bool fits(uint64_t value, int width) { return width >= 8 || value < (uint64_t{1} << (8 * width)); }

// Fills the field from its last byte back, so 0x1234 in width 2 becomes 12 34. Higher bytes are
// dropped silently, so the range has to be checked beforehand.
void putBe(std::vector<uint8_t>* out, size_t at, uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    (*out)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

}  // namespace

int BIGF_type(const uint8_t* image, size_t imageSize) { return layoutOf(image, imageSize).kind; }

uint32_t BIGF_headersize(const uint8_t* image, size_t imageSize) {
  return static_cast<uint32_t>(layoutOf(image, imageSize).headerLength);
}

// Gives the number the header states, while BIGF_entries counts what the directory really holds.
uint32_t BIGF_count(const uint8_t* image, size_t imageSize) { return layoutOf(image, imageSize).count; }

int64_t BIGF_entries(const uint8_t* image, size_t imageSize) {
  int64_t entries = 0;
  Walk end = walk(image, imageSize, [&](const Entry&, int) {
    ++entries;
    return false;
  });
  // A broken directory gives -1, which tells it from an empty one with 0.
  return end == Walk::Ended ? entries : -1;
}

// Reports the directory's numbers without checking that the data lies inside the image, as the
// data lookups do. On a miss offset and size become 0.
const char* BIGF_find(const uint8_t* image, size_t imageSize, const char* name, int index, uint32_t* offset,
                      uint32_t* size) {
  Entry entry{};
  bool found = findEntry(image, imageSize, name, index, &entry);
  if (offset) *offset = found ? static_cast<uint32_t>(entry.offset) : 0;
  if (size) *size = found ? static_cast<uint32_t>(entry.size) : 0;
  return found ? entry.name : nullptr;
}

const char* BIGF_findentry(const uint8_t* image, size_t imageSize, const char* name, int index, uint32_t* offset,
                           uint32_t* size) {
  return BIGF_find(image, imageSize, name, index, offset, size);
}

uint32_t BIGF_offsetbyname(const uint8_t* image, size_t imageSize, const char* name) {
  uint32_t offset = 0;
  if (name) BIGF_find(image, imageSize, name, 0, &offset, nullptr);
  return offset;
}

const uint8_t* BIGF_databyname(const uint8_t* image, size_t imageSize, const char* name, uint32_t* size) {
  Entry entry{};
  if (!name || !findEntry(image, imageSize, name, 0, &entry)) return nullptr;
  return dataOf(image, imageSize, entry, size);
}

const uint8_t* BIGF_databyindex(const uint8_t* image, size_t imageSize, int n, uint32_t* size) {
  Entry entry{};
  if (n < 0 || !findEntry(image, imageSize, nullptr, n, &entry)) return nullptr;
  return dataOf(image, imageSize, entry, size);
}

// A missing entry leaves out empty and returns null; a name too long for the buffer is cut off but
// still terminated.
char* BIGF_namebyindex(const uint8_t* image, size_t imageSize, int n, char* out, size_t capacity) {
  if (!out || capacity == 0) return nullptr;
  out[0] = 0;
  Entry entry{};
  if (n < 0 || !findEntry(image, imageSize, nullptr, n, &entry)) return nullptr;
  std::snprintf(out, capacity, "%s", entry.name);
  return out;
}

// Returns how many names were handled, not how many were found: a missing member gets a null in
// its place. "a,b,c" with capacity 2 fills two places and returns 2.
int BIGF_databynames(const uint8_t* image, size_t imageSize, const char* names, const uint8_t** out, int capacity) {
  if (!names) return 0;
  int count = 0;
  for (const char* start = names; count < capacity; ++count) {
    const char* comma = std::strchr(start, ',');
    std::string name = comma ? std::string(start, static_cast<size_t>(comma - start)) : std::string(start);
    out[count] = BIGF_databyname(image, imageSize, name.c_str());
    if (!comma) return count + 1;
    start = comma + 1;
  }
  return count;
}

// A trailer starting with "A107" gives 107. A result of 0 can mean no archive, no trailer or
// version 000.
int BIGF_version(const uint8_t* image, size_t imageSize) {
  Layout layout = layoutOf(image, imageSize);
  if (layout.kind == 0 || layout.headerLength > imageSize) return 0;
  size_t end = static_cast<size_t>(layout.headerLength);
  if (!hasTrailer(image, end, layout.directoryStart)) return 0;
  const uint8_t* digits = image + end - kTrailerBytes + 1;
  return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}

uint32_t BIGF_readnumber(const uint8_t* bytes, int n) { return FILE_readbe(bytes, n); }

uint64_t BIGF_readwide(int n, const uint8_t* bytes) {
  ByteCursor in(bytes, n > 0 && n <= 8 ? static_cast<size_t>(n) : 0);
  return in.be(n);
}

int BIGF_namecompare(const char* a, const char* b) { return FILE_namecompare(a, b); }

bool BIGF_build(const BigfLayout& layout, const std::vector<BigfMember>& members, std::vector<uint8_t>* out) {
  int offsetWidth = 4;
  int sizeWidth = 4;
  size_t start = kBigStart;
  if (layout.kind == 1) {
    offsetWidth = sizeWidth = 3;
    start = kKind1Start;
  } else if (layout.kind == 3) {
    if (layout.digit < '1' || layout.digit > '8') {
      PRINT_error("BIGF_build - kind 3 needs a width digit 1 to 8, not %c\n", layout.digit);
      return false;
    }
    offsetWidth = layout.digit - '0';
    // The same rule as in layoutOf, so that the archive can be read back.
    sizeWidth = layout.digit < '5' ? offsetWidth : 4;
  } else if (layout.kind != 2) {
    PRINT_error("BIGF_build - unknown archive kind %d\n", layout.kind);
    return false;
  }
  bool trailer = layout.trailerLetter != 0;
  if (trailer && (!isLetter(static_cast<uint8_t>(layout.trailerLetter)) || layout.version < 0 || layout.version > 999)) {
    PRINT_error("BIGF_build - trailer %c%03d refused\n", layout.trailerLetter, layout.version);
    return false;
  }
  const size_t numbers = static_cast<size_t>(offsetWidth + sizeWidth);
  size_t directory = 0;
  uint64_t data = 0;
  for (const BigfMember& member : members) {
    // The reader ends a name at its first zero byte, so one inside the name would cut it short and
    // shift the entries after it.
    if (member.name.empty() || member.name.find('\0') != std::string::npos) {
      PRINT_error("BIGF_build - member name \"%s\" refused\n", member.name.c_str());
      return false;
    }
    directory += numbers + member.name.size() + 1;
    data += member.data.size();
  }
  // Without a trailer, the directory's last 8 bytes must not read as one:
  // up to numbers bytes of padding after the last entry are never walked.
  for (size_t padding = 0; padding <= numbers; ++padding) {
    uint64_t header = start + directory + padding + (trailer ? kTrailerBytes : 0);
    uint64_t total = header + data;
    bool fitsKind = layout.kind == 1 ? header - 4 <= 0xFFFF && members.size() <= 0xFFFF
                                     : header <= 0xFFFFFFFFu && members.size() <= 0xFFFFFFFFu;
    // No offset exceeds the total, so testing the total covers them all. Kind 1 also has only 2
    // bytes each for header length and count, and the other kinds 4 bytes for the total.
    if (!fitsKind || !fits(total, offsetWidth) || (layout.kind != 1 && total > 0xFFFFFFFFu)) {
      PRINT_error("BIGF_build - %zu members of %llu bytes do not fit an archive of kind %d\n", members.size(),
                  static_cast<unsigned long long>(data), layout.kind);
      return false;
    }
    out->assign(static_cast<size_t>(header), 0);
    if (layout.kind == 1) {
      (*out)[0] = 0xC0;
      (*out)[1] = 0xFB;
      putBe(out, 2, header - 4, 2);
      putBe(out, 4, members.size(), 2);
    } else {
      std::memcpy(out->data(), "BIG", 3);
      (*out)[3] = layout.kind == 2 ? 'F' : static_cast<uint8_t>(layout.digit);
      putBe(out, 4, total, 4);
      putBe(out, 8, members.size(), 4);
      putBe(out, 12, header, 4);
    }
    size_t at = start;
    // Data follows the header in member order. One member "a" of 10 bytes in kind 2, without a
    // trailer, gives a 10-byte directory, a 26-byte header, offset 26 and a total of 36.
    uint64_t offset = header;
    for (const BigfMember& member : members) {
      if (!fits(member.data.size(), sizeWidth)) {
        PRINT_error("BIGF_build - member %s of %zu bytes does not fit its size field\n", member.name.c_str(),
                    member.data.size());
        return false;
      }
      putBe(out, at, offset, offsetWidth);
      putBe(out, at + static_cast<size_t>(offsetWidth), member.data.size(), sizeWidth);
      std::memcpy(out->data() + at + numbers, member.name.c_str(), member.name.size() + 1);
      at += numbers + member.name.size() + 1;
      offset += member.data.size();
    }
    if (trailer) {
      size_t t = static_cast<size_t>(header) - kTrailerBytes;
      char text[5];
      std::snprintf(text, sizeof(text), "%c%03d", layout.trailerLetter, layout.version);
      std::memcpy(out->data() + t, text, 4);
      putBe(out, t + 4, total, 4);
    } else if (hasTrailer(out->data(), static_cast<size_t>(header), start)) {
      // A last name "A123xyz" with its terminator reads as a trailer, and walk would cut it off.
      // One zero byte of padding moves the last 8 bytes on to "123xyz", which starts with a digit,
      // so the next try succeeds.
      continue;
    }
    for (const BigfMember& member : members) out->insert(out->end(), member.data.begin(), member.data.end());
    return true;
  }
  // Out still holds the last attempt here, so its contents count only after a result of true.
  PRINT_error("BIGF_build - the directory cannot be told from a trailer\n");
  return false;
}
