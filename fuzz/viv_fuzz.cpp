// The .viv directory reader on any bytes: every lookup stays inside the image.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/files/bigfile.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  BIGF_type(data, size);
  BIGF_headersize(data, size);
  BIGF_count(data, size);
  BIGF_version(data, size);
  char name[64];
  for (int n = 0; n < 64; ++n) {
    uint32_t offset;
    uint32_t length;
    const char* entry = BIGF_find(data, size, nullptr, n, &offset, &length);
    if (!entry) break;
    const uint8_t* member = BIGF_databyindex(data, size, n, &length);
    if (member) {
      // Touch the member's bytes so a bad length reaches the address checker.
      uint8_t sum = 0;
      for (uint32_t i = 0; i < length; i += 97) sum = uint8_t(sum ^ member[i]);
      volatile uint8_t sink = sum;
      (void)sink;
    }
    BIGF_namebyindex(data, size, n, name, sizeof(name));
    BIGF_databyname(data, size, entry, nullptr);
  }
  // A directory read whole holds exactly the entries that can be found by index.
  const int64_t entries = BIGF_entries(data, size);
  if (entries >= 0 && entries < 64) {
    uint32_t offset;
    uint32_t length;
    for (int n = 0; n < entries; ++n)
      if (!BIGF_find(data, size, nullptr, n, &offset, &length)) __builtin_trap();
    if (BIGF_find(data, size, nullptr, static_cast<int>(entries), &offset, &length)) __builtin_trap();
  }
  const uint8_t* found[3];
  BIGF_databynames(data, size, "a,B.viv,gamedata/x.fsh", found, 3);
  return 0;
}
