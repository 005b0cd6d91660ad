/*
 * Converts between object indices and the words kept in state streams, with both directions
 * checked against one set of table sizes. MILESTONE_RegisterHandleKinds gives the desync log a
 * pair of template instances per kind, and these forward to the two general converters.
 */
#include "cmn/ai/milestone/handle_kinds.h"

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/state_stream.h"

namespace {

constexpr int kTeams = 2;

int32_t tableSize(int kind) {
  switch (kind) {
    case MILESTONE_KIND_TEAM:
    case MILESTONE_KIND_LINE:
      return kTeams;
    case MILESTONE_KIND_SKATER_AI:
    case MILESTONE_KIND_SKATER:
      return SKATER_COUNT;
    case MILESTONE_KIND_AI_OBJECT:
      return AI_OBJECTS;
    default:
      // Size 0 lets no index pass the range test, so an unknown kind answers none.
      return 0;
  }
}

// The log's converters receive only the value, so the kind is fixed at compile time.
template <int Kind>
int32_t toHandle(uint32_t word) {
  return MILESTONE_WordToHandle(Kind, word);
}

template <int Kind>
uint32_t fromHandle(int32_t handle) {
  return MILESTONE_HandleToWord(Kind, handle);
}

}  // namespace

int32_t MILESTONE_WordToHandle(int kind, uint32_t word) {
  // 0xFFFFFFFF turns into -1 here and fails the lower bound; for a team, word 1 gives handle 1 and
  // word 2 gives -1.
  int32_t index = static_cast<int32_t>(word);
  return index >= 0 && index < tableSize(kind) ? index : -1;
}

uint32_t MILESTONE_HandleToWord(int kind, int32_t handle) {
  // The skater kind reports a handle outside its table as the skater lookup does.
  if (kind == MILESTONE_KIND_SKATER) return HandleToSkaterPtr(handle) ? static_cast<uint32_t>(handle) : MILESTONE_NO_OBJECT;
  return handle >= 0 && handle < tableSize(kind) ? static_cast<uint32_t>(handle) : MILESTONE_NO_OBJECT;
}

void MILESTONE_RegisterHandleKinds() {
  CDesyncLog* log = CDesyncLog::Get();
  log->SetConverters(MILESTONE_KIND_TEAM, toHandle<MILESTONE_KIND_TEAM>, fromHandle<MILESTONE_KIND_TEAM>);
  log->SetConverters(MILESTONE_KIND_LINE, toHandle<MILESTONE_KIND_LINE>, fromHandle<MILESTONE_KIND_LINE>);
  log->SetConverters(MILESTONE_KIND_SKATER_AI, toHandle<MILESTONE_KIND_SKATER_AI>,
                     fromHandle<MILESTONE_KIND_SKATER_AI>);
  log->SetConverters(MILESTONE_KIND_SKATER, toHandle<MILESTONE_KIND_SKATER>, fromHandle<MILESTONE_KIND_SKATER>);
  log->SetConverters(MILESTONE_KIND_AI_OBJECT, toHandle<MILESTONE_KIND_AI_OBJECT>,
                     fromHandle<MILESTONE_KIND_AI_OBJECT>);
}
