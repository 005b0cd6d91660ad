#pragma once
// Irradiance sets: the light arriving at a surface from all directions,
// stored per colour channel as the ten coefficients of a second-degree
// polynomial in the unit normal, which a vertex shader evaluates in one go.

#include <cstdint>

namespace QXGL {

struct IrradianceSet {
  // Terms of the polynomial in the unit normal (x, y, z), by entry.
  enum Term { kConstant, kXX, kYY, kZZ, kXY, kXZ, kYZ, kX, kY, kZ, kTermCount };

  // Entry k holds the coefficient of term k for red, green, blue and alpha.
  float entries[kTermCount][4];

  // Entry k becomes (values[3k], values[3k + 1], values[3k + 2], 0).
  void Set(const float values[30]);
  // Adds a directional light of colour (red, green, blue, alpha) and
  // intensity arriving along the unit direction (x, y, z).
  void AddLight(float red, float green, float blue, float alpha, float intensity, float x, float y, float z);
  // The light from direction (intensity 1), then a faint negative back light:
  // its colour times -0.05 from the opposite direction.
  void AddLightPair(const float direction[3], const float colour[4]);
  // Adds other times factor × (tint channel / 255), channel by channel; the
  // tint is ARGB.
  void AddScaled(const IrradianceSet& other, float factor, uint32_t tint);
  // Re-expresses every channel's polynomial for the rotation whose rows are
  // (a, b, c), (d, e, f), (g, h, i): x = a·x' + d·y' + g·z', and so on.
  void Rotate(float a, float b, float c, float d, float e, float f, float g, float h, float i);
};

// All forty numbers 0.
void ClearColours(IrradianceSet& set);
// Every entry's channels times factor × (tint channel / 255); tint is ARGB.
void ScaleColours(IrradianceSet& set, float factor, uint32_t tint);

}  // namespace QXGL
