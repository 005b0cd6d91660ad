#pragma once
// Quantised bone-rotation streams, built like the scalar and vector streams
// (block keys every 2^s keys, small deltas between them, incremental
// decoding), each with its own packing. Each track writes the rotation of one
// bone (pose floats 12b + 4 .. 12b + 7).
//
// QuatXyzStream (17) and QuatStream (18):
//   offset 4   K keys (16 bits); offset 6: T tracks; offset 7: C constant tracks
//   offset 8   32-bit address of K - 1 16-bit frame numbers, or 0; offset 12: address of T bone bytes
//   offset 16  s: 2^s keys a block
//   offset 18  T track records (12 bytes for 17, 16 for 18)
//   then       the blocks: T absolute keys of 6 bytes, then rows of T deltas of 3 bytes
//              (whole blocks rounded to even, the last one not)
//   then       C bone bytes; from the next even offset C absolute keys of 6 bytes
// AxisRotStream (19):
//   offset 4   K; offset 6: T; offset 7: s; offset 8: frames or 0; offset 12: bones
//   offset 16  T track records of 14 bytes: angles A0, A1, delta lows L0, L1,
//              delta spans D0, D1, axis mode (0 x, 1 y, 2 or more z)
//   then       the blocks: T keys of 2 bytes, rows of T delta bytes (whole blocks rounded to even)

#include "anim/channels/stream_engine.h"

namespace QXGLAnim {

class RotationStream : public AnimObject {
 public:
  RotationStream(uint32_t type, Pool* pool) : AnimObject(type), pool(pool) {}
  ~RotationStream() override;

  static bool Check(const uint8_t* block, const DataBounds& bounds);

  void SetData(const uint8_t* block) override;
  void Evaluate(float previous, float time, const Target& target) override;
  bool GetDuration(float* frames) const override;

 protected:
  bool Writable(const Pose& pose) const;
  void Locate(const uint8_t* block);

  Pool* pool;
  StreamKeys keys;
  StreamLayout layout;
  const uint8_t* records = nullptr;
  const uint8_t* bones = nullptr;
  int32_t constantCount = 0;
  const uint8_t* constantBones = nullptr;
  const uint8_t* constantKeys = nullptr;
  int32_t bonesWritten = 0;
  int32_t current = -1;
  float* values = nullptr;
  float* extra[3] = {};  // per type: decoded track constants, fixed rotations
};

class QuatXyzStream : public RotationStream {
 public:
  explicit QuatXyzStream(Pool* pool) : RotationStream(kQuatXyzStream, pool) {}
  bool Sample(float time, const Pose& pose, const BoneMask* mask) override;

 private:
  bool Prepare();
};

class QuatStream : public RotationStream {
 public:
  explicit QuatStream(Pool* pool) : RotationStream(kQuatStream, pool) {}
  void SetData(const uint8_t* block) override;
  bool Sample(float time, const Pose& pose, const BoneMask* mask) override;

 private:
  StreamCursor cursor;
};

class AxisRotStream : public RotationStream {
 public:
  explicit AxisRotStream(Pool* pool) : RotationStream(kAxisRotStream, pool) {}
  bool Sample(float time, const Pose& pose, const BoneMask* mask) override;

 private:
  bool Prepare();
};

}  // namespace QXGLAnim
