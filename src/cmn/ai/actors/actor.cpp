/*
 * Builds the match's figures from the game set-up, hands them to the render scene, and owns the
 * state block through which the slot record is streamed. ACTOR_Initialise fills g_ActorFigures
 * with the players of both teams, then the officials, coaches and remaining figures; after that it
 * empties the slots and copies the figures in use into their render entries. Random looks and
 * flags come from one replaceable source, so the order of the set-up calls decides which figure
 * gets which draw. The switches for heads, animation requests and control modes write into the
 * same figure array.
 */
#include "cmn/ai/actors/actor.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "anim/parts/anim_part.h"
#include "anim/player/player_part.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/state/state_stream.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/render_qxgl/player_objects.h"
#include "anim/skeleton/player_skeleton.h"
#include "geomlib/groups/collision_groups.h"
#include "platform/math/rand.h"

namespace {

constexpr int kHalfHeightModifier = 0;
constexpr int kWideFiguresModifier = 4;
constexpr int kHeadGrowthModifier = 6;
constexpr float kHeadGrowth = 1.5f;
constexpr float kMostHeadScale = 3.0f;
// The figure every goalie entry is drawn with, whatever his listed size.
constexpr int kGoalieHeight = 72;
constexpr int kGoalieWeight = 195;
constexpr int kOfficialHeight = 71;
constexpr int kCoachHeight = 70;
constexpr int kFigureWeight = 180;
constexpr uint16_t kUnlistedCoach = 5004;
constexpr uint16_t kLinesmanLook = 1997;
constexpr float kEndFigureZ = 4920.0f;
constexpr float kWideRinkCoachX = 1804.0f;
constexpr float kNarrowRinkCoachX = 2164.0f;
constexpr int kRestMode = 2;

constexpr uint16_t kOfficialLooks[ACTOR_OFFICIAL_LOOKS] = {1160, 2006, 1097, 1337, 1129, 1121, 1123, 1124,
                                                           1009, 1122, 1125, 1059, 1109, 1098, 1163, 115,
                                                           1171, 1116, 1354, 1112, 2008, 108,  1217};
// Team ids 30 to 94 (ids 0 to 29 take 1304 onwards).
constexpr uint16_t kLaterCoachLooks[] = {
    1331, 1332, 1331, 1332, 1116, 657,  1040, 1208, 1059, 1217, 1345, 1115, 1129, 1110, 1257, 1121, 1120,
    1119, 1171, 1202, 1997, 1112, 1337, 1127, 5004, 5004, 1735, 1270, 25,   113,  1334, 5004, 2008, 1269,
    1124, 1196, 1009, 1109, 1163, 1122, 1125, 1097, 92,   1987, 1351, 1123, 1271, 1160, 1098, 115,  5004,
    1117, 1111, 1114, 1113, 1016, 1118, 1354, 2006, 1003, 1216, 1198, 1149, 108,  1175};
constexpr int kFirstLaterCoach = 30;
constexpr uint16_t kFirstCoachLook = 1304;
// Ties the two ranges to the bound that ACTOR_CoachAppearance checks: 30 ids by formula and 65
// from the table make 95, so an id that passes the check stays inside the table.
static_assert(kFirstLaterCoach + std::size(kLaterCoachLooks) == ACTOR_COACH_LOOKS);

// Slots 0..12 of the desired and current tables: 26 skater handles.
constexpr StateField descriptor(int i) {
  // Indices 0 to 25 are the 4-byte handles of desired and then current, so index 13 falls at
  // offset 52, where current starts. Index 26 covers desiredRoles and 27 currentRoles, 13 bytes
  // each.
  return i < 2 * ACTOR_SLOTS
             ? StateField{ACTOR_GLOB::kSkaterHandleKind, 3, int32_t(4 * i), 4}
             : StateField{STATE_AGGREGATE, 3, int32_t(i == 2 * ACTOR_SLOTS ? offsetof(ACTOR_GLOB, desiredRoles)
                                                                          : offsetof(ACTOR_GLOB, currentRoles)),
                          ACTOR_SLOTS};
}

// Expands descriptor(0), descriptor(1) and so on into an array at compile time, which lets the
// static_assert below check the result.
template <size_t... I>
constexpr auto descriptors(std::index_sequence<I...>) {
  return std::array<StateField, sizeof...(I)>{descriptor(int(I))...};
}

constexpr auto kActorGlobFields = descriptors(std::make_index_sequence<ACTOR_GLOB::kDescriptors>());
// The last handle lies at 4 × 25 = 100 and the role tables follow at 104 and 117. A change to the
// record that moves the role tables stops the build here.
static_assert(kActorGlobFields[25].offset == 100 && kActorGlobFields[26].offset == 104 &&
              kActorGlobFields[27].offset == 117);

CStateBlock actorBlock;
bool actorBlockMade = false;
}  // namespace

