#pragma once
// Writes effect descriptions (the word layout ETTObject reads): the tools
// that author render methods and the tests build their effects with it.

#include <cstdint>
#include <vector>

namespace QXGL {

struct TextureStageBlock;

class EffectWriter {
 public:
  EffectWriter(uint32_t slots, std::vector<uint32_t> declaration);

  // Starts a technique serving the slot; assignments go to it until a pass starts.
  EffectWriter& Technique(uint32_t slot);
  // Starts a pass of the current technique; assignments go to it.
  EffectWriter& Pass();

  EffectWriter& BindTexture(uint32_t stage, uint32_t binding);
  EffectWriter& StageBlock(const TextureStageBlock& block);
  // offset: the field's byte offset in the 17-word state block.
  EffectWriter& StateField(uint32_t offset, uint32_t value);
  // An empty function writes N = 0 (no shader).
  EffectWriter& VertexShader(const std::vector<uint32_t>& function);
  EffectWriter& PixelShader(const std::vector<uint32_t>& function);
  EffectWriter& FixedVertexFormat(uint32_t format);

  // The description. A pass holds at least three assignments: shorter ones
  // are filled with assignments that set nothing.
  std::vector<uint32_t> Words() const;

 private:
  struct PassWords {
    uint32_t count = 0;
    std::vector<uint32_t> words;
  };
  struct TechniqueWords {
    uint32_t slot = 0;
    PassWords own;
    std::vector<PassWords> passes;
  };
  PassWords& Current();

  uint32_t slots;
  std::vector<uint32_t> declaration;
  std::vector<TechniqueWords> techniques;
};

}  // namespace QXGL
