/*
 * Ties the event names in animation modules to game events. While a module loads, its symbol names
 * come through ANIM_ResolveBankSymbol; a known name gets an id, and the handler at that id gets
 * the event kind to send. A key fired later reaches its handler through the same id. One
 * EventTables object, shared by the banks, holds the names and handlers, and it has to be created
 * before a module's event names can be resolved.
 */
#include "anim/banks/anim_events.h"

#include <cstring>

#include "anim/objects/event_track.h"
#include "platform/app/game_main.h"
#include "platform/events/event_dispatcher.h"
#include "platform/runtime/print.h"
#include "qxgl/core/symbol_pool.h"

const AnimEventName kAnimEventTable[kAnimEventNames] = {
    {"event.SFX", 0},         {"event.PLAYER", 1},
    {"event.SKATE", 2},       {"event.FACEANIM", 3},
    {"event.FACEEXPR", 4},    {"event.ARENA", 5},
    {"event.AI", 6},          {"event.DITTY", 7},
    {"event.NAVI", 8},        {"event.OVERLAY", 9},
    {"event.AUDMISC", 10},    {"event.ACTOR", 11},
    {"event.AMBIENCE", 12},   {"event.SHOWBENC", 13},
    {"event.TRANSITION", 14}, {"event.TOLV_GAME_EVENT_SFX", 15},
    {"event.CAMERA", 16},     {"event.Phase", -1},
};

namespace {

using QXGLAnim::EventHandler;
using QXGLAnim::kEventHandlerSlots;

// The registry starts empty and grows 50 names at a time.
constexpr int32_t kRegistryGrowth = 50;
static_assert(kAnimEventNames == kEventHandlerSlots);

// Sends the game event of its kind with the key's value.
class KindHandler : public EventHandler {
 public:
  void Handle(float, const uint8_t* key, void*) override {
    int32_t high = 0;
    int32_t low = 0;
    ANIM_SplitEventValue(QXGLAnim::ReadFloat(key + 8), &high, &low);
    EVSendWithContext(kind, high, low);
  }
  int kind = 0;
};

// An id without a handler in the table fires nothing ("event.Phase").
struct EventTables {
  QXGLAnim::EventNameTable names{0, kRegistryGrowth};
  KindHandler handlers[kEventHandlerSlots];
  void* table[kEventHandlerSlots] = {};
};

EventTables* tables = nullptr;

}  // namespace

void ANIM_SplitEventValue(float value, int32_t* high, int32_t* low) {
  // The small addition lifts a value just under a whole number: 2.99995 gives 3, sent as 0 and 3.
  // A value of 65541 gives 1 and 5.
  const int32_t v = FloatToInt(value + 0.0001f);
  *high = v >> 16;
  *low = v & 0xFFFF;
}

void ANIM_EventTable_Init() {
  // Existing tables are kept across loads, since modules already loaded hold ids given out by
  // them.
  if (tables) return;
  tables = new EventTables();
  for (uint32_t i = 0; i < kEventHandlerSlots; ++i) tables->table[i] = &tables->handlers[i];
}

void ANIM_EventTable_Shutdown() {
  delete tables;
  tables = nullptr;
}

int32_t ANIM_MapEventName(const char* name, bool& found) {
  found = false;
  int32_t id = 0;
  if (!tables || !tables->names.Register(name, &id)) return 0;
  for (const AnimEventName& known : kAnimEventTable) {
    if (std::strcmp(known.name, name) != 0) continue;
    // Unknown names are registered too and take ids, so a known name can get one past the table.
    // It still counts as found.
    if (id < 0 || static_cast<uint32_t>(id) >= kEventHandlerSlots) {
      PRINT_alert("ANIM_MapEventName - %s has event id %d, beyond the %u handlers; its keys fire nothing\n", name,
                  id, kEventHandlerSlots);
    } else if (known.kind >= 0) {
      tables->handlers[id].kind = known.kind;
    } else {
      tables->table[id] = nullptr;
    }
    found = true;
    return id;
  }
  return 0;
}

void* ANIM_ResolveBankSymbol(const char* name, bool& found) {
  const int32_t id = ANIM_MapEventName(name, found);
  // The id travels as the symbol's address, so id 0 looks like a null pointer; found is what tells
  // success.
  if (found) return reinterpret_cast<void*>(static_cast<intptr_t>(id));
  return QXGL::FindGlobalSymbol(name, found);
}

void* const* ANIM_GetEventHandlers() { return tables ? tables->table : nullptr; }

QXGLAnim::EventNameTable* ANIM_GetEventNames() { return tables ? &tables->names : nullptr; }
