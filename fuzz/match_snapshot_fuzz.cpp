// Any bytes as a whole match snapshot: the snapshot manager reads them back
// into every record it streams (set-up line words, statistics, game state,
// the actors' record, the 41 skater records) and compares the result with
// itself. Handles pass through the converters, which answer none outside
// their tables; nothing is read or written outside the stream or the records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/state_stream.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  static const bool ready = [] {
    SKATER_CreateAll();
    Milestone_Create();
    return Milestone_Exists();
  }();
  if (!ready) return 0;
  int32_t length =
      size > static_cast<size_t>(MILESTONE_STREAM_BYTES) + 1 ? MILESTONE_STREAM_BYTES + 1 : static_cast<int32_t>(size);
  CDesyncChecker stream(MILESTONE_STREAM_BYTES, MILESTONE_STREAM_MASK);
  if (!stream.Load(data, length)) return 0;
  stream.SetMode(CDesyncChecker::kRead, nullptr);
  Milestone_ProcessAll(&stream);
  CDesyncChecker partner(stream);
  std::string text;
  CDesyncLog::Get()->OpenString(&text);
  stream.SetMode(CDesyncChecker::kCompare, &partner);
  Milestone_ProcessAll(&stream);
  CDesyncLog::Get()->Close();
  return 0;
}
