/*
 * Builds an effect description step by step and lays it out as one run of words. Technique and
 * Pass open containers, and each assignment method appends its kind word and operands to whichever
 * container Current returns. Words are kept apart from their assignment count because assignments
 * differ in length. Words() then adds the headers and counts, changing nothing in the writer.
 */
#include "qxgl/effects/effect_writer.h"

#include <cstring>
#include <utility>

#include "qxgl/effects/effect.h"
#include "qxgl/state/texture_stage_block.h"

namespace QXGL {
namespace {

// The kind word of an assignment that sets nothing.
constexpr uint32_t kNothing = 0;
// The reader takes three assignments more than a pass header counts, so a shorter pass cannot be
// expressed.
constexpr uint32_t kPassMinimum = 3;

}  // namespace

EffectWriter::EffectWriter(uint32_t slots, std::vector<uint32_t> declaration)
    : slots(slots), declaration(std::move(declaration)) {}

EffectWriter& EffectWriter::Technique(uint32_t slot) {
  techniques.push_back({});
  techniques.back().slot = slot;
  return *this;
}

EffectWriter& EffectWriter::Pass() {
  // A pass or an assignment made before any technique opens one for slot 0.
  if (techniques.empty()) Technique(0);
  techniques.back().passes.push_back({});
  return *this;
}

// Counts an assignment as well as finding its target, so call it once per assignment and append
// exactly that assignment's words. The reference lasts only until another technique or pass is
// added.
EffectWriter::PassWords& EffectWriter::Current() {
  if (techniques.empty()) Technique(0);
  TechniqueWords& technique = techniques.back();
  PassWords& target = technique.passes.empty() ? technique.own : technique.passes.back();
  ++target.count;
  return target;
}

EffectWriter& EffectWriter::BindTexture(uint32_t stage, uint32_t binding) {
  PassWords& target = Current();
  target.words.insert(target.words.end(), {ETTStateAssignment::kTextureBinding, stage, binding});
  return *this;
}

EffectWriter& EffectWriter::StageBlock(const TextureStageBlock& block) {
  uint32_t words[sizeof(TextureStageBlock) / 4];
  std::memcpy(words, &block, sizeof words);
  PassWords& target = Current();
  target.words.push_back(ETTStateAssignment::kTextureStageBlock);
  target.words.insert(target.words.end(), std::begin(words), std::end(words));
  return *this;
}

EffectWriter& EffectWriter::StateField(uint32_t offset, uint32_t value) {
  PassWords& target = Current();
  target.words.insert(target.words.end(), {ETTStateAssignment::kStateField, offset, value});
  return *this;
}

EffectWriter& EffectWriter::VertexShader(const std::vector<uint32_t>& function) {
  PassWords& target = Current();
  target.words.insert(target.words.end(), {ETTStateAssignment::kVertexShader, static_cast<uint32_t>(function.size())});
  target.words.insert(target.words.end(), function.begin(), function.end());
  return *this;
}

EffectWriter& EffectWriter::PixelShader(const std::vector<uint32_t>& function) {
  PassWords& target = Current();
  target.words.insert(target.words.end(), {ETTStateAssignment::kPixelShader, static_cast<uint32_t>(function.size())});
  target.words.insert(target.words.end(), function.begin(), function.end());
  return *this;
}

EffectWriter& EffectWriter::FixedVertexFormat(uint32_t format) {
  PassWords& target = Current();
  // The length word counts the format itself, so 1 means that no words follow it.
  target.words.insert(target.words.end(), {ETTStateAssignment::kFixedVertexFormat, 1, format});
  return *this;
}

std::vector<uint32_t> EffectWriter::Words() const {
  std::vector<uint32_t> out{slots, 0, static_cast<uint32_t>(declaration.size())};
  out.insert(out.end(), declaration.begin(), declaration.end());
  out.push_back(static_cast<uint32_t>(techniques.size()));
  for (const TechniqueWords& technique : techniques) {
    // Technique counts are written as they are, all in the first of the two count words, without
    // the bias of three that passes have.
    out.insert(out.end(), {0, technique.slot, technique.own.count, 0});
    out.insert(out.end(), technique.own.words.begin(), technique.own.words.end());
    out.push_back(static_cast<uint32_t>(technique.passes.size()));
    for (const PassWords& pass : technique.passes) {
      // A pass with 1 assignment gets 2 fillers and a stored count of 1 + 2 - 3 = 0; one with 5
      // gets none and stores 2.
      const uint32_t padding = pass.count < kPassMinimum ? kPassMinimum - pass.count : 0;
      out.insert(out.end(), {0, pass.count + padding - kPassMinimum, 0, 0});
      out.insert(out.end(), pass.words.begin(), pass.words.end());
      // A filler is a single word, since the reader takes no operands for a kind it does not know.
      out.insert(out.end(), padding, kNothing);
    }
  }
  return out;
}

}  // namespace QXGL
