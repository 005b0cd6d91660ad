#pragma once
// DXT block compression (S3TC): 8-byte colour blocks with two 565 end
// points and sixteen 2-bit indices, preceded in DXT3 by 64 bits of explicit
// 4-bit alpha and in DXT5 by two 8-bit alpha end points and sixteen 3-bit
// indices; indices run row by row, first pixel in the lowest bits.
//
// The encoder searches the block's distinct colours for the best pair of end
// points; the decoder expands end points with a half step and interpolates
// with its own weights (see dxt.cpp).

#include <cstdint>

#include "platform/image/shape.h"

// Modes: 1 DXT1 with one-bit transparency, 3 DXT3, 5 DXT5.
constexpr int DXT_MODE1 = 1;
constexpr int DXT_MODE3 = 3;
constexpr int DXT_MODE5 = 5;

// Bytes of one block of a mode.
int DXT_blockbytes(int mode);

// Encodes one block from 16 8888 pixels in rows of 4, of which the top-left
// width x height (1..4 each) are covered; writes DXT_blockbytes(mode) bytes.
void DXT_encodeblock(const uint32_t* pixels, int width, int height, int mode, uint8_t* out);
// Decodes one block into 16 8888 pixels in rows of 4. Without decodeAlpha a
// DXT3 or DXT5 block keeps the alpha of its colour part.
void DXT_decodeblock(const uint8_t* block, int mode, bool decodeAlpha, uint32_t* pixels);

// Decodes a level of blocks into width x height 8888 pixels (rows of width);
// pixels outside the level are not written. The alpha part is decoded only
// when some block of the level is not fully opaque.
void SHAPE_dxtdecodelevel(uint32_t* destination, int width, int height, const uint8_t* blocks, int mode);
// The same into rows of pitch pixels (pitch >= width).
void DXT_decoderect(uint32_t* destination, int pitch, int width, int height, const uint8_t* blocks, int mode);

// A block-compressed copy ("dxtpacked") of every level: type 0x60 for mode
// 1, 'b' for mode 5, 'a' for any other mode. Quality is accepted for the
// callers; the pair search always runs to its end.
Shape* SHAPE_dxtpack(const Shape* shape, int mode, int quality);
// Mode 1 for types of fewer than 26 bits per pixel, else mode 3.
Shape* SHAPE_dxtdefault(const Shape* shape);
