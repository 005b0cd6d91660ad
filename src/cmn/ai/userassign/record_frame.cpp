// The controller indicators of a frame: which players are listed, how their
// indicator is drawn, and the record the replays keep of it ("Userass").
#include <cstring>

#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/render_qxgl/player_indicators.h"
#include "platform/runtime/print.h"
#include "replay/data_provider.h"

namespace {
constexpr char kProviderName[] = "Userass";
constexpr int kEntryBytes = 4;
// A count byte, then four bytes for each listed player: three players make 1 + 3 * 4 = 13 bytes.
constexpr int kRecordBytes = 1 + USERASS_MAX_LISTED * kEntryBytes;
static_assert(kRecordBytes <= REPLAY_PROVIDER_RECORD_BYTES);
constexpr float kStrengthScale = 127.0f;
// About 1/127, which undoes kStrengthScale when the byte is drawn: 127 comes back as 1.0 and 63 as
// about 0.496.
constexpr float kStrengthUnit = 0.007874016f;
// The puck prediction's speed factor until the prediction computes one.
constexpr float kSpeedFactor = 1.0f;
// The steering strength of a steered player until his object keeps one.
constexpr float kSteeringStrength = 1.0f;

// With any other scope, such as the starting 0, just the carrier and the players steered by users
// are listed.
enum IndicatorScope { kScopeUserTeams = 1, kScopeEveryone = 2 };
constexpr uint32_t kCarrierFlag = 1u << 0;
constexpr uint32_t kHeroFlag = 1u << 3;
// Bits 1, 2, 6 and 7: the player state the drawing shows.
constexpr uint32_t kStateFlags = 0xC6u;

int scope = 0;
int nameStyle = 1;
// The indicators of the latest draw, kept for USERASS_Indicators until the next one.
UserassIndicator drawn[USERASS_MAX_LISTED];
int drawnCount = 0;

// Goes by the controllers' teams, so a controller counts even while it steers nobody.
bool teamHasUsers(int team) {
  for (int i = 0; i < USERASS_CONTROLLERS; ++i)
    if (USERASS_Controller(i)->team == team) return true;
  return false;
}

// The carrier and steered players are listed in every scope; kScopeUserTeams adds the rest of a
// team that has a controller.
bool listed(const Skater& player, bool carrier) {
  if (carrier || USERASS_ObjectController(player.handle) >= 0 || scope == kScopeEveryone) return true;
  return scope == kScopeUserTeams && teamHasUsers(player.team);
}

// The drawing flags: the carrier bit and, for a skater, the hero bit; the
// player objects answer no state queries yet, so bits 1, 2, 6 and 7 stay clear.
uint32_t drawingFlags(const UserassEntry& entry) {
  uint32_t flags = entry.carrier ? kCarrierFlag : 0;
  const Skater* player = SKATER_Get(entry.object);
  if (!player || SKATER_IsGoalie(player->handle)) return flags;
  if (SKATER_IsHeroPlayer(player)) flags = (flags | kHeroFlag) & ~kStateFlags;
  return flags;
}

// The listed players' indicators handed to the scene, by controller.
void draw(const UserassEntry* entries, int count) {
  // Live frames and replays both come through here. The old indicators are hidden first, so a
  // player who is no longer listed loses his.
  drawnCount = 0;
  RENDER_HideIndicatorRecords();
  for (int i = 0; i < count && i < USERASS_MAX_LISTED; ++i) {
    const UserassIndicator& d = drawn[drawnCount++] = {entries[i].object, drawingFlags(entries[i]),
                                                       float(entries[i].strength) * kStrengthUnit, nameStyle};
    RENDER_DrawIndicator(d.object, entries[i].controller, d.flags, d.strength);
  }
}

// Does nothing because USERASS_RecordFrame submits the record itself.
void recordCallback() {}

void playbackCallback(const ReplayPlaybackInfo* info) {
  if (info) USERASS_PlayBack(info->payload, info->size);
}

void modeCallback(int) {}

// The negated test sends NaN to 0 along with zero and negative strengths. Values above 1 are held
// at 127 and fractions are cut off: 0.5 gives 63.
uint8_t strengthByte(float strength) {
  if (!(strength > 0.0f)) return 0;
  return uint8_t((strength < 1.0f ? strength : 1.0f) * kStrengthScale);
}
}  // namespace

