// The front-end host's name helpers on any bytes: the fold for file names
// (length kept, no folded character left), the word wrap into a small
// buffer at every width the first byte gives, and the bounded wide copy.
// Nothing reads or writes outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/feng_support/fe_names.h"
#include "cmn/feng_support/overlay_text.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

// Every character the fold rewrites.
bool folds(unsigned char c) {
  return std::strchr(" .-'", c) ? c != 0 : std::strchr("\xC5\xC4\xD6\xDC\xA7\xE5\xE4\xE0\xE2\xEB\xE8\xE9\xEA\xEF\xEE\xF6\xF4\xFC\xF9\xFB\xE7\x9C", c) && c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // up to the first zero, as the callers hold it
  std::string folded = text;
  FE_FoldNameForFile(folded.data());
  if (std::strlen(folded.c_str()) != text.size()) std::abort();
  for (unsigned char c : folded)
    if (folds(c)) std::abort();

  const int width = size ? data[0] % 40 : 0;
  char line[24];
  const char* rest = SkipBlanksCopy(line, sizeof(line), text.c_str(), width);
  if (rest < text.c_str() || rest > text.c_str() + text.size()) std::abort();
  if (std::strlen(line) >= sizeof(line)) std::abort();

  std::vector<uint16_t> wide(size / 2 + 1, 0);
  if (size >= 2) std::memcpy(wide.data(), data, size / 2 * 2);
  uint16_t out[8];
  const size_t copied = FE_CopyWide(out, 8, wide.data());
  if (copied > 7 || out[copied] != 0) std::abort();
  BytesToIntBigEndian(data, static_cast<int>(size % 6));
  return 0;
}
