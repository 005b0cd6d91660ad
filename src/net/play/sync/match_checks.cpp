/*
 * Supplies the values by which two machines compare their simulations, and closes a network match.
 * The checksum and clock functions are registered with the input sync as its sources, while the
 * state hash is taken once at the match end for the log. NETSYNC_MatchEnd then reports the online
 * result through the adapter class here, waits for the other machine's end and destroys the
 * session last, since the wait still uses its link.
 */
#include "net/play/sync/match_checks.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/state/state_stream.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/desync_text.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/game_executor.h"
#include "net/nil/nil.h"
#include "net/play/chat_script.h"
#include "net/play/comm.h"
#include "net/play/input_sync.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kEndPollMs = 2;

// Answers the online session's questions from live game state and holds none of its own. Without a
// comm, the opponent does not count as disconnected; without a manager, executor or stats, a
// statistic is 0.
class NetMatchResult final : public COnlineMatchResult {
 public:
  bool OpponentDisconnected() override {
    CZYVComm* comm = CZYVComm::Instance();
    return comm && comm->InGameFlag() == 1;
  }
  bool PeriodQuery(int argument) override { return CLOCK_GetPeriod() >= argument; }
  int32_t Statistic(int side, int number) override {
    CGameExecutorManager* manager = CGameExecutorManager::Get();
    IGameExecutor* executor = manager ? manager->GetExecutor() : nullptr;
    IGameStats* stats = executor ? executor->GetStats() : nullptr;
    return stats ? stats->GetTeamStat(side, number) : 0;
  }
};

// Copies the bit pattern, so the checksum sees the smallest difference between two floats without
// any rounding.
uint32_t floatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

// The unsigned sum wraps harmlessly and does not depend on the order of objects. Clock 100 and one
// active object at (1, 0, 0) give 0x3F800000 + 100 = 0x3F800064.
int32_t NETSYNC_GameChecksum() {
  if (!AI_WorldExists()) return -1;
  uint32_t sum = static_cast<uint32_t>(g_ZYVTimer.simClock.Now());
  for (int handle = 0; handle < AI_OBJECTS; ++handle) {
    const CAIObject* object = AI_GetObject(handle);
    if (!object || !object->fields.active) continue;
    const CFVector3 at = object->Position();
    sum += floatBits(at.x) + floatBits(at.y) + floatBits(at.z);
  }
  // -1 means "no checksum": a sum that lands on it is moved off.
  return sum == 0xFFFFFFFFu ? 0 : static_cast<int32_t>(sum);
}

int32_t NETSYNC_ClockValue() { return g_ZYVTimer.simClock.Now(); }

void NETSYNC_BindSources() { CNetInputSync::SetSources(NETSYNC_GameChecksum, NETSYNC_ClockValue); }

// On failure hash is left unwritten. Each byte is mixed in before the multiplication, so the order
// of the snapshot's bytes counts as well as their values.
bool NETSYNC_StateHash(uint64_t* hash) {
  if (!Milestone_Exists()) return false;
  Milestone_TakeSnapshot();
  const CDesyncChecker* snapshot = Milestone_Current();
  if (!snapshot || snapshot->Refused()) return false;
  uint64_t value = 1469598103934665603ull;
  const uint8_t* bytes = snapshot->Data();
  for (int32_t i = 0; i < snapshot->Cursor(); ++i) value = (value ^ bytes[i]) * 1099511628211ull;
  *hash = value;
  return true;
}

std::string NETSYNC_StateHashLine(uint64_t hash) {
  char line[64];
  // Padding to 16 digits gives lines of equal length that compare as text: 255 ends in
  // 00000000000000ff.
  std::snprintf(line, sizeof line, "final state hash %016" PRIx64, hash);
  return line;
}

COnlineMatchResult* NETSYNC_MatchResult() {
  static NetMatchResult result;
  return &result;
}

void NETSYNC_MatchEnd() {
  CZYVComm* comm = CZYVComm::Instance();
  if (!comm || !comm->IsConnected()) return;
  NETCHAT_StopScript();
  CNetMatchLink* link = comm->MatchLink();
  if (link) link->End();
  uint64_t hash = 0;
  if (NETSYNC_StateHash(&hash)) PRINT_print(PRINT_NET, "net - %s\n", NETSYNC_StateHashLine(hash).c_str());
  else PRINT_print(PRINT_NET, "NETSYNC_MatchEnd - no snapshot of the final state\n");
  if (COnlineSession* online = COnlineSession::Instance()) {
    if (online->GetSideFlag() && online->Started()) online->StopIdle();
    COnlineSession::SetMatchResult(NETSYNC_MatchResult());
    online->ReportResult(false);
    // The adapter is set only around the report and taken back before the online session is
    // destroyed.
    COnlineSession::SetMatchResult(nullptr);
    COnlineSession::Destroy();
  }
  // The other machine may still need what this one sent for the last steps:
  // the session stays until its match is over too, or it left.
  const uint32_t begin = NILTime();
  while (link && !link->Finished()) {
    // Unsigned subtraction stays right when the timer wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (NILTime() - begin >= static_cast<uint32_t>(NETSYNC_END_WAIT_MS)) {
      PRINT_print(PRINT_NET, "NETSYNC_MatchEnd - the other machine's match end did not come\n");
      break;
    }
    PollIdle();
    NILSleep(kEndPollMs);
  }
  CZYVComm::Destroy();
}

void NETSYNC_ReportDesync(int result) {
  static const char* const kinds[] = {"", "", "frame counter", "checksum", "clock value"};
  // The first two names are empty because results index the table directly; values outside 2..4
  // print as "records".
  PRINT_print(PRINT_NET, "net - desync: the machines' %s differ; resynchronising\n",
              result >= 2 && result <= 4 ? kinds[result] : "records");
  std::string text;
  // Printed through %s so that a percent sign in the text is not read as a format.
  if (AI_WriteDesyncText(nullptr, &text)) PRINT_print(PRINT_NET, "%s", text.c_str());
}
