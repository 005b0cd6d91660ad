/*
 * Keeps the state each person is drawn from and changes it as the game's events ask. A command
 * enters RENDER_PlayerCommandHandler, is swapped left for right if the player's animation is
 * mirrored, then edits bits of the entry, moves a prop or calls an arena hook. A held prop is
 * recorded twice, in the entry's hand field and in the world's prop slot, and the give, take and
 * detach functions keep the two in step. RENDER_InitPlayerTable belongs after
 * RENDER_CreatePlayerTable, which rewrites the table, and before the players are set up, because
 * it restarts the team numbering.
 */
#include "cmn/render_qxgl/player_objects.h"

#include <cstring>

#include "cmn/render_qxgl/fold_accents.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/player_indicators.h"
#include "cmn/render_qxgl/player_animation.h"
#include "cmn/render_qxgl/render_scene.h"
#include "platform/events/event_dispatcher.h"
#include "anim/trajectory/trajectory.h"

namespace {

// Head props fill slots 18 to 37, one for each remainder of a player index divided by 20; the last
// 20 rows of kSlotGrips belong to them.
constexpr int kHeadPropSlot = 18;
constexpr int kStickSlot = 1;
// RENDER_GivePlayerProp ignores a request for this slot and leaves the hand as it was.
constexpr int kRefusedSlot = 2;
constexpr int kNoGrip = -1;
// In commands 18 and 19 this value leaves the hand alone, whereas 0 empties it.
constexpr int kNoPropValue = 39;
constexpr int kCommandCount = 27;
constexpr float kTableStep = 0.1f;
constexpr float kNetZ = 4176.0f;

// Grips by slot: left hand, right hand, any other bone.
struct SlotGrips {
  int8_t grip[3];
};
// Indexed by prop slot, then by the bone kind RENDER_AttachProp works out. Slot 5 takes grip 4 in
// the left hand and 18 in the right; the stick in slot 1 has only the third column, because it
// hangs on stick_rot and not on a hand bone.
constexpr SlotGrips kSlotGrips[RENDER_PROP_SLOTS] = {
    {{1, 14, kNoGrip}},  {{kNoGrip, kNoGrip, 0}}, {{kNoGrip, kNoGrip, kNoGrip}}, {{kNoGrip, kNoGrip, kNoGrip}},
    {{kNoGrip, kNoGrip, kNoGrip}}, {{4, 18, kNoGrip}}, {{kNoGrip, kNoGrip, kNoGrip}}, {{6, 20, kNoGrip}},
    {{5, 19, kNoGrip}},  {{9, 23, kNoGrip}},  {{7, 21, kNoGrip}},  {{8, 22, kNoGrip}},
    {{10, 24, kNoGrip}}, {{kNoGrip, kNoGrip, kNoGrip}}, {{kNoGrip, kNoGrip, kNoGrip}}, {{kNoGrip, kNoGrip, kNoGrip}},
    {{11, 15, kNoGrip}}, {{26, 27, kNoGrip}}, {{12, 25, 13}}, {{12, 25, 13}},
    {{12, 25, 13}},      {{12, 25, 13}},      {{12, 25, 13}},      {{12, 25, 13}},
    {{12, 25, 13}},      {{12, 25, 13}},      {{12, 25, 13}},      {{12, 25, 13}},
    {{12, 25, 13}},      {{12, 25, 13}},      {{12, 25, 13}},      {{12, 25, 13}},
    {{12, 25, 13}},      {{12, 25, 13}},      {{12, 25, 13}},      {{12, 25, 13}},
    {{12, 25, 13}},      {{12, 25, 13}},
};

// Axis rows x, y, z and the translation row of each grip, fixed before the game starts.
constexpr Matrix4 Grip(float xx, float xy, float xz, float yx, float yy, float yz, float zx, float zy, float zz,
                       float tx, float ty, float tz) {
  // The rows lie one after another, so the translation lands in elements 12 to 14.
  return Matrix4{{xx, xy, xz, 0, yx, yy, yz, 0, zx, zy, zz, 0, tx, ty, tz, 1}};
}
// Most grips share the axes of one hand; only their translations differ.
#define LEFT_AXES 0.9801634f, 0.1555554f, 0.1228105f, -0.1243239f, -2.1e-07f, 0.9922428f, 0.1543487f, -0.9878278f, 0.01933903f
#define LEFT_AXES_B 0.9801634f, 0.1555555f, 0.1228106f, -0.124324f, -3.3e-07f, 0.9922425f, 0.1543487f, -0.9878277f, 0.01933886f
#define RIGHT_AXES -0.9801691f, -0.1555459f, 0.1227777f, -0.1242876f, -1.82e-05f, -0.9922466f, 0.1543422f, -0.9878296f, -0.01931461f
#define RIGHT_AXES_B -0.980169f, -0.1555459f, 0.1227776f, -0.1242874f, -1.858e-05f, -0.9922467f, 0.1543422f, -0.9878293f, -0.01931414f
// kSlotGrips refers to these rows by position, so inserting or moving one changes the grip of
// other slots. Prop slots keep pointers into this array.
const Matrix4 kGrips[RENDER_GRIPS] = {
    Grip(0, 0, -1, 0, 1, 0, 1, 0, 0, 0, 0, 10),
    Grip(LEFT_AXES, 15.22029f, -2.236515f, -4.648324f),
    Grip(LEFT_AXES, 12.15057f, 1.213586f, 1.07278f),
    Grip(0.9026309f, 0.4152913f, 0.1130961f, -0.1243239f, -2.1e-07f, 0.9922428f, 0.4120693f, -0.9096892f, 0.05163039f,
         22.19261f, 3.596573f, -4.20566f),
    Grip(LEFT_AXES, 34.98684f, 5.369188f, -0.7136104f),
    Grip(LEFT_AXES, 19.29729f, -4.554623f, -3.859104f),
    Grip(LEFT_AXES, 32.59082f, -11.61239f, -10.63836f),
    Grip(LEFT_AXES, 77.86314f, 20.8827f, 6.426025f),
    Grip(0.9801634f, 0.1555554f, 0.1228105f, -0.1429742f, 0.1258447f, 0.9816942f, 0.1372527f, -0.979779f, 0.1455888f,
         14.15763f, -4.039404f, 1.080065f),
    Grip(LEFT_AXES, 12.54301f, 10.47599f, -3.810347f),
    Grip(LEFT_AXES_B, 21.09649f, -11.57802f, -3.865962f),
    Grip(LEFT_AXES_B, 33.2706f, -5.554356f, -1.439866f),
    Grip(0.1543487f, -0.9878278f, 0.01933903f, -0.1243239f, -2.1e-07f, 0.9922428f, -0.9801634f, -0.1555554f,
         -0.1228105f, 42.10344f, 1.654931f, 3.831587f),
    Grip(-9e-08f, 1e-08f, 1, 1, -7e-08f, 6e-08f, 7e-08f, 1, -1e-08f, 26.82975f, 7.789957f, 6.78e-06f),
    Grip(-0.6549235f, -0.5313162f, -0.5373816f, 0.2190001f, 0.5471511f, -0.8078772f, 0.7232666f, -0.6467848f,
         -0.2419837f, 15.79692f, -0.6050187f, 5.068663f),
    Grip(RIGHT_AXES_B, 33.85628f, -3.002292f, 3.732843f),
    Grip(-0.9801691f, -0.1555459f, 0.1227777f, -0.1242876f, -1.82e-05f, -0.9922466f, 0.1543422f, -0.9878296f,
         -0.01931461f, 8.525306f, 1.777122f, -0.9100131f),
    Grip(-0.8589198f, -0.4695857f, -0.2043197f, 0.08509072f, 0.2625654f, -0.9611555f, 0.5049918f, -0.8429415f,
         -0.1855651f, 23.64762f, -0.6870831f, 3.10673f),
    Grip(RIGHT_AXES, 34.70774f, 7.19204f, 5.447689f),
    Grip(RIGHT_AXES, 19.46533f, -7.428316f, 2.985474f),
    Grip(RIGHT_AXES, 31.39941f, -11.52997f, 9.710735f),
    Grip(RIGHT_AXES, 78.85722f, 21.02218f, -5.693523f),
    Grip(-0.9073077f, -0.4048153f, 0.1136557f, -0.1242876f, -1.82e-05f, -0.9922466f, 0.4016785f, -0.9143994f,
         -0.05029702f, 17.32522f, 0.9857436f, -0.00411017f),
    Grip(RIGHT_AXES, 11.64471f, 10.33163f, 3.973516f),
    Grip(RIGHT_AXES_B, 17.03842f, -10.1387f, 5.732345f),
    Grip(-0.1543422f, 0.9878296f, 0.01931461f, -0.1242876f, -1.82e-05f, -0.9922466f, -0.9801691f, -0.1555459f,
         0.1227777f, 37.91621f, 5.105843f, -4.712677f),
    Grip(1, 0, 0, 0, 0, -1, 0, 1, 0, 12, 0, -5),
    Grip(1, 0, 0, 0, 0, -1, 0, 1, 0, 12, 0, 5),
};
#undef LEFT_AXES
#undef LEFT_AXES_B
#undef RIGHT_AXES
#undef RIGHT_AXES_B

// Indexed by the value of command 22, which must be checked against 0 to 4 first.
constexpr float kFades[] = {1.0f, 0.8f, 0.6f, 0.35f, 0.175f};

PlayerRenderEntry entries[RENDER_PLAYER_ENTRIES];
PlayerRenderTable table = {};
// Decides whether the table is handed out and whether events are acted on; RENDER_GetPlayerObject
// reaches the entries either way.
bool tableExists = false;
int focusPlayer = -1;
// The members start null, so each caller tests its pointer before the call.
ArenaEffectHooks arenaHooks = {};

// The defaults hold index 0 and a null table, so both are filled in again after the overwrite;
// otherwise each entry would pass for player 0.
void ResetEntry(PlayerRenderEntry& entry, int index) {
  entry = PlayerRenderEntry{};
  entry.index = index;
  entry.table = &table;
}

// The gate for both event handlers: null for an index out of range and whenever the table does not
// exist.
PlayerRenderEntry* LiveEntry(intptr_t player) {
  return tableExists ? RENDER_GetPlayerObject(static_cast<int>(player)) : nullptr;
}

// Replaces one two-bit field and keeps the rest: shift 0 is the left glove, shift 2 the right.
// With equipment 0xC0, value 1 at shift 2 gives 0xC4.
void SetGloveBits(PlayerRenderEntry& entry, int shift, int value) {
  entry.equipment = (entry.equipment & ~(3 << shift)) | ((value & 3) << shift);
}

void SetHoldsStick(PlayerRenderEntry& entry, bool on) {
  entry.state = static_cast<uint8_t>(on ? entry.state | 2 : entry.state & ~2);
}

// Without an interface instance the effect is dropped.
void PlayerEffect(int player, bool on, int amount) {
  if (const CHRInterface* hri = CHRInterface::Instance()) hri->CallPlayerEffect(player, on, amount);
}

// A cue's strength: (amount + 500) · 30 / 1500, truncated toward zero.
int CueStrength(intptr_t amount) { return static_cast<int>((amount + 500) * 30 / 1500); }

// Left/right commands of a mirrored player's animation swap sides.
int MirroredCommand(int command) {
  // Commands not listed pass through unchanged, and swapping twice gives back the first command.
  // The swap covers 15, 16, 20 and 21 too, though the handler's switch has no case for them.
  switch (command) {
    case 1: return 2;
    case 2: return 1;
    case 5: return 6;
    case 6: return 5;
    case 15: return 16;
    case 16: return 15;
    case 18: return 19;
    case 19: return 18;
    case 20: return 21;
    case 21: return 20;
    default: return command;
  }
}

// Values are slot numbers plus one, since 0 means an empty hand: value 1 gives slot 0, value 2 the
// stick in slot 1.
void HandPropCommand(PlayerRenderEntry& entry, int hand, intptr_t value) {
  if (value == kNoPropValue) return;
  if (value == 0)
    RENDER_TakePlayerProp(&entry, hand);
  else
    RENDER_GivePlayerProp(&entry, hand, static_cast<int>(value - 1));
}

// The event carries the address of a Vector4 in its data word, so the point must stay valid during
// the call. A negative door number from the hook means nothing is triggered.
void DoorCommand(intptr_t data, int open, intptr_t value) {
  if (!data || !arenaHooks.nearestDoor) return;
  const int door = arenaHooks.nearestDoor(*reinterpret_cast<const Vector4*>(data));
  if (door >= 0) RENDER_TriggerArenaEffect(door, open, static_cast<int>(value));
}

// Index 27 gives 18 + 27 % 20 = 25. The result depends on the index alone, so attaching and
// detaching find the same slot without storing it.
int HeadSlot(const PlayerRenderEntry& entry) { return kHeadPropSlot + entry.index % RENDER_TEAM_ENTRIES; }

}  // namespace