// The provider is registered once; later calls find it by name and just empty the drawn list.
void USERASS_InitRecording() {
  drawnCount = 0;
  if (!DataProviderManager::Find(kProviderName))
    DataProviderManager::Register(recordCallback, playbackCallback, modeCallback, kProviderName);
}

void USERASS_SetIndicatorOptions(int newScope, int newNameStyle) {
  scope = newScope;
  nameStyle = newNameStyle;
}

// At level 0 a factor below 1 is raised to full strength for every controller but 0, the
// computer's -1 included: 0.8 gives 1.0 for controller 3 and stays 0.8 for controller 0.
float USERASS_CarrierStrength(float speedFactor, int difficulty, int controller) {
  if (difficulty == 0 && speedFactor < 1.0f && controller != 0) return 1.0f;
  return speedFactor;
}

void USERASS_RecordFrame() {
  uint8_t record[kRecordBytes] = {};
  // The entries lie directly behind the count byte, so filling them fills the record that is
  // submitted.
  UserassEntry* entries = reinterpret_cast<UserassEntry*>(record + 1);
  int count = 0;
  const Skater* carrier = SKATER_GetCarrier();
  for (int team = 0; team < 2; ++team) {
    int handle = SKATER_FirstInPosition(team);
    // The guard ends the walk after SKATER_PLAYERS steps even if the chain of players loops, and
    // the count limit keeps the entries inside the record.
    for (int guard = 0; handle >= 0 && guard < SKATER_PLAYERS && count < USERASS_MAX_LISTED; ++guard) {
      const Skater& player = *SKATER_Get(handle);
      const bool isCarrier = &player == carrier;
      const int controller = USERASS_ObjectController(handle);
      if (listed(player, isCarrier)) {
        float strength = 0.0f;
        // The carrier has a strength even when the computer steers him; a listed player who is
        // neither carrier nor steered keeps 0.
        if (isCarrier) strength = USERASS_CarrierStrength(kSpeedFactor, SLIDERS_Level(), controller);
        else if (controller >= 0) strength = kSteeringStrength;
        entries[count++] = {int8_t(controller), uint8_t(handle), uint8_t(isCarrier ? 1 : 0), strengthByte(strength)};
      }
      handle = player.next;
    }
  }
  record[0] = uint8_t(count);
  draw(entries, count);
  // Without a provider the frame is still drawn, just not kept. Only the entries in use are
  // submitted.
  if (DataProvider* provider = DataProviderManager::Find(kProviderName))
    provider->Submit(record, 1 + count * kEntryBytes, 0);
}

// The count byte is checked against the array and then against the size, before anything is
// copied: a count of 2 needs at least 9 bytes. A refused record leaves the last indicators
// standing.
void USERASS_PlayBack(const void* payload, int size) {
  const uint8_t* record = static_cast<const uint8_t*>(payload);
  if (!record || size < 1 || record[0] > USERASS_MAX_LISTED || size < 1 + record[0] * kEntryBytes) {
    PRINT_print(PRINT_GENERAL, "USERASS_PlayBack - a record of %d bytes is not the assignment's\n", size);
    return;
  }
  UserassEntry entries[USERASS_MAX_LISTED];
  std::memcpy(entries, record + 1, size_t(record[0]) * kEntryBytes);
  draw(entries, record[0]);
}

// Hands out the array itself, so its contents change with the next draw.
int USERASS_Indicators(const UserassIndicator** list) {
  *list = drawn;
  return drawnCount;
}
