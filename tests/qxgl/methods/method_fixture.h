#pragma once
// Render methods made by tests: a program, an effect description and the
// argument names in blocks of the test's own (each behind its size word, as
// a method without a module has them), and argument blocks to run them with.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "qxgl/effects/effect_writer.h"
#include "qxgl/effects/effect.h"
#include "qxgl/methods/address_word.h"
#include "qxgl/methods/pcode.h"
#include "qxgl/methods/render_method.h"
#include "qxgl/state/texture_stage_block.h"

namespace methodtest {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kUnused = 0xFFFFFFFEu;

inline uint32_t H(uint32_t code, uint32_t length) { return QXGL::PCode::Header(code, length); }

// An effect description: techniques[i] serves slot techniqueSlots[i] with
// passes[i] passes, each with no assignments of its own.
inline std::vector<uint32_t> EffectDescription(uint32_t slots, std::initializer_list<uint32_t> techniqueSlots,
                                               uint32_t passes = 1) {
  QXGL::EffectWriter writer(slots, {});
  for (uint32_t slot : techniqueSlots) {
    writer.Technique(slot);
    for (uint32_t pass = 0; pass < passes; ++pass) writer.Pass();
  }
  return writer.Words();
}

// A method over copies of the words given; bound and run by the test.
class TestMethod {
 public:
  TestMethod(const std::vector<uint32_t>& program, const std::vector<uint32_t>& description,
             std::initializer_list<const char*> parameters, uint32_t noStreams = 1)
      : TestMethod(program, description, std::vector<std::string>(parameters.begin(), parameters.end()), noStreams) {}
  TestMethod(const std::vector<uint32_t>& program, const std::vector<uint32_t>& description,
             const std::vector<std::string>& parameters, uint32_t noStreams = 1)
      : names(parameters) {
    programWords.push_back(static_cast<uint32_t>(program.size() * 4));
    programWords.insert(programWords.end(), program.begin(), program.end());
    descriptionWords.push_back(static_cast<uint32_t>(description.size() * 4));
    descriptionWords.insert(descriptionWords.end(), description.begin(), description.end());
    for (const std::string& name : names) nameTable.push_back({QXGL::AddressWord(name.c_str())});
    nameTable.push_back({0});
    method = std::make_unique<QXGL::RenderMethod>(programWords.data() + 1, descriptionWords.data() + 1, nullptr,
                                                  nameTable.data(), noStreams, "test");
  }
  ~TestMethod() {
    QXGL::RenderMethod::Unbind(method.get());
    method.reset();
    for (auto& name : nameTable) name.Clear();
  }
  int32_t Bind() { return QXGL::RenderMethod::Bind(method.get(), nullptr); }
  // The program's word at index (the test's own copy, which the method fills).
  uint32_t& Word(size_t index) { return programWords[index + 1]; }
  uint32_t* Program() { return programWords.data() + 1; }

  std::vector<std::string> names;
  std::vector<uint32_t> programWords, descriptionWords;
  std::vector<QXGL::Word32<const char>> nameTable;
  std::unique_ptr<QXGL::RenderMethod> method;
};

// An argument block of count and data per argument; argument 0 is "Parameters".
class Arguments {
 public:
  explicit Arguments(size_t count) : words(1 + 2 * count, 0) { Set(0, 1, &parameters); }
  ~Arguments() {
    for (size_t i = 2; i < words.size(); i += 2) QXGL::ForgetAddressWord(words[i]);
  }
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;
  void Set(size_t index, uint32_t count, const void* data) {
    words[1 + 2 * index] = count;
    QXGL::ForgetAddressWord(words[2 + 2 * index], QXGL::AddressWord(data));
  }
  QXGL::ArgumentBlock* Block() { return reinterpret_cast<QXGL::ArgumentBlock*>(words.data()); }

  QXGL::MethodParameters parameters{};
  std::vector<uint32_t> words;
};

}  // namespace methodtest

namespace methodtest {

// A copy of an effect description whose vertex shaders are dropped (kind 6
// with no function): a device then has no shader technique to pick, and
// every slot falls back to its fixed-function technique. An adapter without
// vertex shaders would not do it: validation there runs with software vertex
// processing, under which a shader technique stays valid.
inline std::vector<uint32_t> WithoutVertexShaders(const uint32_t* description, size_t words) {
  std::vector<uint32_t> out;
  size_t at = 0;
  const auto copy = [&](size_t count) {
    for (size_t i = 0; i < count && at < words; ++i) out.push_back(description[at++]);
  };
  const auto assignments = [&](size_t count) {
    for (size_t i = 0; i < count && at < words; ++i) {
      using Kind = QXGL::ETTStateAssignment;
      const uint32_t kind = description[at];
      if (kind == Kind::kTextureBinding || kind == Kind::kStateField) {
        copy(3);
      } else if (kind == Kind::kTextureStageBlock) {
        copy(1 + sizeof(QXGL::TextureStageBlock) / 4);
      } else if (kind == Kind::kVertexShader) {
        out.insert(out.end(), {Kind::kVertexShader, 0});
        at += 2 + description[at + 1];
      } else if (kind == Kind::kPixelShader || kind == Kind::kFixedVertexFormat) {
        copy(2 + description[at + 1]);
      } else {
        copy(1);
      }
    }
  };
  copy(2);
  const uint32_t declaration = description[at];
  copy(1 + declaration);
  const uint32_t techniques = description[at];
  copy(1);
  for (uint32_t t = 0; t < techniques && at < words; ++t) {
    copy(2);
    const uint32_t a = description[at], b = description[at + 1];
    copy(2);
    assignments(a + b);
    const uint32_t passes = description[at];
    copy(1);
    for (uint32_t p = 0; p < passes && at < words; ++p) {
      copy(1);
      const uint32_t passA = description[at], passB = description[at + 1];
      copy(3);
      assignments(passA + passB + 3);
    }
  }
  return out;
}

// The words of a block behind its size word.
inline std::vector<uint32_t> SizedBlock(const uint32_t* block) {
  return std::vector<uint32_t>(block, block + block[-1] / 4);
}

}  // namespace methodtest
