#pragma once
// Packed data: an LZ77 stream behind a short header.
//
// Header (numbers big-endian):
//   byte 0  0x10, 0x11, 0x90 or 0x91: bit 7 set for 4-byte sizes, else 3;
//           bit 0 set when a second size field precedes the unpacked size
//   byte 1  0xFB
//   then    [a size field the unpackers skip] and the unpacked size
// Stream: control codes, each followed by 0-3 (or 4-112) literal bytes that
// are copied out first, then a copy of earlier output (offset 1 = the byte
// just written), up to an end code 0xFC-0xFF carrying the last 0-3 literals.
//
// Two packers write the same stream: PACK (window 16383, the general one)
// and LZPACK (window 131071, highlights and network set-up messages).
// PACK_pack bounds its match search and matches lazily; PACK_packsmall,
// PACK_encode and LZPACK walk whole hash chains (pack.cpp).
// Unpacking is bounded by both the packed bytes and the destination: a
// stream that runs past either, copies from before the output's start or
// ends at another length than its header declares is refused (0, reported).

#include <cstddef>
#include <cstdint>

// Header sizes of the two forms the packers write.
constexpr int PACK_HEADER_SHORT = 5;
constexpr int PACK_HEADER_LONG = 6;
// Lengths from here on need the 4-byte form.
constexpr int64_t PACK_LONG_LENGTH = 0x1000000;
// Longest copy, and the two windows: copies reach back at most window - 1 bytes.
constexpr int PACK_MAX_COPY = 1028;
constexpr int PACK_WINDOW = 0x4000;
constexpr int LZPACK_WINDOW = 0x20000;

// The most bytes a packer writes for length source bytes (header included):
// a destination this large always suffices.
size_t PACK_bound(size_t length);

// Unpacking.
// The header's unpacked size for this format and its related kinds, 0 when
// the bytes are not such a header (kinds listed in pack.cpp).
uint32_t PACK_unpacksize(const void* packed, size_t packedSize);
uint32_t PACK_size(const void* packed, size_t packedSize);
// The size PACK_unpack writes for kinds 0x10, 0x11, 0x90 and 0x91: the
// header's last size field (PACK_unpacksize gives the first); 0 for other bytes.
uint32_t PACK_unpackedlength(const void* packed, size_t packedSize);
// Unpacks kinds 0x10, 0x11, 0x90 and 0x91 into destination; the unpacked
// size, or 0 when the bytes are not of those kinds or are refused.
uint32_t PACK_unpack(const void* packed, size_t packedSize, void* destination, size_t destinationSize);
uint32_t PACK_unpackto(const void* packed, size_t packedSize, void* destination, size_t destinationSize);
// Unpacks; the header's last size field, with the packed bytes consumed
// (header, codes and literals up to the end code's). 0 with consumed 0 when
// refused or for a null packed pointer.
uint32_t PACK_decode(void* destination, size_t destinationSize, const void* packed, size_t packedSize,
                     size_t* consumed);
// The same stream with 3-byte header sizes only (bit 7 is not looked at).
uint32_t LZPACK_unpack(const void* packed, size_t packedSize, size_t* consumed, void* destination,
                       size_t destinationSize);
// 0x10 0xFB: the 3-byte size at bytes 2-4; else the 3-byte number at bytes 5-7.
uint32_t LZPACK_size(const void* packed, size_t packedSize);
// The 3-byte unpacked size; with packedLength, also walks the codes without
// unpacking and stores the packed length (0 for a stream that runs out).
uint32_t LZPACK_sizeraw(const void* packed, size_t packedSize, size_t* packedLength);

// Packing. The destination must hold PACK_bound(length) bytes.
// PACK_packheader into destination when write is true, else a counting run
// that writes nothing; the packed size, 0 when the tables cannot be had.
int32_t PACK_pack(const void* source, int32_t length, void* destination, bool write);
// 0x10 0xFB and a 3-byte length below PACK_LONG_LENGTH, else 0x90 0xFB and a
// 4-byte length; then the stream with the bounded, lazy search (nothing is
// written for a null destination). The header size plus the stream size, 0
// when the tables cannot be had.
int32_t PACK_packheader(void* destination, int32_t length, const void* source);
// PACK_pack's header and format with PACK_encode's whole-chain search: slower,
// smaller on text and pictures; for the data tools.
int32_t PACK_packsmall(const void* source, int32_t length, void* destination, bool write);
// The stream alone, searching whole hash chains; its size, or 0 when the
// tables cannot be had. The window
// is cut to the packer's own (PACK_WINDOW, LZPACK_WINDOW); insertFirstOnly
// links only the first position of each match into the search tables.
int32_t PACK_encode(const void* source, int32_t length, void* destination, int window, bool insertFirstOnly);
// 0x10 0xFB, the 3-byte length, then the LZPACK stream; its size + 5. Lengths
// from PACK_LONG_LENGTH on cannot be told in this header: refused (0).
int32_t LZPACK_writeheader(const void* source, int32_t length, void* destination);
int32_t LZPACK_pack(const void* source, int32_t length, void* destination, int window, bool insertFirstOnly);

// A number big-endian in n = 1..4 bytes.
void PACK_writebe(uint32_t value, int n, void* out);
// The count of equal leading bytes of a and b, at most limit.
int PACK_matchlength(const uint8_t* a, const uint8_t* b, int limit);
