#pragma once
// The directory of a .viv archive image in memory (the header alone or the
// whole archive), read within the bytes the caller has.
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
// letter, three digits and a 32-bit number they are a trailer, not entries.
// Entries are walked up to the header length, never past the image; the
// count field is not used for the walk. Offsets count from byte 0.

#include <cstddef>
#include <cstdint>

// 1, 2, 3, or 0 for an image that is not an archive.
int BIGF_type(const uint8_t* image, size_t imageSize);
// The header length; 0 when not an archive.
uint32_t BIGF_headersize(const uint8_t* image, size_t imageSize);
// The count field; 0 when not an archive.
uint32_t BIGF_count(const uint8_t* image, size_t imageSize);
// With a name, the first entry whose name matches it without regard to case;
// with a null name, entry number index. The entry's name inside the image,
// with its offset and size (the low 32 bits of wider numbers); null, 0 and 0
// when there is none.
const char* BIGF_find(const uint8_t* image, size_t imageSize, const char* name, int index, uint32_t* offset,
                      uint32_t* size);
