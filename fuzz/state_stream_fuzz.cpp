// Any bytes as a saved snapshot stream of the match state records: read back
// into the records, field by field, and compared with itself. The stream
// refuses what does not fit and never reads or writes outside its buffer or
// the records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cmn/ai/state/match_state.h"
#include "cmn/ai/state/state_stream.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

constexpr int32_t kStreamCapacity = 22000;

uint32_t AnySkater(int32_t handle) { return static_cast<uint32_t>(handle) * 16u; }
int32_t SkaterHandle(uint32_t word) { return static_cast<int32_t>(word / 16u); }

void ReadBack(const uint8_t* data, int32_t size, int32_t mask, std::string* text) {
  CDesyncChecker stream(kStreamCapacity, mask);
  if (!stream.Load(data, size)) return;
  stream.SetMode(CDesyncChecker::kRead, nullptr);
  AD::Dump(&stream);
  PLAY_GLOB::Dump(&stream);
  stream.ReadField(AD::StateBlock(), 1648, &g_AD);
  CDesyncChecker partner(stream);
  CDesyncLog::Get()->OpenString(text);
  stream.SetMode(CDesyncChecker::kCompare, &partner);
  AD::Dump(&stream);
  PLAY_GLOB::Dump(&stream);
  CDesyncLog::Get()->Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  AD::CreateStateBlocks();
  PLAY_GLOB::CreateStateBlock();
  CDesyncLog::Get()->SetConverters(14, SkaterHandle, AnySkater);
  int32_t length = size > static_cast<size_t>(kStreamCapacity) + 1 ? kStreamCapacity + 1 : static_cast<int32_t>(size);
  std::string text;
  for (int32_t mask : {1, 2}) ReadBack(data, length, mask, &text);
  return 0;
}