PlayerRenderEntry* RENDER_GetPlayerObject(int index) {
  return index >= 0 && index < RENDER_PLAYER_ENTRIES ? &entries[index] : nullptr;
}

PlayerRenderTable* RENDER_GetPlayerTable() { return tableExists ? &table : nullptr; }

void RENDER_CreatePlayerTable() {
  // The initialiser follows the member order of PlayerRenderTable: the light level starts at 1 and
  // the table step at 0 until RENDER_InitPlayerTable sets it.
  table = PlayerRenderTable{entries, RENDER_PLAYER_ENTRIES, {0, 0}, 0, 0, 1.0f, 0.0f, 0, 0};
  tableExists = true;
  focusPlayer = -1;
}

void RENDER_DeletePlayerTable() {
  // A second call returns here, so the effects are not ended twice.
  if (!tableExists) return;
  for (int player = 0; player < table.count; ++player) {
    // Both forms of the effect, on and off, are sent with amount 0 for each entry while the table
    // still counts as existing.
    PlayerEffect(player, true, 0);
    PlayerEffect(player, false, 0);
  }
  tableExists = false;
  focusPlayer = -1;
}

void RENDER_ResetPlayerObjects() {
  for (int i = 0; i < RENDER_PLAYER_ENTRIES; ++i) ResetEntry(entries[i], i);
}

