#pragma once
// The directory of a .viv archive image in memory (the header alone or the
// whole archive), read within the bytes the caller has, and its writer.
//
// Layout (numbers big-endian), by the first bytes:
//   kind 1: C0 FB, header length - 4 (16 bits), count (16 bits); entries from
//           byte 6 with 3-byte offsets and 3-byte sizes
//   kind 2: "BIGF", 4 unread bytes, count (32), header length (32); entries
//           from byte 16 with 4-byte offsets and sizes
//   kind 3: "BIG" and a digit d other than "F", then as kind 2; offsets of d
//           bytes, sizes of d bytes below "5", else of 4
//   entry:  offset, size, name up to and including a NUL
// The header length covers the directory; when its last 8 bytes are a
// letter, three digits and a 32-bit number they are a trailer (the digits
// are the archive's version), not entries. Entries are walked up to the
// header length, never past the image; the count field is not used for the
// walk. Offsets count from byte 0. Member data may itself be packed (pack.h).
// A directory whose header runs past the image, or whose entry runs past
// the header, is refused from that point on (reported on the file channel);
// member data is handed out only when it lies wholly inside the image.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// 1, 2, 3, or 0 for an image that is not an archive.
int BIGF_type(const uint8_t* image, size_t imageSize);
// The header length; 0 when not an archive.
uint32_t BIGF_headersize(const uint8_t* image, size_t imageSize);
// The count field; 0 when not an archive.
uint32_t BIGF_count(const uint8_t* image, size_t imageSize);
// The number of entries the directory really holds when it can be read
// whole; -1 when it cannot (not an archive, header past the image, an entry
// past the header), so that an unreadable directory is told from an empty one.
int64_t BIGF_entries(const uint8_t* image, size_t imageSize);
// With a name, the first entry whose name matches it without regard to case;
// with a null name, entry number index. The entry's name inside the image,
// with its offset and size (the low 32 bits of wider numbers); null, 0 and 0
// when there is none.
const char* BIGF_find(const uint8_t* image, size_t imageSize, const char* name, int index, uint32_t* offset,
                      uint32_t* size);
const char* BIGF_findentry(const uint8_t* image, size_t imageSize, const char* name, int index, uint32_t* offset,
                           uint32_t* size);
// The entry's offset; 0 when missing or for a null name.
uint32_t BIGF_offsetbyname(const uint8_t* image, size_t imageSize, const char* name);
// The member's bytes inside the image (size stored when asked); null when
// missing or when they do not lie wholly inside the image.
const uint8_t* BIGF_databyname(const uint8_t* image, size_t imageSize, const char* name, uint32_t* size = nullptr);
const uint8_t* BIGF_databyindex(const uint8_t* image, size_t imageSize, int n, uint32_t* size = nullptr);
// Copies entry n's name (empty when missing) into out (capacity bytes, cut
// to fit); out, or null when missing.
char* BIGF_namebyindex(const uint8_t* image, size_t imageSize, int n, char* out, size_t capacity);
// For a comma-separated list of names, one data pointer per name (null for
// each missing one), at most capacity; the number of names.
int BIGF_databynames(const uint8_t* image, size_t imageSize, const char* names, const uint8_t** out, int capacity);
// The trailer's three-digit version, 0 without a trailer.
int BIGF_version(const uint8_t* image, size_t imageSize);
// A big-endian number of n = 1..4 bytes, 0 for other n.
uint32_t BIGF_readnumber(const uint8_t* bytes, int n);
// Up to 8 bytes as a 64-bit number.
uint64_t BIGF_readwide(int n, const uint8_t* bytes);
// Case-insensitive comparison (letters folded to lower case).
int BIGF_namecompare(const char* a, const char* b);

// Writing. A member and the archive's layout.
struct BigfMember {
  std::string name;
  std::vector<uint8_t> data;
};
struct BigfLayout {
  int kind = 2;         // 1, 2 or 3
  char digit = '4';     // kind 3: the fourth byte, "1" to "8"
  char trailerLetter = 0;  // with a letter, a trailer holding version
  int version = 0;         // 0..999
};
// The whole archive: header, directory (and trailer), then the members in
// order. False (reported) for a layout or member the kind cannot hold.
bool BIGF_build(const BigfLayout& layout, const std::vector<BigfMember>& members, std::vector<uint8_t>* out);