ActorFigure g_ActorFigures[ACTOR_COUNT];

namespace {
// A short name for the shared array: what is written through it is seen by the other users of
// g_ActorFigures.
ActorFigure* const figures = g_ActorFigures;
bool modifierFlag = false;
bool collisionReady = false;
bool initialised = false;

int runtimeRand() { return int(RAND_next() >> 17); }  // 15 bits, 0..32767
ActorRandom randomSource = runtimeRand;

// Must follow setFigure or the reset in setPlayer, since both blank the whole record, position and
// mode included. The mode goes through ACTOR_SetControlMode so that an existing animation part
// receives it too.
void place(int actor, float x, float y, float z, int mode) {
  ActorFigure& figure = figures[actor];
  figure.position[0] = x;
  figure.position[1] = y;
  figure.position[2] = z;
  figure.angle = 0.0f;
  ACTOR_SetControlMode(actor, mode);
}

// An official, a coach or another figure of the given look and size.
void setFigure(int actor, uint16_t look, int height, int weight) {
  ActorFigure& figure = figures[actor];
  figure = ActorFigure{};
  ActorSetupRecord& setup = figure.setup;
  setup.number = ACTOR_OFFICIALS_NUMBER;
  setup.appearance = look;
  // Height 0 stands for no given size and yields scales of 1 without asking the director's scale
  // functions.
  setup.heightScale = height > 0 ? DIR_HeightScale(height) : 1.0f;
  setup.widthScale = height > 0 ? DIR_GirthScale(height, weight) : 1.0f;
  figure.characterScale = setup.heightScale;
  figure.headScale = 1.0f;
  figure.inUse = true;
}

// The remainder is used directly as an index, so a source put in by ACTOR_SetRandom must not
// return negative numbers.
uint16_t randomOfficialLook() { return kOfficialLooks[randomSource() % ACTOR_OFFICIAL_LOOKS]; }

void setPlayer(int team, int entry) {
  // Figures 0 to 39 are numbered like the skater handles: with 20 players a team, entry 3 of team
  // 1 is figure 23.
  const int actor = team * SKATER_TEAM_PLAYERS + entry;
  const GameSetupPlayer& player = g_GameSetup.data.teams[team].players[entry];
  ActorFigure& figure = figures[actor];
  // The two switches are carried over the reset, so a big-head mode or animation request set
  // before the match set-up still holds after it.
  const bool keepSwitches = figure.bigHead;
  const float request = figure.animRequest;
  figure = ActorFigure{};
  figure.bigHead = keepSwitches;
  figure.animRequest = request;
  ActorSetupRecord& setup = figure.setup;
  // One zeroed byte more than the roster field, so that a name filling the whole field still ends
  // in a null.
  char first[sizeof player.firstName + 1] = {};
  char last[sizeof player.lastName + 1] = {};
  std::memcpy(first, player.firstName, sizeof player.firstName);
  std::memcpy(last, player.lastName, sizeof player.lastName);
  // With the bit set, first name "Ab" and last name "Cd" give "A.Cd", otherwise "Ab Cd". snprintf
  // cuts the result to the 35 characters that fit before the null.
  if (player.word & GAMESETUP_DUPLICATE_NAME_BIT)
    std::snprintf(setup.name, sizeof setup.name, "%c.%s", first[0], last);
  else
    std::snprintf(setup.name, sizeof setup.name, "%s %s", first, last);
  setup.number = uint8_t(ROSTER_Jersey(player));
  setup.appearance = uint16_t((player.word >> 10) & 0xFF);
  setup.selector = uint8_t((player.flags >> 5) & 3);
  // Bits 3 and 4 of the roster flags move to bits 0 and 1, and bit 7 moves to bit 2: flags 0x90
  // give 2 | 4 = 6.
  setup.flags = uint8_t(((player.flags >> 3) & 3) | ((player.flags >> 5) & 4));
  // One draw is used up per player whether or not the bit is set, so the officials' looks come
  // from the draws after these 40.
  if (randomSource() % 100 < 50) setup.flags |= 0x20;
  // Entries 18 and 19 of a team are its goalies; they take the fixed size, and the listed height
  // and weight are not read.
  const bool goalie = entry >= 18;
  const int height = goalie ? kGoalieHeight : ROSTER_Height(player);
  const int weight = goalie ? kGoalieWeight : ROSTER_Weight(player);
  setup.heightScale = DIR_HeightScale(height);
  setup.widthScale = DIR_GirthScale(height, weight);
  // A goalie of team 1 gets 0x11, a skater of team 1 0x10 and a skater of team 0 zero.
  setup.teamWord = uint32_t((goalie ? 1 : 0) | (team << 4));
  figure.characterScale = setup.heightScale;
  // characterScale was copied just before, so the modifier halves only the height in the set-up
  // record.
  if (DIR_IsModifierOn(kHalfHeightModifier)) setup.heightScale *= 0.5f;
  figure.headScale = 1.0f;
  figure.inUse = true;
  place(actor, 0.0f, 0.0f, 0.0f, 0);
}

// The render table's entries from the figures in use: the name, number,
// appearance (the face), the two scales, team word, flags and selector.
void setUpRenderEntries() {
  // The table's bigHeads word follows game modifier 4 through modifierFlag, not the bigHead switch
  // of the single figures. Without a table only this word is skipped.
  if (PlayerRenderTable* table = RENDER_GetPlayerTable()) table->bigHeads = modifierFlag ? 1 : 0;
  for (int actor = 0; actor < ACTOR_COUNT; ++actor) {
    const ActorFigure& figure = figures[actor];
    if (!figure.inUse) continue;
    PlayerDescription description = {};
    // The copy below takes the full 36 bytes, terminator included; a shorter name field in the
    // description stops the build.
    static_assert(sizeof figure.setup.name <= sizeof description.name);
    std::memcpy(description.name, figure.setup.name, sizeof figure.setup.name);
    description.jersey = figure.setup.number;
    description.faceId = figure.setup.appearance;
    description.bodyScale = figure.setup.heightScale;
    description.kindWord = static_cast<int32_t>(figure.setup.teamWord);
    description.flags = figure.setup.flags;
    // The girth travels in the description's headScale field; the figure's own headScale, which
    // ACTOR_GrowHead changes, is not passed here.
    description.headScale = figure.setup.widthScale;
    description.skinKind = figure.setup.selector;
    RENDER_SetUpPlayer(RENDER_GetPlayerObject(actor), description);
  }
}

}  // namespace

