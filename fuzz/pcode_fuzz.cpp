// Render-method programs from any bytes: the first byte is the method's
// argument count, the rest the program's words. The reader accepts or
// refuses the program; an accepted one is walked technique by technique as
// binding and the interpreter walk it (the skinning forms rewritten as at
// binding), without reading a word outside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "quiet_prints.h"
#include "qxgl/methods/pcode.h"
#include "qxgl/methods/skinning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzzing::QuietPrints();
    return true;
  }();
  (void)ready;
  if (size < 5 || size > (1u << 16)) return 0;
  const int32_t arguments = data[0] % 32;
  const size_t count = (size - 1) / 4;
  // Exactly the program's words, so that a read past them is caught.
  auto words = std::make_unique<uint32_t[]>(count);
  std::memcpy(words.get(), data + 1, count * 4);
  QXGL::PCode::ProgramShape shape;
  if (!QXGL::PCode::CheckProgram(words.get(), static_cast<uint32_t>(count), arguments, "fuzz", &shape)) return 0;
  if (shape.words > count) __builtin_trap();
  const uint32_t* end = words.get() + shape.words;
  for (int32_t technique = 0; technique < shape.techniques; ++technique) {
    uint32_t* start = const_cast<uint32_t*>(QXGL::PCode::FindTechniqueProgram(words.get(), technique));
    if (QXGL::PCode::CodeOf(*start) != QXGL::PCode::kTechniqueSetUp) __builtin_trap();
    QXGL::RewriteSkinningVariants(start);
    QXGL::PCode::ForEachInstruction(start, [&](uint32_t* instruction) {
      if (instruction < words.get() || instruction >= end) __builtin_trap();
    });
  }
  return 0;
}
