#pragma once
// 256 bits selecting the bones a pose operation touches; bit i of word i/32
// stands for bone i. Every operation that takes a mask reads a null mask as
// all bones.

#include <cstdint>

namespace QXGLAnim {

constexpr int kMaxBones = 256;

struct BoneMask {
  uint32_t words[kMaxBones / 32];
};

}  // namespace QXGLAnim

void BoneMask_SetAll(QXGLAnim::BoneMask* mask, bool on);
// The same, returning the mask (for use as a constructor).
QXGLAnim::BoneMask* BoneMask_Init(QXGLAnim::BoneMask* mask, bool on);
// Bones outside 0..255 are ignored.
void BoneMask_Set(QXGLAnim::BoneMask* mask, int bone, bool on);
// True for a null mask; false for bones outside 0..255.
bool BoneMask_Test(const QXGLAnim::BoneMask* mask, int bone);
