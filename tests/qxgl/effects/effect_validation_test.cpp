/*
 * Checks the rules that decide whether a texture stage block or a single state field can be used
 * on a card, as plain functions of the block or field and the card's capabilities, without a
 * device. Both tests are tables: the first changes one thing in an accepted block or card and
 * expects the verdict to follow, the second tries field offsets and values against capabilities
 * that allow very little. Cases that differ only in a capability bit show that the bit, and
 * nothing else, decides.
 */
#include "qxgl/effects/effect_validation.h"

#include <gtest/gtest.h>

#include <functional>

#include "qxgl/state/texture_stage_block.h"

namespace {

using namespace D3D8;
using QXGL::EffectValidationContext;
using QXGL::TextureStageBlock;
using S = TextureStageBlock;

// Compare capability bits: bit (function - 1).
constexpr uint32_t kLessEqualCap = 0x8, kGreaterCap = 0x10;

// The card that accepts the default block. Capabilities not set here are zero, so there is no
// temporary register, and the two blend stages allow stages 0 and 1 only.
EffectValidationContext Card() {
  EffectValidationContext context{};
  context.caps.MaxTextureBlendStages = 2;
  // Every operation but subtract (10), multiply-add (25) and interpolation (26).
  context.caps.TextureOpCaps = ((1u << 24) - 1) & ~(1u << 9);
  context.adapter = 0x12340001;
  return context;
}

// One change to an accepted starting point and the verdict expected after it. The change receives
// the card as well as the block, because many rules depend on both.
struct BlockCase {
  const char* name;
  std::function<void(TextureStageBlock&, EffectValidationContext&)> change;
  bool valid;
};

TEST(TextureStageBlockValidation, FollowsTheCardsOperationsAndArguments) {
  // Operation 27 is tried with all capability bits set, so its refusal comes from the range of
  // operations and not from a missing bit. The temporary register is tried with the complement
  // flag added, so the flag must not hide the source from the check.
  const BlockCase cases[] = {
      {"the default block", [](auto&, auto&) {}, true},
      {"signed add times two with its own bit, without subtract's",
       [](auto& b, auto&) { b.states[S::kColorOp][0] = D3DTOP_ADDSIGNED2X; }, true},
      {"signed add times two without its bit",
       [](auto& b, auto& c) {
         b.states[S::kColorOp][0] = D3DTOP_ADDSIGNED2X;
         // Signed add times two is operation 9, so its bit is 8. This sets bit 9, which belongs to
         // subtract, and clears bit 8: a check that used the operation number itself as the bit
         // would accept the block.
         c.caps.TextureOpCaps = (c.caps.TextureOpCaps | 1u << 9) & ~(1u << 8);
       },
       false},
      {"subtract without its bit", [](auto& b, auto&) { b.states[S::kAlphaOp][0] = D3DTOP_SUBTRACT; }, false},
      {"operation 0", [](auto& b, auto&) { b.states[S::kColorOp][0] = 0; }, false},
      {"operation 27", [](auto& b, auto& c) { b.states[S::kColorOp][0] = 27, c.caps.TextureOpCaps = ~0u; }, false},
      {"highest stage at the blend stages", [](auto& b, auto&) { b.highestStage = 2; }, false},
      {"highest stage below them checks the later stage",
       [](auto& b, auto&) {
         b.highestStage = 1;
         // Stage 1 exists on this card, so the refusal can only come from its subtract operation,
         // which the card lacks. Looking at stage 0 alone would miss it.
         b.states[S::kColorOp][1] = D3DTOP_SUBTRACT;
       },
       false},
      {"argument 0 from the texture without three-argument operations",
       [](auto& b, auto&) { b.states[S::kColorArg0][0] = D3DTA_TEXTURE; }, false},
      {"argument 0 from the texture with interpolation",
       [](auto& b, auto& c) {
         b.states[S::kAlphaArg0][0] = D3DTA_TEXTURE;
         // Bit 25 is interpolation, operation 26. Multiply-add stays unavailable, so one of the
         // two three-argument operations is enough to allow a texture as argument 0.
         c.caps.TextureOpCaps |= 1u << 25;
       },
       true},
      {"the temporary register without its cap",
       [](auto& b, auto&) { b.states[S::kAlphaArg2][0] = D3DTA_TEMP | D3DTA_COMPLEMENT; }, false},
      {"the temporary register with its cap",
       [](auto& b, auto& c) {
         b.states[S::kColorArg1][0] = D3DTA_TEMP;
         c.caps.PrimitiveMiscCaps = D3DPMISCCAPS_TSSARGTEMP;
       },
       true},
      {"a result into the temporary register without the cap",
       [](auto& b, auto&) { b.states[S::kResultArg][0] = D3DTA_TEMP; }, false},
      {"the texture factor as argument 2 on the adapters that cannot",
       [](auto& b, auto& c) {
         b.states[S::kColorArg2][0] = D3DTA_TFACTOR;
         c.adapter = 0x10025041;
       },
       false},
      {"the texture factor as argument 1 at the end of that range",
       [](auto& b, auto& c) {
         b.states[S::kAlphaArg1][0] = D3DTA_TFACTOR;
         // The last adapter still inside the range; the next case moves one further, to
         // 0x100250FF, and is accepted. Together they fix the upper end as inclusive.
         c.adapter = 0x100250FE;
       },
       false},
      {"the texture factor just past that range",
       [](auto& b, auto& c) {
         b.states[S::kAlphaArg1][0] = D3DTA_TFACTOR;
         c.adapter = 0x100250FF;
       },
       true},
  };
  for (const BlockCase& test : cases) {
    TextureStageBlock block;
    // Block and card are made afresh for each case, so a change cannot reach the cases after it.
    EffectValidationContext context = Card();
    test.change(block, context);
    EXPECT_EQ(QXGL::TextureStageBlockIsValid(block, context), test.valid) << test.name;
  }
}

TEST(StateFieldValidation, ChecksCompareFunctionsBlendingAndNothingElse) {
  Caps caps{};
  // Each capability allows a single value, and depth and alpha allow different ones, so mixing up
  // two capabilities fails a case. Less-or-equal is function 4, hence bit 3 or 0x8; less is
  // function 2 and would need 0x2, which is absent.
  caps.ZCmpCaps = kLessEqualCap;
  caps.AlphaCmpCaps = kGreaterCap;
  caps.SrcBlendCaps = D3DPBLENDCAPS_SRCALPHA;
  caps.DestBlendCaps = D3DPBLENDCAPS_INVSRCALPHA;
  // Offset 16 is checked against the depth functions, 32 against the alpha functions, 48 against
  // the blend operation capability, and 52 and 56 against the source and destination blends.
  // Offsets 0 and 64 are not checked, so even 0xFFFFFFFF passes. A compare function of 0 is
  // refused, since function minus 1 names no bit for it.
  struct {
    uint32_t offset, value;
    bool valid;
  } const cases[] = {
      {16, D3DCMP_LESSEQUAL, true}, {16, D3DCMP_LESS, false},    {16, 0, false},
      {32, D3DCMP_GREATER, true},   {32, D3DCMP_ALWAYS, false},  {48, 1, false},
      {52, D3DBLEND_SRCALPHA, true}, {52, D3DBLEND_ONE, false},  {56, D3DBLEND_INVSRCALPHA, true},
      {56, D3DBLEND_ZERO, false},   {0, 0xFFFFFFFF, true},       {64, 7, true},
  };
  for (const auto& test : cases)
    EXPECT_EQ(QXGL::StateFieldIsValid(test.offset, test.value, caps), test.valid) << test.offset << " " << test.value;
  // Added only after the loop, because the table expects offset 48 to be refused without it. The
  // same field and value are then accepted.
  caps.PrimitiveMiscCaps = D3DPMISCCAPS_BLENDOP;
  EXPECT_TRUE(QXGL::StateFieldIsValid(48, 1, caps));
}

}  // namespace
