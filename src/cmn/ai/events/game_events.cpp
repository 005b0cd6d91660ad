/*
 * Sends numbered game events to the listeners of a fixed table. EVENTS_Init creates the
 * broadcaster and registers, for each table entry, the function of its group; during a broadcast
 * that function looks up the group's current handler and calls it. Handlers are stored apart from
 * the broadcaster, so they can be installed before or after EVENTS_Init and they outlast
 * EVENTS_Shutdown. The copy and empty groups have functions of their own. ZYVBC_BroadcastEvent
 * packs four values into a record and passes it to EVENTS_Send, which stamps the time and
 * broadcasts.
 */
#include "cmn/ai/events/game_events.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "cmn/ai/events/event_copies.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {

using G = EventGroup;
constexpr G STATS = EVENT_GROUP_STATISTICS, CUES = EVENT_GROUP_CUES, AUDIO = EVENT_GROUP_AUDIO,
            STORY = EVENT_GROUP_STORY, CAMERA = EVENT_GROUP_CAMERA, OVERLAY = EVENT_GROUP_OVERLAY,
            CROWD = EVENT_GROUP_CROWD, NETWORK = EVENT_GROUP_NETWORK, GOALIE = EVENT_GROUP_GOALIE,
            COPY = EVENT_GROUP_COPY, EMPTY = EVENT_GROUP_EMPTY;

// The initializer_list is a view of an array that lives as long as the table, because the rows are
// initialised in place. A row filled later from a temporary list would be left pointing at a dead
// array.
struct Registration {
  int kind;
  std::initializer_list<G> groups;  // in registration order
};

// Every kind that has listeners, with its listeners in registration order;
// the statistics come first wherever they listen.
const Registration kRegistrations[] = {
    {0, {AUDIO, CAMERA, OVERLAY}},
    {1, {CUES, CAMERA, OVERLAY}},
    {2, {STATS, CUES, AUDIO}},
    {11, {AUDIO}},
    {12, {AUDIO}},
    {13, {AUDIO}},
    {14, {NETWORK}},
    {18, {AUDIO}},
    {19, {AUDIO}},
    {20, {AUDIO}},
    {21, {STATS, CUES, CUES, AUDIO}},
    {22, {STATS, STORY, CUES, CUES, AUDIO, COPY, CROWD, CAMERA, NETWORK}},
    {23, {AUDIO}},
    {24, {AUDIO}},
    {25, {STORY, CUES, AUDIO, CAMERA, CROWD}},
    {26, {AUDIO}},
    {27, {CUES}},
    {28, {STATS}},
    {29, {STATS, CUES, AUDIO}},
    {30, {AUDIO}},
    {31, {AUDIO}},
    {32, {CUES, CUES, AUDIO}},
    {33, {AUDIO}},
    {34, {CUES, AUDIO}},
    {35, {CUES, AUDIO}},
    {36, {CUES, AUDIO, CROWD}},
    {37, {CUES, AUDIO}},
    {38, {AUDIO}},
    {39, {CUES}},
    {40, {CUES, AUDIO}},
    {41, {CUES, AUDIO, CUES}},
    {42, {AUDIO, CUES}},
    {43, {AUDIO}},
    {44, {AUDIO}},
    {45, {STORY, CUES, CUES}},
    {46, {AUDIO}},
    {47, {CUES, CUES}},
    {48, {CUES, AUDIO, CAMERA}},
    {49, {STORY, COPY, CAMERA}},
    {50, {CUES}},
    {51, {AUDIO}},
    {52, {AUDIO}},
    {53, {CUES}},
    {54, {CUES}},
    {55, {CUES}},
    {56, {STATS, AUDIO}},
    {57, {STORY, CUES, AUDIO, COPY, CROWD}},
    {58, {STATS}},
    {59, {CUES, AUDIO}},
    {60, {CUES, GOALIE}},
    {61, {AUDIO}},
    {62, {CUES}},
    {63, {CUES}},
    {64, {CUES}},
    {65, {CUES}},
    {66, {AUDIO}},
    {67, {CUES}},
    {68, {STORY, AUDIO}},
    {69, {STORY, CUES, CUES, AUDIO}},
    {70, {AUDIO}},
    {71, {CUES, AUDIO}},
    {72, {STATS, AUDIO}},
    {73, {AUDIO, STORY}},
    {74, {AUDIO}},
    {75, {AUDIO, STORY}},
    {76, {AUDIO}},
    {77, {STATS}},
    {78, {STATS}},
    {79, {STATS}},
    {80, {STATS}},
    {81, {CUES, AUDIO}},
    {82, {CUES}},
    {83, {CUES, AUDIO}},
    {84, {STATS}},
    {85, {STATS}},
    {86, {CUES}},
    {87, {CUES}},
    {88, {STORY, CUES, AUDIO}},
    {89, {EMPTY, AUDIO}},
    {90, {STATS, STORY, CUES, AUDIO, COPY}},
    {92, {AUDIO}},
    {93, {CUES}},
    {94, {STATS}},
    {95, {CUES, AUDIO}},
    {96, {CUES}},
    {97, {CUES}},
    {98, {CUES}},
    {99, {CUES}},
    {100, {CUES}},
    {101, {AUDIO}},
    {102, {AUDIO}},
    {103, {STORY}},
    {104, {STORY}},
    {105, {STORY}},
    {106, {STORY}},
    {107, {STORY}},
    {108, {STORY}},
    {109, {STORY}},
    {110, {NETWORK}},
};

EventBroadcaster* broadcaster = nullptr;
GameEventListener groupHandlers[EVENT_GROUPS] = {};

