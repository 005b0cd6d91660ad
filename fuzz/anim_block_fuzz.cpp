// Animation data blocks: the checkers must refuse or accept any bytes without
// reading outside them, and an accepted block must sample, at any time, with
// any mask, without reading or writing outside its data and the pose.
//
// Input: a count n, n 16-bit offsets of the block's 32-bit address fields
// (they hold offsets into the block and are relocated to its address), a
// selector byte (bit 0: fix the block up first; bit 1: sample with a mask;
// bit 2: the block starts 24 bytes in; bit 3: the frame rate on),
// then the block.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "anim/pool/pool.h"
#include "qxgl/core/library_hooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QXGLAnim::Pool pool;
  static bool started = false;
  if (!started) {
    QXGL::SetPrintLevel(-1);  // refusals are expected here by the thousand
    if (!pool.Create(1 << 20)) return 0;
    started = true;
  }
  if (size < 2) return 0;
  const size_t fields = data[0];
  if (size < 2 + 2 * fields) return 0;
  const uint8_t selector = data[1 + 2 * fields];
  const uint8_t* bytes = data + 2 + 2 * fields;
  const size_t length = size - 2 - 2 * fields;
  // The block in the game heap, below 4 GB, 8-byte aligned, as modules place blocks.
  std::vector<uint64_t> storage(length / 8 + 1);
  uint8_t* block = reinterpret_cast<uint8_t*>(storage.data());
  if (length) std::memcpy(block, bytes, length);
  const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
  for (size_t i = 0; i < fields; ++i) {
    const size_t at = data[1 + 2 * i] | data[2 + 2 * i] << 8;
    if (at + 4 > length) continue;
    uint32_t value;
    std::memcpy(&value, block + at, 4);
    value += base;
    std::memcpy(block + at, &value, 4);
  }
  const QXGLAnim::SpanBounds bounds(block, static_cast<uint32_t>(length));
  if (selector & 1) pool.FixUpData(block, bounds);
  QXGLAnim::AnimObject* object = pool.CreateFromData(block + (length >= 24 && (selector & 4) ? 24 : 0), &bounds);
  if (!object) return 0;
  std::vector<float> pose(QXGLAnim::kMaxBones * QXGLAnim::kFloatsPerBone);
  QXGLAnim::BoneMask mask;
  BoneMask_SetAll(&mask, false);
  for (int bone = 0; bone < QXGLAnim::kMaxBones; bone += 3) BoneMask_Set(&mask, bone, true);
  const QXGLAnim::BoneMask* masks[2] = {nullptr, (selector & 2) ? &mask : nullptr};
  const float times[] = {-3.0f, 0.0f, 0.5f, 2.75f, 1.0f, 17.5f, 1e9f, -1e9f, std::numeric_limits<float>::quiet_NaN()};
  // Types 15, 22 and 23 scale their times by the data's "FPS" factor.
  object->SetUseFrameRate(selector & 8);
  object->GetProperties();
  object->CheckData();
  float value, x, z;
  for (const QXGLAnim::BoneMask* m : masks) {
    for (float t : times) {
      object->ValueAt(t, &value);
      object->GetDirection(t, &x, &z);
      object->EvaluateAt(t, {pose.data(), QXGLAnim::kMaxBones});
      object->Sample(t, {pose.data(), QXGLAnim::kMaxBones}, m);
      object->Evaluate(0, t, {pose.data(), static_cast<uint32_t>(pose.size() * 4)});
      object->SampleRecord(t, {pose.data(), 64});
    }
  }
  float duration;
  object->GetDuration(&duration);
  object->FindRecordTime([](void*, const uint8_t* record) { return record[0] == 1; }, nullptr, 0, &duration);
  pool.DestroyObject(object);
  return 0;
}
