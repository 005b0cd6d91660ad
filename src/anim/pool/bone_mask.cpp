/*
 * Fills, edits and reads a 256-bit bone selection; the setter and the test both range-check the
 * bone first, so no index reaches past the eight words.
 */
#include "anim/pool/bone_mask.h"

void BoneMask_SetAll(QXGLAnim::BoneMask* mask, bool on) {
  for (uint32_t& word : mask->words) word = on ? 0xFFFFFFFFu : 0u;
}

QXGLAnim::BoneMask* BoneMask_Init(QXGLAnim::BoneMask* mask, bool on) {
  BoneMask_SetAll(mask, on);
  return mask;
}

void BoneMask_Set(QXGLAnim::BoneMask* mask, int bone, bool on) {
  if (bone < 0 || bone >= QXGLAnim::kMaxBones) return;
  // Bone 37, for example, is bit 5 of word 1.
  const uint32_t bit = 1u << (bone & 31);
  if (on)
    mask->words[bone >> 5] |= bit;
  else
    mask->words[bone >> 5] &= ~bit;
}

bool BoneMask_Test(const QXGLAnim::BoneMask* mask, int bone) {
  if (!mask) return true;
  if (bone < 0 || bone >= QXGLAnim::kMaxBones) return false;
  return (mask->words[bone >> 5] >> (bone & 31)) & 1u;
}