// ACTOR_GLOB.

ACTOR_GLOB& ACTOR_Glob() { return g_AD.actorGlob; }

// Further calls return true without adding the block again; after a failed AddBlock the flag stays
// false, so a later call tries anew.
bool ACTOR_GLOB::CreateStateBlock() {
  if (!actorBlockMade)
    actorBlockMade = CDesyncChecker::AddBlock(&actorBlock, kActorGlobFields.data(), int32_t(kActorGlobFields.size()));
  return actorBlockMade;
}

void ACTOR_GLOB::FreeStateBlock() {
  // Block and flag are reset together, so StateBlock gives null again and CreateStateBlock can
  // build a new block.
  CDesyncChecker::FreeBlock(&actorBlock);
  actorBlock = CStateBlock{};
  actorBlockMade = false;
}

CStateBlock* ACTOR_GLOB::StateBlock() { return actorBlockMade ? &actorBlock : nullptr; }

bool ACTOR_GLOB::DumpState(CDesyncChecker* stream) { return STATE_DumpObject(stream, "ACTOR_GLOB", this, StateBlock()); }

bool ACTOR_GLOB::RewriteInSnapshot(CDesyncChecker* stream) {
  CStateBlock* block = StateBlock();
  // Gives false without touching the stream when the state block has not been created.
  return stream && block && stream->RewriteBlock(block, this);
}

// Set-up.

// A missing geometry archive or member is reported by the loader; the match
// then plays without those shapes.
void Actor_InitCollision() {
  COLLIDE_LoadModels();
  // Every group of the pool with its pose instance, built before play.
  SKEL_ReserveInstances(COLLIDE_POOL_GROUPS);
  // Groups still noted for skaters belong to the former pool, so they are forgotten and not given
  // back to the new one.
  ACTOR_ForgetCollisionGroups();
  collisionReady = true;
}