void RENDER_InitPlayerTable(int count, int32_t homeUniform, int32_t awayUniform, uint8_t flag) {
  table.homeUniform = homeUniform;
  table.awayUniform = awayUniform;
  table.tableStep = kTableStep;
  table.flag = flag;
  // Numbering starts again at 0 on both sides, so RENDER_SetUpPlayer can count a new line-up.
  table.teamCounters[0] = table.teamCounters[1] = 0;
  EVAddHandler(RENDER_COMMAND_EVENT, RENDER_PlayerCommandHandler);
  EVAddKeyedHandler(RENDER_CUE_KEY, RENDER_CUE_EVENT, RENDER_PlayerCueHandler);
  // Only the upper end is clamped; a count of zero or less leaves the entries untouched.
  const int n = count < RENDER_PLAYER_ENTRIES ? count : RENDER_PLAYER_ENTRIES;
  for (int i = 0; i < n; ++i) {
    PlayerRenderEntry& entry = entries[i];
    entry.index = i;
    entry.teamNumber = -1;
    entry.table = &table;
    // 12 << 4 is 0xC0: both glove fields zero and the colour that shows no indicator.
    entry.equipment = RENDER_NO_INDICATOR << 4;
    // Clears the indicator flag and the stick bit and keeps the higher bits.
    entry.state = static_cast<uint8_t>(entry.state & ~3);
    entry.bodyScale = 1.0f;
  }
}

