#pragma once
// Stamping one texture's pixels into another (logos and letters onto the
// jerseys): the source's transparent pixels leave the destination as it was.
// On a device that holds block-compressed textures the destination's piece
// is stamped at full size in 32-bit pixels and packed back; otherwise a
// half-size copy of the source is stamped straight in.

class CTexture;

// The source's top-left corner at (x, y) of the destination.
void TextureStamp(CTexture* destination, CTexture* source, int x, int y);
// At fractions of the destination's size, moved onto a multiple of 4 toward
// the centred position.
void TextureStampAt(CTexture* destination, CTexture* source, float fx, float fy);
// The placement of TextureStampAt along one side.
int TextureStampPosition(int destinationSize, int sourceSize, float fraction);