void ACTOR_Initialise() {
  // Read before setUpRenderEntries, which copies it into the render table; a modifier changed
  // later takes effect at the next set-up.
  modifierFlag = DIR_IsModifierOn(kWideFiguresModifier);
  for (int team = 0; team < 2; ++team)
    for (int entry = 0; entry < SKATER_TEAM_PLAYERS; ++entry) setPlayer(team, entry);

  // Measured inward from the edge, so the referee's place follows the rink size: a half width of
  // 2000 puts him at x 1520.
  const float refereeX = g_RinkExtents.halfWidth - ACTOR_REFEREE_INSET;
  setFigure(ACTOR_REFEREE, randomOfficialLook(), kOfficialHeight, kFigureWeight);
  place(ACTOR_REFEREE, refereeX, 0.0f, 0.0f, kRestMode);
  // Figure 44 is not placed and keeps the zero position and mode of its blank record, while 45 and
  // 46 stand at opposite ends, z 4920 and -4920.
  setFigure(44, kLinesmanLook, kOfficialHeight, kFigureWeight);
  setFigure(45, randomOfficialLook(), kOfficialHeight, kFigureWeight);
  place(45, 0.0f, 0.0f, kEndFigureZ, 0);
  setFigure(46, kLinesmanLook, kCoachHeight, kFigureWeight);
  place(46, 0.0f, 0.0f, -kEndFigureZ, 0);
  const float coachX = ACTOR_CoachX();
  for (int team = 0; team < 2; ++team) {
    // Both coaches share the same x and differ only in the sign of z: team 0 at 252, team 1 at
    // -252.
    const int actor = ACTOR_COACHES + team;
    setFigure(actor, ACTOR_CoachAppearance(g_GameSetup.data.teams[team].teamId), kCoachHeight, kFigureWeight);
    place(actor, coachX, 0.0f, team == 0 ? ACTOR_COACH_Z : -ACTOR_COACH_Z, kRestMode);
  }
  setFigure(ACTOR_SPARE_FIGURE, randomOfficialLook(), kOfficialHeight, kFigureWeight);
  // Look 0 and no size, yet marked in use, so setUpRenderEntries gives these figures entries as
  // well.
  for (int actor = 47; actor < ACTOR_COUNT; ++actor) setFigure(actor, 0, 0, 0);
  ACTOR_ResetSlots();
  // Comes after the last setFigure, because it skips figures not yet in use and copies the records
  // as they stand at this moment.
  setUpRenderEntries();
  initialised = true;
}

const ActorFigure* ACTOR_Figure(int actor) { return actor >= 0 && actor < ACTOR_COUNT ? &figures[actor] : nullptr; }

bool ACTOR_ModifierFlag() { return modifierFlag; }

float ACTOR_CoachX() { return g_RinkExtents.bigRink ? kWideRinkCoachX : kNarrowRinkCoachX; }

void ACTOR_SetRandom(ActorRandom random) { randomSource = random ? random : runtimeRand; }

uint16_t ACTOR_OfficialAppearance(int index) {
  return index >= 0 && index < ACTOR_OFFICIAL_LOOKS ? kOfficialLooks[index] : 0;
}

uint16_t ACTOR_CoachAppearance(int teamId) {
  if (teamId < 0 || teamId >= ACTOR_COACH_LOOKS) return kUnlistedCoach;
  // Id 29 gives 1304 + 29 = 1333, and id 30 takes the first table entry, 1331.
  if (teamId < kFirstLaterCoach) return uint16_t(kFirstCoachLook + teamId);
  return kLaterCoachLooks[teamId - kFirstLaterCoach];
}

void ACTOR_GrowHead(int handle) {
  if (handle < 0 || handle >= ACTOR_PLAYERS || !DIR_IsModifierOn(kHeadGrowthModifier)) return;
  float& head = figures[handle].headScale;
  // From a scale of 1, successive calls give 1.5, 2.25 and then 3, because 3.375 is over the
  // limit; after that it stays at 3. ACTOR_Initialise sets it back to 1.
  head = head * kHeadGrowth < kMostHeadScale ? head * kHeadGrowth : kMostHeadScale;
}

// The big-head switches.

void ACTOR_SetControlMode(int actor, int mode) {
  if (actor < 0 || actor >= ACTOR_COUNT) return;
  // The record takes the mode even while there is no part list or no part for this figure. Such a
  // part does not get the mode later by itself, only through another call.
  figures[actor].controllerMode = mode;
  const CPlayerAnimPartList* list = ANIM_GetPlayerPartList();
  if (CAnimPart* part = list ? list->GetPart(actor) : nullptr) part->SetFlag(kFlagControlMode, mode);
}

void ACTOR_SetBigHeadMode(bool on) {
  // Covers the player figures only; officials, coaches and the others keep their value, and
  // ACTOR_IsBigHead answers false for them.
  for (int player = 0; player < ACTOR_PLAYERS; ++player) figures[player].bigHead = on;
}

void ACTOR_SetAnimRequest(float value) {
  for (int player = 0; player < ACTOR_PLAYERS; ++player) figures[player].animRequest = value;
}

bool ACTOR_IsBigHead(int player) { return player >= 0 && player < ACTOR_PLAYERS && figures[player].bigHead; }

float ACTOR_AnimRequest(int player) {
  // A number outside the players reads as 0, the same as a player with no request.
  return player >= 0 && player < ACTOR_PLAYERS ? figures[player].animRequest : 0.0f;
}

bool ACTOR_IsCollisionReady() { return collisionReady; }

bool ACTOR_IsInitialised() { return initialised; }

