// The shader translator and the stream-length walk on any words: whatever
// they do, they read nothing past the words given, and a stream the
// translator takes gives one whole GLSL stage. The same words are read as a
// vertex-shader declaration too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/d3d8/gl_context.h"
#include "host/d3d8/shader_program.h"
#include "host/d3d8/shader_translator.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  D3D8::SetDebugOutput([](const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint32_t> words(size / 4);
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
  D3D8::ShaderTranslation translation;
  std::string error;
  const bool taken = D3D8::TranslateShader(words, D3D8::ShaderLimits{}, &translation, &error);
  if (!taken && error.empty()) std::abort();  // a refusal always says why
  if (taken && (translation.glsl.find("void main()") == std::string::npos || translation.glsl.back() != '\n'))
    std::abort();
  if (!words.empty()) {
    const uint32_t length = D3D8::ShaderTokenLength(words.data(), static_cast<uint32_t>(words.size()));
    // A stream the translator takes ends exactly where the walk says.
    if (taken && length != words.size()) std::abort();
    D3D8::ShaderInputs inputs;
    uint32_t count = 0;
    if (D3D8::ShaderInputsFromDeclaration(words.data(), static_cast<uint32_t>(words.size()), &inputs, &count) &&
        count > words.size())
      std::abort();
  }
  return 0;
}
