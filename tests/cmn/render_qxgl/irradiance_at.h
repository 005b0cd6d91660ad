#pragma once
// The light a light block gives a surface of unit normal (x, y, z), in
// double: each channel's polynomial of the terms 1, x², y², z², xy, xz, yz,
// x, y, z. A directional light of colour C lights the surface facing it
// with about 1.0625 C and the one facing away with 0.0625 C (the
// second-order fit of the clamped cosine).
#include "cmn/render_qxgl/light_sets.h"

namespace {

constexpr double kFacingLight = 1.0625;
constexpr double kFacingAway = 0.0625;

inline double IrradianceAt(const LightBlock& block, double x, double y, double z, int channel) {
  const double terms[10] = {1, x * x, y * y, z * z, x * y, x * z, y * z, x, y, z};
  double sum = 0;
  for (int k = 0; k < 10; ++k) sum += terms[k] * block.entries[k][channel];
  return sum;
}

}  // namespace
