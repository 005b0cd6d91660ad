#pragma once
// Render fonts: a platform font made drawable by the graphics library. Its
// glyph sheet is prepared as a 4444 picture of power-of-two height (the
// device's font hooks draw from it), and it prints in the screen space of the
// current viewport or at a projected 3D point. The facade keeps one default
// font over the platform's built-in font. Main thread only.

#include <cstdint>

#include "platform/math/vecmath.h"

struct Font;
struct Shape;
class CTexture;

class CRenderFont {
 public:
  // Over a font image (the platform's font header first); the image is freed
  // with the font when owned. White, depth 0.
  CRenderFont(Font* image, bool ownsImage);
  // The facade's default font: opened and closed by the font code's start
  // and end, never by the font itself.
  CRenderFont(Font* image, bool ownsImage, bool isDefault);
  ~CRenderFont();
  CRenderFont(const CRenderFont&) = delete;
  CRenderFont& operator=(const CRenderFont&) = delete;

  // A texture "FntTxure" (texture names keep four characters: "FntT") over
  // the prepared picture, not owning it.
  void CreateTexture();
  // Prints at (x, y) through the current viewport's screen-space matrix and
  // offset, the font's size scaled by that matrix for this call only.
  void Print(float x, float y, const char* text);
  // Prints at the point projected through the current viewport, rounded
  // down, the font's depth minus the projected depth.
  void PrintAt3D(const Vector4& position, const char* text);

  Font* GetFont() const { return font; }
  CTexture* GetTexture() const { return texture; }
  const Shape* GetPicture() const { return picture; }

  // The glyph sheet as a 4444 shape of its width and the next power-of-two
  // height, the rows below the sheet clear; null without room.
  static Shape* PreparePicture(const Shape* sheet);

 private:
  Font* font;
  Font* image;
  uint8_t ownsImage;
  uint8_t isDefault;
  CTexture* texture = nullptr;
  Shape* picture = nullptr;
};
