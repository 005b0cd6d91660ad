// The pause screens' layout reader on any text: long lines, unterminated
// quotes, huge numbers and repeated keys. Nothing reads or writes outside the
// records, and reading the same text twice gives the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "gamemenu/pause_layout.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  GMLayout first{}, second{};
  GMPauseLayoutKept firstKept{}, secondKept{};
  GMReadPauseLayoutText(text, &first, &firstKept);
  GMReadPauseLayoutText(text, &second, &secondKept);
  if (std::memcmp(&first, &second, sizeof first) != 0) std::abort();
  if (std::memcmp(&firstKept, &secondKept, sizeof firstKept) != 0) std::abort();
  return 0;
}
