#pragma once
// One angle a frame in bytes (AngleTrack, type 14).
//   offset 4   F frames; offset 6: a word kept, not read
//   offset 8   flags: bit 0 kept (inverted), bit 1 looping, bits 3..6 a sample step of 1, 2, 4, 8
//   offset 9   H: samples at 10 + H (H below 2 counts as 2)
//   samples    (F - 1) / step + 2 bytes, degrees = byte × 1.4117647 − 180

#include "anim/pool/anim_object.h"

namespace QXGLAnim {

class AngleTrack : public AnimObject {
 public:
  AngleTrack() : AnimObject(kAngleTrack) {}

  static bool Check(const uint8_t* block, const DataBounds& bounds);

  void SetData(const uint8_t* block) override;
  // Writes the angle in degrees into the target's first float.
  void Evaluate(float previous, float time, const Target& target) override;
  bool GetDuration(float* frames) const override;
  const void* CheckData() const override { return data; }

  float AngleAt(float time) const;
  // The header's kept word and the inverted flag bit (the data give them no use here).
  uint16_t KeptWord() const { return kept; }
  uint8_t InvertedBit() const { return invertedBit; }
  uint16_t ClearedWord() const { return cleared; }

 private:
  uint16_t cleared = 0;
  uint16_t kept = 0;
  uint8_t invertedBit = 0;
  uint8_t step = 1;
};

}  // namespace QXGLAnim
