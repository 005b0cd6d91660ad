// The word-table reader on any member bytes, taken both as a packed member
// and, packed here, as an unpacked block: every lookup stays inside the block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/memory/memory.h"
#include "platform/files/pack.h"
#include "platform/runtime/print.h"
#include "platform/text/wordapi.h"

namespace {

void ignore(const char*, ...) {}

constexpr size_t kLargestBlock = 1 << 20;

void lookUp(const uint8_t* data, size_t size) {
  for (int i = -1; i < 80; ++i) {
    const char* text = WORDAPI_text(0, i);
    volatile size_t sink = std::strlen(text);
    (void)sink;
  }
  uint32_t key = 0;
  if (size >= 20) std::memcpy(&key, data + 16, 4);
  WORDAPI_textbykey(0, key);
  WORDAPI_find(key);
  char out[WORDAPI_DATE_BYTES];
  WORDAPI_formatdayno(out, 37900);
  char name[64];
  WORDAPI_copytext(key, name, sizeof(name));
  WORDAPI_capitalise(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  static const bool heap = NSMEM_ensureinit();
  if (!heap) return 0;
  if (WORDAPI_readmember(0, 0, data, size)) lookUp(data, size);
  if (size > 0 && size <= kLargestBlock) {
    std::vector<uint8_t> packed(PACK_bound(size));
    int32_t length = PACK_pack(data, static_cast<int32_t>(size), packed.data(), true);
    if (length > 0 && WORDAPI_readmember(0, 0, packed.data(), static_cast<size_t>(length))) lookUp(data, size);
  }
  WORDAPI_freetables();
  return 0;
}
