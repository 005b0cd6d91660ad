#include "cmn/ai/world/desync_text.h"

#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/state/state_stream.h"
#include "cmn/ai/world/ai_world.h"
#include "host/system/system.h"
#include "platform/runtime/print.h"

namespace {

// Every pass of the checker: the snapshot's fields and the objects' own.
constexpr int32_t kAllPasses = 3;
constexpr int32_t kTextStreamBytes = 120000;

bool Pass(CDesyncChecker* stream) {
  const bool records = Milestone_ProcessAll(stream);
  const bool objects = AI_DumpAllStates(stream);
  return records && objects;
}

}  // namespace

bool AI_WriteDesyncText(const char* fileName, std::string* text) {
  CDesyncLog* log = CDesyncLog::Get();
  // The write pass runs before the sink opens: it would print only the tags.
  log->Close();
  CDesyncChecker written(kTextStreamBytes, kAllPasses);
  bool ok = Pass(&written);
  if (fileName) {
    if (!log->OpenFile(fileName)) return false;
  } else if (text) {
    log->OpenString(text);
  }
  CDesyncChecker check(written);
  check.SetMode(CDesyncChecker::kCompare, &written);
  ok = Pass(&check) && ok;
  log->Close();
  return ok;
}

void AI_AfterSnapshot(int snapshotCount) {
  const char* name = host::environment("GELVARO_DESYNC_TEXT");
  if (snapshotCount != 1 || !name || !*name) return;
  const bool ok = AI_WriteDesyncText(name, nullptr);
  PRINT_print(PRINT_GENERAL, "AI_AfterSnapshot - desync text of the first snapshot %s \"%s\"\n",
              ok ? "written to" : "not written whole to", name);
}