void RENDER_SetUpPlayer(PlayerRenderEntry* entry, const PlayerDescription& description) {
  if (!entry) return;
  entry->kindWord = description.kindWord;
  entry->flags = description.flags;
  entry->jersey = description.jersey;
  // A kind word of 0x11 is a goalie, role 1, of team 1.
  entry->team = (description.kindWord >> 4) & 0xF;
  entry->skinKind = description.skinKind;
  entry->faceId = description.faceId;
  entry->modelKind = description.modelKind;
  std::memcpy(entry->name, description.name, RENDER_NAME_BYTES);
  // Only 20 of the description's 40 name bytes are copied, so a longer name is cut to 19
  // characters and needs its terminator set before the folding reads it.
  entry->name[RENDER_NAME_BYTES - 1] = '\0';
  RENDER_FoldAccents(entry->name);
  // Runs after the accents are folded, so letters that folding turned into plain lower case are
  // raised as well.
  for (char& c : entry->name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Model kind 2 keeps its variant in bits 24 to 26 of the face id: 0x03000012 gives 3. Other
  // kinds get 0.
  entry->variant = description.modelKind == 2 ? (static_cast<uint32_t>(description.faceId) >> 24) & 7 : 0;
  if (entry->helmet != 1) {
    // Mode 2 holds a head slot, which has to be freed before the mode is overwritten, or the prop
    // would stay on the head.
    if (entry->helmet == 2) RENDER_DetachProp(HeadSlot(*entry));
    entry->helmet = 1;
  }
  entry->bodyScale = description.bodyScale;
  entry->headScale = description.headScale * (table.bigHeads ? 2.0f : 1.0f);
  // Only indices 0 to 39 are numbered within a team and have their scales passed to the animation;
  // other people keep the values in the entry alone.
  if (entry->index < RENDER_TEAM_PLAYERS) {
    const int side = entry->team & 1;
    // Numbers follow the order of the set-up calls, so setting up the same entry again takes the
    // next number. The mask to one bit keeps the side within the two counters.
    entry->teamNumber = table.teamCounters[side]++;
    PLAYERANIM_SetScales(entry->index, entry->bodyScale, entry->headScale);
  }
}

void RENDER_SetPlayerScale(PlayerRenderEntry* entry, float bodyScale) {
  if (!entry) return;
  entry->bodyScale = bodyScale;
  // The animation takes both scales at once, so the unchanged head scale is sent along.
  if (entry->index < RENDER_TEAM_PLAYERS) PLAYERANIM_SetScales(entry->index, entry->bodyScale, entry->headScale);
}

void RENDER_SetPlayerAttachMode(PlayerRenderEntry* entry, int mode) {
  // Asking for the current mode changes nothing, so a repeated mode 2 does not attach the prop
  // again.
  if (!entry || entry->helmet == mode) return;
  // Leaving mode 2 frees the slot and entering it fills the slot; modes 0 and 1 differ only in the
  // stored number.
  if (entry->helmet == 2) RENDER_DetachProp(HeadSlot(*entry));
  if (mode == 2) RENDER_AttachProp(HeadSlot(*entry), entry->index, "head");
  entry->helmet = mode;
}

void RENDER_SetPlayerVisibility(PlayerRenderEntry* entry, int which, int on) {
  // A nonzero value writes 1 into the glove field, which the entry reads back as glove off.
  if (entry) SetGloveBits(*entry, which == 0 ? 0 : 2, on != 0 ? 1 : 0);
}

void RENDER_GivePlayerProp(PlayerRenderEntry* entry, int hand, int slot) {
  if (!entry || slot == kRefusedSlot) return;
  // The hand is emptied first; otherwise the earlier slot would still name this player as its
  // holder.
  RENDER_TakePlayerProp(entry, hand);
  // The stick hangs on its own bone whichever hand is asked for, yet the hand's field still
  // records it, so taking from that hand releases it.
  RENDER_AttachProp(slot, entry->index, slot == kStickSlot ? "stick_rot" : hand == 0 ? "lHand" : "rHand");
  (hand == 0 ? entry->leftHandProp : entry->rightHandProp) = slot;
}

void RENDER_TakePlayerProp(PlayerRenderEntry* entry, int hand) {
  if (!entry) return;
  const int slot = hand == 0 ? entry->leftHandProp : entry->rightHandProp;
  if (slot < 0) return;
  // RENDER_DetachProp clears the holder's hand field, but returns early without a world or when
  // the slot is already free, so the field is cleared here as well.
  RENDER_DetachProp(slot);
  (hand == 0 ? entry->leftHandProp : entry->rightHandProp) = -1;
}

void RENDER_GetPlayerBonePosition(const PlayerRenderEntry* entry, Vector4* out, int, int bone) {
  if (entry && out) PLAYERANIM_BonePosition(entry->index, bone, out);
}

void RENDER_SetPlayerIndicator(int player, const uint8_t* request) {
  PlayerRenderEntry* entry = RENDER_GetPlayerObject(player);
  if (!entry || !request) return;
  int32_t kind;
  // Copied bytewise because the request is a plain byte pointer with no promise of alignment.
  std::memcpy(&kind, request, sizeof kind);
  if (kind < 0) kind = RENDER_NO_INDICATOR;
  // Only the low four bits of the kind fit here, while the interface below gets the whole number.
  // Kind 3 is stored as 0x30.
  entry->equipment = (entry->equipment & ~0xF0) | ((kind & 0xF) << 4);
  entry->state = static_cast<uint8_t>((entry->state & ~1) | (request[4] & 1));
  if (CHRInterface* hri = CHRInterface::Instance()) {
    hri->UseIndicatorRecord(kind, 1);
    const HRIndicatorSource source{entry->name, static_cast<uint32_t>(request[4] & 1), 0.0f, 0.0f};
    hri->SetIndicatorRecord(kind, kind, player, &source);
  }
}

void RENDER_HidePlayerIndicators() {
  // The colours in the entries' equipment stay as they are; only the interface's records and the
  // drawn indicators are switched off.
  if (CHRInterface* hri = CHRInterface::Instance())
    for (HRIndicatorRecord& record : hri->indicators) record.used = 0;
  RENDER_HideIndicatorRecords();
}

void RENDER_AttachProp(int slot, int player, const char* boneName) {
  CRenderWorld* world = RENDER_GetWorld();
  if (!world || slot < 0 || slot >= RENDER_PROP_SLOTS || !boneName) return;
  RenderPropSlot& prop = world->propSlots[slot];
  prop.holder = player;
  prop.bone = PLAYERANIM_FindBone(boneName);
  // Comparing six characters takes in the terminator, so only the exact names lHand and rHand
  // count as hands; stick_rot and head are kind 2.
  const int kind = std::strncmp(boneName, "lHand", 6) == 0 ? 0 : std::strncmp(boneName, "rHand", 6) == 0 ? 1 : 2;
  // A slot without a grip for this bone kind gets a null matrix, because -1 lies outside the range
  // of RENDER_GetGrip.
  prop.handMatrix = RENDER_GetGrip(RENDER_SlotGrip(slot, kind));
}

void RENDER_DetachProp(int slot) {
  // Each slot goes through the single-slot path, so the holders' hand fields are cleared too.
  if (slot == -1) {
    for (int i = 0; i < RENDER_PROP_SLOTS; ++i) RENDER_DetachProp(i);
    return;
  }
  CRenderWorld* world = RENDER_GetWorld();
  if (!world || slot < 0 || slot >= RENDER_PROP_SLOTS) return;
  RenderPropSlot& prop = world->propSlots[slot];
  if (prop.holder < 0) return;
  PlayerRenderEntry* holder = RENDER_GetPlayerObject(prop.holder);
  prop.holder = -1;
  if (!holder) return;
  // Only the holder's hands are looked at. A head prop matches neither, and the functions that use
  // head slots set the helmet mode themselves.
  if (holder->leftHandProp == slot)
    holder->leftHandProp = -1;
  else if (holder->rightHandProp == slot)
    holder->rightHandProp = -1;
}

void RENDER_PlaceNets() {
  // Net 0 stands at positive z, turned half round about the y axis, and net 1 at negative z
  // unturned, so the two face opposite ways. A net without a trajectory is skipped.
  if (CTrajectory* net = RENDER_GetNetTraj(0)) {
    net->world = Matrix4{{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, kNetZ, 1}};
  }
  if (CTrajectory* net = RENDER_GetNetTraj(1)) {
    net->world = Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -kNetZ, 1}};
  }
}

