/*
 * Takes render methods out of loaded module images and checks both outcomes: a well-formed method
 * runs and draws, a malformed one is refused with a printed message. Module text is built into an
 * image, a DynamicLoader is constructed over its bytes, and GetAddr hands back the method by name.
 * Drawing is judged from the fake device's call log, which is cleared between loading and running
 * so that only the run is counted.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qxgl/loader/module_fixture.h"
#include "qxgl/methods/method_fixture.h"
#include "qxgl/state/geo_prim_state.h"
#include "qxgl/state/state_fixture.h"

namespace {

using namespace methodtest;
using namespace D3D8;
using qxgltest::FakeDeviceCall;
using qxgltest::Log;

// A file that can't be opened gives an empty string, not an error, so the caller has to test for
// that.
std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class MethodModule : public statetest::StateTest {
 protected:
  size_t DrawCount() const {
    size_t draws = 0;
    for (const FakeDeviceCall& call : Log().calls) draws += call.name.starts_with("Draw");
    return draws;
  }
};

TEST_F(MethodModule, DataSetMethodLoadsThroughTheLoaderAndDraws) {
  const std::string text = ReadText(std::string(GELVARO_DATA_DIR) + "/gamedata/qxglrm.module.txt");
  ASSERT_FALSE(text.empty());
  ModuleImageBytes image = BuildModule(text);
  {
    DynamicLoader loader(image.data(), image.size(), nullptr);
    ASSERT_EQ(loader.GetStatus(), DynamicLoader::Status::kLoaded);
    void* address = nullptr;
    ASSERT_TRUE(loader.GetAddr("RenderMethod", "VertexColour", &address));
    auto* method = static_cast<QXGL::RenderMethod*>(address);
    EXPECT_STREQ(method->Name(), "VertexColour");
    EXPECT_EQ(method->ParameterCount(), 7);
    ASSERT_NE(method->TechniqueProgram(0), nullptr);
    EXPECT_EQ(loader.PatchCount(), 2) << "each method's technique-table entry follows the module";

    QXGL::GeoPrimState state;
    state.SetPrimitiveType(D3DPT_TRIANGLELIST);
    const float vertices[16] = {};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    const Matrix4 matrix{};
    Arguments arguments(7);
    arguments.parameters = {6, 4, 0, 0};
    arguments.Set(1, 1, &state);
    arguments.Set(2, 4, vertices);
    arguments.Set(3, 6, indices);
    for (size_t i = 4; i < 7; ++i) arguments.Set(i, 1, &matrix);
    ClearLogs();
    method->Run(arguments.Block());
    ASSERT_EQ(DrawCount(), 1u);
    bool found = false;
    // For an indexed draw the log's b holds the primitive count: 6 indices / 3 per triangle = 2.
    for (const FakeDeviceCall& call : Log().calls) found |= call.name == "DrawIndexedPrimitive" && call.b == 2;
    EXPECT_TRUE(found) << "two triangles from six indices";
  }
}

// A module whose one method has the given program words (as text) and parameter names.
std::string HostileModule(const std::string& program, bool cutShort) {
  std::string text =
      "section .data\n"
      "local program\n  word " + program + "\n"
      "local effect\n  word 1 0 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"
      "local names\n  word name 0\nlocal name\n  string Parameters\n  align 4\n";
  // The full record has 13 words; the short one stops after its first three, before the parameter
  // names.
  text += cutShort ? "object broken RenderMethod\n  word program 0 effect\n"
                   : "object broken RenderMethod\n  word program 0 effect 0 0 names 0 0 0 0 -1 0 0\n";
  return text;
}

TEST_F(MethodModule, HostileModuleMethodsAreRefusedWhenLoaded) {
  struct Case {
    const char* what;
    std::string program;
    bool cutShort;
  };
  const std::string setUp = std::to_string(H(69, 3)) + " 0 -1 ";
  // Each case breaks one thing. The module names a single parameter, so instruction 35 reaches
  // past the argument block; a length of 200 runs far beyond the five words written. The last case
  // keeps a complete program, which leaves the record as the only fault.
  const Case cases[] = {
      {"unknown instruction", setUp + std::to_string(H(99, 1)) + " " + std::to_string(H(47, 2)) + " 0 0 0", false},
      {"operand past the argument block",
       setUp + std::to_string(H(1, 1)) + " " + std::to_string(H(35, 2)) + " 0 " + std::to_string(H(47, 2)) + " 0 0 0",
       false},
      {"length past the module", setUp + std::to_string(H(1, 1)) + " " + std::to_string(H(47, 200)), false},
      {"record cut short", setUp + std::to_string(H(47, 2)) + " 0 0 0", true},
  };
  for (const Case& hostile : cases) {
    // A new ledger for each case, made before the loader, so the text searched below was printed
    // for this case alone.
    LibraryLedger ledger;
    ModuleImageBytes image = BuildModule(HostileModule(hostile.program, hostile.cutShort));
    DynamicLoader loader(image.data(), image.size(), nullptr);
    void* address = nullptr;
    ASSERT_TRUE(loader.GetAddr("RenderMethod", "broken", &address)) << hostile.what;
    auto* method = static_cast<QXGL::RenderMethod*>(address);
    // GetAddr succeeds even for a refused method; the refusal shows as a missing technique
    // program. The short record is judged by its message alone.
    if (!hostile.cutShort) {
      EXPECT_EQ(method->TechniqueProgram(0), nullptr) << hostile.what;
    }
    const char* message = hostile.cutShort ? "is cut short" : "CheckProgram - render method";
    EXPECT_NE(ledger.printed.find(message), std::string::npos) << hostile.what << ": " << ledger.printed;
  }
}

}  // namespace
