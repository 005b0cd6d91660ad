#pragma once
// Scalar streams (one float a track) and vector streams (three floats a
// track) of 16-bit block keys and 8-bit deltas.
//
//   offset 0   type (21 scalar, 20 vector), info
//   offset 4   32-bit address of T 16-bit float indexes (the tracks' destinations)
//   offset 8   32-bit address of K - 1 16-bit frame numbers of keys 1.., or 0 (key k at frame k)
//   offset 12  K keys (16 bits); offset 14: T tracks (16 bits)
//   offset 16  s: 2^s keys a block; offset 17: C constant tracks
//   offset 20  T track records: per component a float base and range, then
//              per component a 16-bit delta low and span (12 or 36 bytes)
//   then       the blocks: the components' 16-bit absolute values of the
//              block's first key, then a row of 8-bit deltas per later key
//              (whole blocks and the last one rounded to even)
//   then       (even) C 16-bit float indexes; (4-byte boundary) their C·components floats

#include "anim/channels/stream_engine.h"

namespace QXGLAnim {

class QuantisedStream : public AnimObject {
 public:
  QuantisedStream(uint32_t type, Pool* pool);
  ~QuantisedStream() override;

  // The block lies within bounds and writes only within 256 bones.
  static bool Check(const uint8_t* block, const DataBounds& bounds);

  void SetData(const uint8_t* block) override;
  void Evaluate(float previous, float time, const Target& target) override;
  bool GetDuration(float* frames) const override;
  bool Sample(float time, const Pose& pose, const BoneMask* mask) override;
  bool EvaluateAt(float time, const Pose& pose) override;

 private:
  bool Prepare();
  template <int kComponents>
  bool SampleWith(float time, const Pose& pose, const BoneMask* mask);

  Pool* pool;
  int components;
  StreamKeys keys;
  StreamLayout layout;
  const uint8_t* indexes = nullptr;
  const uint8_t* records = nullptr;
  int32_t constantCount = 0;
  const uint8_t* constantIndexes = nullptr;
  const uint8_t* constantValues = nullptr;
  int32_t bonesWritten = 0;
  StreamCursor cursor;
  float* constants = nullptr;
  float* buffers[2] = {};
};

class ScalarStream : public QuantisedStream {
 public:
  explicit ScalarStream(Pool* pool) : QuantisedStream(kScalarStream, pool) {}
};

class VectorStream : public QuantisedStream {
 public:
  explicit VectorStream(Pool* pool) : QuantisedStream(kVectorStream, pool) {}
};

}  // namespace QXGLAnim