const Matrix4* RENDER_GetGrip(int i) { return i >= 0 && i < RENDER_GRIPS ? &kGrips[i] : nullptr; }

int RENDER_SlotGrip(int slot, int boneKind) {
  if (slot < 0 || slot >= RENDER_PROP_SLOTS || boneKind < 0 || boneKind > 2) return kNoGrip;
  return kSlotGrips[slot].grip[boneKind];
}

void RENDER_PlayerCommandHandler(intptr_t player, intptr_t data, intptr_t command, intptr_t value) {
  PlayerRenderEntry* entry = LiveEntry(player);
  if (!entry) return;
  int c = static_cast<int>(command);
  // The swap comes before the switch, so a command for the left glove of a mirrored player changes
  // the right one.
  if (PLAYERANIM_IsMirrored(entry->index)) c = MirroredCommand(c);
  if (c < 0 || c >= kCommandCount) return;
  switch (c) {
    // Puts the player back in order: gloves on, no fade, stick held, helmet on, hands empty. The
    // indicator colour in bits 4 to 7 survives.
    case 0:
      entry->equipment &= ~0xF;
      entry->fade = 0.0f;
      SetHoldsStick(*entry, true);
      RENDER_SetPlayerAttachMode(entry, 1);
      RENDER_TakePlayerProp(entry, 0);
      RENDER_TakePlayerProp(entry, 1);
      break;
    case 1: SetGloveBits(*entry, 0, value != 0 ? 1 : 0); break;
    case 2: SetGloveBits(*entry, 2, value != 0 ? 1 : 0); break;
    // Both sides give the same effect; value 1000 becomes strength (1000 + 500) * 30 / 1500 = 30.
    case 5:
    case 6:
      if (RENDER_ArePlayerCuesOn()) PlayerEffect(entry->index, true, CueStrength(value));
      break;
    case 7: SetHoldsStick(*entry, value != 0); break;
    case 8: RENDER_SetPlayerAttachMode(entry, static_cast<int>(value)); break;
    case 9: DoorCommand(data, 1, value); break;
    case 10: DoorCommand(data, 0, value); break;
    // The reverse of command 7: zero gives the stick back, any other value takes it away.
    case 11: SetHoldsStick(*entry, value == 0); break;
    case 18: HandPropCommand(*entry, 0, value); break;
    case 19: HandPropCommand(*entry, 1, value); break;
    case 22: entry->fade = value >= 0 && value < 5 ? kFades[value] : 0.0f; break;
    case 23:
      if (data && arenaHooks.crackGlass)
        arenaHooks.crackGlass(*reinterpret_cast<const Vector4*>(data), static_cast<int>(value));
      break;
    // This pair sets a global and not a field of the entry, so it acts on more than the player
    // named.
    case 24: RENDER_GlobalScaleOverride = 1; break;
    case 25: RENDER_GlobalScaleOverride = 0; break;
    case 26: focusPlayer = entry->index; break;
    default: break;
  }
}

void RENDER_PlayerCueHandler(intptr_t player, intptr_t, intptr_t code, intptr_t amount) {
  const PlayerRenderEntry* entry = LiveEntry(player);
  if (!entry || !RENDER_ArePlayerCuesOn()) return;
  // Cut to 32 bits because a code that was sign-extended on its way through intptr_t would not
  // equal RENDER_CUE_ALWAYS.
  const uint32_t cue = static_cast<uint32_t>(code);
  // Goalies react to the always code only; other people also to X and T.
  const bool passes = cue == RENDER_CUE_ALWAYS || (!entry->IsGoalie() && (cue == 'X' || cue == 'T'));
  if (passes) PlayerEffect(entry->index, true, CueStrength(amount));
}

int RENDER_GetFocusPlayer() { return focusPlayer; }

// The hooks are copied, so the caller's struct may go away; passing an empty one switches the
// effects off.
void RENDER_SetArenaEffectHooks(const ArenaEffectHooks& hooks) { arenaHooks = hooks; }

void RENDER_TriggerArenaEffect(int effect, int on, int value) {
  if (arenaHooks.trigger) arenaHooks.trigger(effect, on, value);
}
