#pragma once
// Models for the tests, written as module text beside a render method of the
// same module ("Draw": world matrix from its second argument, then a draw of
// Parameters' vertex count), loaded on the recording device. Geoprims are
// told apart by their vertex counts (a triangle list: count / 3 primitives).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qxgl/loader/dynamic_loader.h"
#include "qxgl/loader/module_fixture.h"
#include "qxgl/models/model.h"
#include "qxgl/state/state_fixture.h"

namespace modeltest {

using qxgltest::Log;

// A matrix that moves by (x, y, z).
inline Matrix4 Translation(float x, float y, float z) {
  Matrix4 m = g_IdentityMatrix4;
  m(3, 0) = x;
  m(3, 1) = y;
  m(3, 2) = z;
  return m;
}

constexpr char kDrawMethod[] = R"(
section .data
local draw_program
pcode Parameters ModelMatrix
  technique 1
  nop
  world ModelMatrix
  draw
endpcode
local draw_effect
  word 1 0 0
  word 1
  word 0 0 1 0
  word 8 1 0x42
  word 1
  word 0 0 0 0 0 0 0
local draw_names
  word name_parameters name_model 0
local name_parameters
  string Parameters
local name_model
  string ModelMatrix
local draw_name
  string Draw
align 4
object Draw RenderMethod
  word draw_program 0 draw_effect 0 0 draw_names 0 0 0 0 -1 draw_name 0
import QXGL::ViewPort::gpModelMatrix
)";

struct PartText {
  std::string name{};
  bool enabled = true;
  std::vector<uint32_t> geoprims{};  // vertex counts
};

// One model record; fields given as text are words of the module text (a
// symbol, a number, or 0).
struct ModelText {
  std::string name{};
  std::vector<PartText> parts{};  // none: one unnamed list of single
  std::vector<uint32_t> single{};
  std::string same = "0", local = "0", product = "0", next = "0";
  std::string textures = "0", assignments = "0", parameterTable = "0";
  std::string partNames{}, partRecords{}, geoprimTable{};  // empty: the record's own
  uint32_t parameterCount = 0, drawable = 1, variation = 0, variations = 0;
  float centre[3] = {0, 0, 0};
  float radius = 1;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool object = true;  // a symbol of type "Model" (else a local record)

  std::string Geoprim(size_t part, size_t index) const {
    return name + "_g" + std::to_string(part) + "_" + std::to_string(index);
  }
  std::string Text() const {
    std::string t = "section .data\nalign 4\n";
    const auto floats = [](const float* values, int count) {
      std::string line = "  float";
      for (int i = 0; i < count; ++i) line += " " + std::to_string(values[i]);
      return line + "\n";
    };
    if (!parts.empty()) {
      t += "local " + name + "_names\n  word";
      for (size_t p = 0; p < parts.size(); ++p) t += " " + name + "_n" + std::to_string(p);
      t += "\nlocal " + name + "_records\n  word 0\n";
      for (const PartText& part : parts) t += std::string("  byte 0 0 ") + (part.enabled ? "1" : "0") + " 0\n";
      for (size_t p = 0; p < parts.size(); ++p)
        t += "local " + name + "_n" + std::to_string(p) + "\n  string \"" + parts[p].name + "\"\nalign 4\n";
    }
    std::vector<std::vector<uint32_t>> lists;
    for (const PartText& part : parts) lists.push_back(part.geoprims);
    if (parts.empty()) lists.push_back(single);
    t += "local " + name + "_geoprims\n  word 0\n";
    for (size_t p = 0; p < lists.size(); ++p) {
      t += "  word " + std::to_string(lists[p].size());
      for (size_t g = 0; g < lists[p].size(); ++g) t += " " + Geoprim(p, g);
      t += "\n";
    }
    for (size_t p = 0; p < lists.size(); ++p)
      for (size_t g = 0; g < lists[p].size(); ++g)
        t += "local " + Geoprim(p, g) + "\n  word Draw 1 " + Geoprim(p, g) + "_p 1 QXGL::ViewPort::gpModelMatrix\n" +
             "local " + Geoprim(p, g) + "_p\n  word 0 " + std::to_string(lists[p][g]) + " 0 0\n";
    t += (object ? "object " + name + " Model\n" : "local " + name + "\n");
    t += "  word " + parameterTable + " " + std::to_string(parameterCount) + " " + std::to_string(variations) + "\n";
    t += floats(matrix, 16);
    t += "  zero 32\n  float -1 -1 -1 0 1 1 1 0\n";
    t += floats(centre, 3) + floats(&radius, 1);
    t += "  word " + std::to_string(parts.size()) + " " +
         (partNames.empty() ? (parts.empty() ? "0" : name + "_names") : partNames) + " " + same + " " + local + " " +
         product + " " + next + " 0 0 " + textures + " " + std::to_string(variation) + " " +
         (partRecords.empty() ? (parts.empty() ? "0" : name + "_records") : partRecords) + " " +
         std::to_string(drawable) + " " + (geoprimTable.empty() ? name + "_geoprims" : geoprimTable) + " " +
         assignments + " 0 0 0\n";
    return t;
  }
};

// The recording device with the device object's types, and a loaded module.
// The parameter table NAME_params of three entries that a render object
// looks for: a state block ("GeoPrimStateBlock"), a light block ("Light")
// and an irradiance block ("IrradLight"), all zero.
inline std::string StateLightParameters(const std::string& name) {
  return "section .data\nalign 4\nlocal " + name + "_params\n" + "  word " + name + "_pn0 0 0 " + name +
         "_state\n  word " + name + "_pn1 0 0 " + name + "_light\n  word " + name + "_pn2 0 0 " + name +
         "_irrad\nlocal " + name + "_pn0\n  string GeoPrimStateBlock\nlocal " + name +
         "_pn1\n  string Light\nlocal " + name + "_pn2\n  string IrradLight\nalign 4\nlocal " + name +
         "_state\n  zero 128\nlocal " + name + "_light\n  zero 112\nlocal " + name + "_irrad\n  zero 16\n";
}

class ModelTest : public statetest::StateTest {
 protected:
  void TearDown() override {
    loader.reset();
    StateTest::TearDown();
  }
  // Loads the draw method, the models and the extra text; false when the
  // module does not load whole.
  bool Load(const std::vector<ModelText>& models, const std::string& extra = "") {
    std::string text = kDrawMethod;
    for (const ModelText& model : models) text += model.Text();
    text += extra;
    loader.reset();  // the old module's objects go before its image
    image = BuildModule(text);
    loader = std::make_unique<DynamicLoader>(image.data(), image.size(), nullptr);
    return loader->GetStatus() == DynamicLoader::Status::kLoaded;
  }
  QXGL::Model* Find(const std::string& name) {
    void* address = nullptr;
    EXPECT_TRUE(loader->GetAddr("Model", name.c_str(), &address)) << name;
    return static_cast<QXGL::Model*>(address);
  }
  // The vertex counts of the draws so far (triangle lists).
  static std::vector<uint32_t> Drawn() {
    std::vector<uint32_t> counts;
    for (const qxgltest::FakeDeviceCall& call : Log().calls)
      if (call.name == "DrawPrimitive") counts.push_back(call.c * 3);
    return counts;
  }

  ModuleImageBytes image;
  std::unique_ptr<DynamicLoader> loader;
};

}  // namespace modeltest
