// The credits texts on any bytes: as a member stored as it is and packed
// (and, for the unpacker, as packed bytes), then through the markup rewrite.
// Nothing reads or writes outside its buffers and the rewrite never grows a
// text by more than a byte per three.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "automation/credits_text.h"
#include "platform/files/pack.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

void check(const std::string& text) {
  std::string rewritten = CREDITS_rewrite(text);
  if (rewritten.size() > text.size() + text.size() / 3 + 1) std::abort();
  if (rewritten.find("<C>") != std::string::npos && text.find("<C>") == std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  std::string text;
  if (CREDITS_membertext(data, size, &text)) check(text);
  check(std::string(reinterpret_cast<const char*>(data), size));
  if (size < (1 << 16)) {
    std::vector<uint8_t> packed(PACK_bound(size));
    int32_t length = PACK_pack(data, static_cast<int32_t>(size), packed.data(), true);
    if (length > 0) {
      packed.resize(static_cast<size_t>(length));
      if (!CREDITS_membertext(packed.data(), packed.size(), &text)) std::abort();
      if (size && text != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
      check(text);
    }
  }
  return 0;
}