// A listener is a plain function pointer with no context, so the group is built in as a template
// argument. A group without a handler ignores the event; a group listed twice for a kind, as CUES
// is for 21, has its handler called twice.
template <EventGroup Group>
void ForwardToGroup(const GameEvent& event) {
  if (GameEventListener handler = groupHandlers[Group]) handler(event);
}

void Ignore(const GameEvent&) {}

// Keeps the payload of kinds 22, 49, 57 and 90.
void CopyPayload(const GameEvent& event) {
  // The copy takes the full size of the stored record (100 bytes for kind 22, 72 for 49, 52 for
  // 57, 40 for 90), so a sender of these kinds must supply at least that many readable bytes.
  void* store = nullptr;
  size_t size = 0;
  switch (event.kind) {
    case 22: store = &g_LastGoalEvent; size = sizeof g_LastGoalEvent; break;
    case 49: store = &g_LastPenaltyEvent; size = sizeof g_LastPenaltyEvent; break;
    case 57: store = &g_LastShotEvent; size = sizeof g_LastShotEvent; break;
    case 90: store = &g_LastCheckEvent; size = sizeof g_LastCheckEvent; break;
    default: return;
  }
  // A null payload leaves the previous copy in place. It arrives, for example, when
  // ZYVBC_BroadcastEvent is given four values of -1.
  if (!event.payload) {
    PRINT_alert("EVENTS copy listener - game event %d came without its record\n", event.kind);
    return;
  }
  std::memcpy(store, event.payload, size);
}

// Indexed by EventGroup, so the order must follow the enum.
constexpr GameEventListener kGroupListeners[EVENT_GROUPS] = {
    ForwardToGroup<EVENT_GROUP_STATISTICS>, ForwardToGroup<EVENT_GROUP_CUES>,  ForwardToGroup<EVENT_GROUP_AUDIO>,
    ForwardToGroup<EVENT_GROUP_STORY>,      ForwardToGroup<EVENT_GROUP_CAMERA>, ForwardToGroup<EVENT_GROUP_OVERLAY>,
    ForwardToGroup<EVENT_GROUP_CROWD>,      ForwardToGroup<EVENT_GROUP_NETWORK>, ForwardToGroup<EVENT_GROUP_GOALIE>,
    CopyPayload,                            Ignore,
};

}  // namespace

void EVENTS_SetGroupHandler(EventGroup group, GameEventListener handler) {
  if (group < 0 || group >= EVENT_GROUP_COPY) return;
  groupHandlers[group] = handler;
}

GameEventListener EVENTS_GroupListener(EventGroup group) {
  return group >= 0 && group < EVENT_GROUPS ? kGroupListeners[group] : nullptr;
}

// Counts repeats too: kind 22 with the cues group gives 2, and a kind without a row gives 0.
int EVENTS_GroupSlots(int kind, EventGroup group) {
  int slots = 0;
  for (const Registration& row : kRegistrations)
    if (row.kind == kind)
      for (G registered : row.groups) slots += registered == group ? 1 : 0;
  return slots;
}

bool EVENTS_Init() {
  if (broadcaster) return false;
  broadcaster = new EventBroadcaster();
  // The class's operator new is noexcept, so a failed allocation makes the new expression yield
  // null instead of throwing, and this test is needed.
  if (!broadcaster) {
    PRINT_alert("EVENTS_Init - no room for the event broadcaster\n");
    return false;
  }
  broadcaster->Init(EVENT_KINDS, EVENT_POOL_ENTRIES);
  // Priority -1 appends, so the table order becomes the call order: for kind 0 audio gets priority
  // 0, camera 1 and overlay 2.
  for (const Registration& row : kRegistrations)
    for (G group : row.groups) broadcaster->AddListener(row.kind, kGroupListeners[group], -1);
  return true;
}

void EVENTS_Shutdown() {
  if (!broadcaster) return;
  broadcaster->Shutdown();
  delete broadcaster;
  // Resetting the pointer lets EVENTS_Init run again and makes EVENTS_Send drop events until then.
  broadcaster = nullptr;
}

EventBroadcaster* EVENTS_Broadcaster() { return broadcaster; }

void EVENTS_Send(int32_t kind, const void* payload) {
  if (!broadcaster) {
    PRINT_alert("ZYVBC_BroadcastEvent - game event %d sent with no broadcaster, dropped\n", kind);
    return;
  }
  // The event holds the sender's pointer, not a copy of the record, so a listener that needs the
  // data later must copy it, as CopyPayload does.
  GameEvent event = {kind, 0, 0, payload};
  event.time = g_ZYVTimer.simClock.Now();
  PRINT_print(PRINT_GENERAL, "ZYVBC_BroadcastEvent - event %d at time %d\n", kind, event.time);
  broadcaster->Broadcast(event);
}

void ZYVBC_BroadcastEvent(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d) {
  const int32_t values[4] = {a, b, c, d};
  // The copy listeners of kinds 22, 49, 57 and 90 keep a whole record: the
  // values go out at the head of a zeroed record as large as the largest of
  // them, so that no listener reads past what was sent.
  constexpr size_t kRecordBytes = std::max({sizeof values, sizeof(LastGoalEvent), sizeof(LastPenaltyEvent),
                                            sizeof(LastShotEvent), sizeof(LastCheckEvent)});
  // The four values fill the first 16 bytes and the rest stays zero. The alignment lets listeners
  // read the bytes as wider types.
  alignas(std::max_align_t) uint8_t record[kRecordBytes] = {};
  std::memcpy(record, values, sizeof values);
  // Four real values of -1 cannot be told from four unused ones; a single other value is enough to
  // send the record.
  bool unused = a == -1 && b == -1 && c == -1 && d == -1;
  EVENTS_Send(kind, unused ? nullptr : record);
}
