/*
 * Static tables give each tunable value its name, range, default and kind, and fourteen group
 * objects copy them into entries of their own that can be changed. Callers look entries up by
 * position or name and write through the pointer they get; a write reaches the render objects when
 * the group's apply step next runs and calls the installed hook. TUNER_ApplyAll runs those steps,
 * once at registry creation and again on request. Groups, hooks and the registry pointer are plain
 * shared state without locking. Group order, entry order and the TunerGroupIndex values have to
 * stay in step.
 */
#include "cmn/render_qxgl/render_tune.h"

#include <cstring>
#include <new>


#include "platform/runtime/print.h"

namespace {

// The kind tells LoadDefaults whether to truncate the default and tells readers which union member
// is live.
constexpr int32_t I = TUNER_KIND_INTEGER;
constexpr int32_t R = TUNER_KIND_REAL;

// The braces fill the union's first member, real, so even an integer entry's default sits in the
// table as a float until LoadDefaults converts it.
constexpr TunerEntry E(const char* name, float minimum, float maximum, float value, int32_t kind) {
  return TunerEntry{name, minimum, maximum, TunerValue{value}, kind};
}

// Gives table actions a callable target, so whoever runs one needs no null test.
void doNothing() {}

// Indexed by registry position and null until TUNER_SetApplyHook fills a slot.
TunerApplyStep applyHooks[TUNER_GROUP_COUNT] = {};

// The null test lets the apply steps run before any render object has installed its hook. The
// group is not range-checked because the steps below pass enum constants.
void runHook(int group, int32_t a, int32_t b, int32_t c) {
  if (applyHooks[group]) applyHooks[group](a, b, c);
}

// The apply steps: each hands over to the hook of the objects it feeds.
void applyGlassReflections(int32_t a, int32_t b, int32_t c) { runHook(TUNER_GROUP_GLASS_REFLECTIONS, a, b, c); }
void applyShadows(int32_t a, int32_t b, int32_t c) { runHook(TUNER_GROUP_SHADOWS, a, b, c); }
// The Irradiance, Main and Face groups all carry this step, so one TUNER_ApplyAll calls the hook
// in slot 3 three times. The arguments are the same each time, so the hook cannot tell from them
// which group caused the call.
void applyIrradiance(int32_t a, int32_t b, int32_t c) { runHook(TUNER_GROUP_IRRADIANCE, a, b, c); }
void applyLight(int32_t a, int32_t b, int32_t c) { runHook(TUNER_GROUP_LIGHT, a, b, c); }
void applyArenaLight(int32_t a, int32_t b, int32_t c) { runHook(TUNER_GROUP_ARENA_LIGHT, a, b, c); }
void applyBillboards(int32_t a, int32_t b, int32_t c) { runHook(TUNER_GROUP_BILLBOARDS, a, b, c); }
void applyCrowd(int32_t a, int32_t b, int32_t c) { runHook(TUNER_GROUP_CROWD, a, b, c); }
void applyPlayer(int32_t a, int32_t b, int32_t c) { runHook(TUNER_GROUP_PLAYER, a, b, c); }
void applyIndicators(int32_t a, int32_t b, int32_t c) { runHook(TUNER_GROUP_INDICATORS, a, b, c); }

constexpr TunerEntry kScene[] = {E("Update/Draw split level", 0, 1, 0, I)};
constexpr TunerAction kSceneActions[] = {{"Print Entire Scene", doNothing}, {"Print Visible Scene", doNothing}};

constexpr TunerEntry kGlassReflections[] = {
    E("Cutoff Distance", 0, 100, 50, I),   E("Max Reflections", 0, 50, 50, I),    E("Refl Col Alpha", 0, 1, 0.5f, R),
    E("Refl Col Red", 0, 1, 0, R),         E("Refl Col Green", 0, 1, 0, R),       E("Refl Col Blue", 0, 1, 0, R),
    E("Reflection Quality", 0, 2, 2, I),   E("Corner Detail", 1, 4, 1, I),        E("Debug Reflections", 0, 1, 0, I),
    E("Do Stenciling", 0, 1, 1, I),        E("Do Culling", 0, 1, 1, I)};

constexpr TunerEntry kShadows[] = {
    E("Number of Shadows", 0, 4, 4, I),     E("Intensity", 0, 1, 0.25f, R),          E("Shad Col Red", 0, 1, 0, R),
    E("Shad Col Green", 0, 1, 0, R),        E("Shad Col Blue", 0, 1, 0.3f, R),       E("Cutoff Distance", 0, 500, 168, I),
    E("Width Light Offset", 0, 50, 50, I),  E("Length Light Offset", 0, 100, 49, I), E("Height Light Offset", 0, 200, 100, I),
    E("PC Shadow Cache", 0, 1, 1, I)};

constexpr TunerEntry kIrradiance[] = {E("Final Scale", 0, 2, 1, R), E("Final Tint Red", 0, 2, 1, R),
                                      E("Final Tint Green", 0, 2, 1, R), E("Final Tint Blue", 0, 2, 1, R),
                                      E("Reflection Scale", 0, 2, 1, R)};

// The same names and defaults serve the main and the face irradiance.
constexpr TunerEntry kIrradianceBands[] = {
    E("Lower Scale", 0, 2, 0.58f, R),      E("Middle Scale", 0, 2, 0.11f, R),     E("Upper Scale", 0, 2, 1.5f, R),
    E("Lower Tint Red", 0, 2, 1, R),       E("Lower Tint Green", 0, 2, 1, R),     E("Lower Tint Blue", 0, 2, 1.03f, R),
    E("Middle Tint Red", 0, 2, 0.96f, R),  E("Middle Tint Green", 0, 2, 1.25f, R), E("Middle Tint Blue", 0, 2, 1, R),
    E("Upper Tint Red", 0, 2, 0.874f, R),  E("Upper Tint Green", 0, 2, 0.877f, R), E("Upper Tint Blue", 0, 2, 1.117f, R),
    E("Total Scale", 0, 2, 1.25f, R),      E("Total Tint Red", 0, 2, 1.03f, R),   E("Total Tint Green", 0, 2, 0.97f, R),
    E("Total Tint Blue", 0, 2, 1, R),      E("Use Alternate Table", 0, 1, 0, I),  E("Alternate Table", 0, 3, 1, I)};

// Reflect Fade runs from -200 to 200, so a reader must not assume that values start at zero.
constexpr TunerEntry kLight[] = {
    E("Glass EnvMapScale", 0, 255, 61, I), E("LowIce Red", 0, 255, 238, I),   E("LowIce Green", 0, 255, 238, I),
    E("LowIce Blue", 0, 255, 238, I),      E("LowIce Alpha", 0, 255, 0, I),   E("HighIce Red", 0, 255, 238, I),
    E("HighIce Green", 0, 255, 238, I),    E("HighIce Blue", 0, 255, 238, I), E("HighIce Alpha", 0, 255, 0, I),
    E("Reflect Scale", 0, 1, 1, R),        E("Reflect Fade", -200, 200, 0, R)};

// Seven sets of four channels plus the goal light scale make 29 entries, exactly
// TunerGroup::kMaxEntries. One more entry stops the build in count() until that limit is raised.
constexpr TunerEntry kArenaLight[] = {
    E("House_R", 0, 1, 1, R),         E("House_G", 0, 1, 1, R),         E("House_B", 0, 1, 1, R),
    E("House_A", 0, 1, 1, R),         E("Ads_R", 0, 1, 1, R),           E("Ads_G", 0, 1, 1, R),
    E("Ads_B", 0, 1, 1, R),           E("Ads_A", 0, 1, 1, R),           E("Ice_R", 0, 1, 1, R),
    E("Ice_G", 0, 1, 1, R),           E("Ice_B", 0, 1, 1, R),           E("Ice_A", 0, 1, 1, R),
    E("Boards_R", 0, 1, 1, R),        E("Boards_G", 0, 1, 1, R),        E("Boards_B", 0, 1, 1, R),
    E("Boards_A", 0, 1, 1, R),        E("Seats_R", 0, 1, 1, R),         E("Seats_G", 0, 1, 1, R),
    E("Seats_B", 0, 1, 1, R),         E("Seats_A", 0, 1, 1, R),         E("Crowd_R", 0, 1, 1, R),
    E("Crowd_G", 0, 1, 1, R),         E("Crowd_B", 0, 1, 1, R),         E("Crowd_A", 0, 1, 1, R),
    E("BackBoardsIce_R", 0, 1, 1, R), E("BackBoardsIce_G", 0, 1, 1, R), E("BackBoardsIce_B", 0, 1, 1, R),
    E("BackBoardsIce_A", 0, 1, 0.25f, R), E("Goal Light Scale", 0, 2, 1, R)};

constexpr TunerEntry kBillboards[] = {E("Size scale", 0, 11, 4, R),  E("Radius scale", 0, 5, 1, R),
                                      E("Colour Red", 0, 1, 1, R),   E("Colour Green", 0, 1, 1, R),
                                      E("Colour Blue", 0, 1, 1, R),  E("Colour Alpha", 0, 1, 1, R)};

// TUNER_LockFrameRate reads position 2 of this table, so a new entry belongs after Lock Frame
// Rate, or the index there must change too.
constexpr TunerEntry kPerformance[] = {E("Show_Frame_Rate", 0, 3, 0, I), E("Show_Cycle_Counts", 0, 1, 0, I),
                                       E("Lock Frame Rate", 1, 120, 60, I), E("Cycles/mS/hist", 0, 2, 1, I)};
constexpr TunerAction kPerformanceActions[] = {{"Dump_Platform_Info", doNothing}};

constexpr TunerEntry kCrowd[] = {E("LOD 0 To 1(Pixels)", 0, 400, 50, R), E("LOD 0 To 1(Broadcast)", 0, 400, 50, R),
                                 E("LOD 1 To 2(Pixels)", 0, 400, 100, R), E("Force Everyone High", 0, 1, 0, I),
                                 E("Draw AABBs(debug only)", 0, 1, 0, I)};

constexpr TunerEntry kPlayer[] = {
    E("Draw_Players", 0, 1, 1, I),          E("Animate_Players", 0, 1, 1, I),
    E("Draw_Overlays", 0, 1, 1, I),         E("Draw_Player_Shadows", 0, 1, 1, I),
    E("Draw_Player_Ice_Reflections", 0, 1, 1, I), E("Draw_Player_Glass_Reflections", 0, 1, 1, I),
    E("Draw_Collision_Geometry", 0, 1, 0, I), E("Draw_Collision_Acq", 0, 1, 0, I),
    E("Draw_Bench_Players", 0, 1, 1, I),    E("OnPlay_0to1", 0, 1000, 158, R),
    E("OffPlay_0to1", 0, 1000, 158, R),     E("OffPlay_1to2", 0, 1000, 317, R)};

constexpr TunerEntry kIce[] = {E("Draw_Scratch_Layer", 0, 1, 1, I), E("Draw_Reflection_Layer", 0, 1, 1, I)};

// TUNER_DrawReplay reads position 1, so Draw Replay must stay second.
constexpr TunerEntry kIndicators[] = {E("Draw Global", 0, 1, 1, I),        E("Draw Replay", 0, 1, 1, I),
                                      E("New Passmeter", 0, 1, 0, I),      E("Passmeter override", 0, 1, 0, I),
                                      E("Passmeter level", 0, 1, 0.5f, R), E("Base passmeter alpha", 1, 255, 1, I)};

// Taking the array by reference lets the compiler deduce its length, so the count passed to a
// group follows the table when entries are added.
template <size_t N>
constexpr int count(const TunerEntry (&)[N]) {
  // LoadDefaults copies as many entries as declared into a fixed array without a bounds check;
  // this is the check that keeps it inside.
  static_assert(N <= TunerGroup::kMaxEntries);
  return static_cast<int>(N);
}

// The action count is written by hand, here 2 for kSceneActions, and must change with that table.
// A null last argument means TUNER_ApplyAll skips the group.
TunerGroup groupScene("Render/Scene", kScene, count(kScene), kSceneActions, 2, nullptr);
TunerGroup groupGlass("Render/Glass Reflections", kGlassReflections, count(kGlassReflections), nullptr, 0,
                      applyGlassReflections);
TunerGroup groupShadows("Render/Shadows", kShadows, count(kShadows), nullptr, 0, applyShadows);
TunerGroup groupIrradiance("Render/Irradiance", kIrradiance, count(kIrradiance), nullptr, 0, applyIrradiance);
// Main and Face start from one table but each copies it into its own entries, so tuning one leaves
// the other alone.
TunerGroup groupIrradianceMain("Render/Irradiance/Main", kIrradianceBands, count(kIrradianceBands), nullptr, 0,
                               applyIrradiance);
TunerGroup groupIrradianceFace("Render/Irradiance/Face", kIrradianceBands, count(kIrradianceBands), nullptr, 0,
                               applyIrradiance);
TunerGroup groupLight("Render/Light", kLight, count(kLight), nullptr, 0, applyLight);
TunerGroup groupArenaLight("Render/Light/ArenaLight", kArenaLight, count(kArenaLight), nullptr, 0, applyArenaLight);
TunerGroup groupBillboards("Render/Light/Billboards", kBillboards, count(kBillboards), nullptr, 0, applyBillboards);
TunerGroup groupPerformance("Render/Performance", kPerformance, count(kPerformance), kPerformanceActions, 1, nullptr);
TunerGroup groupCrowd("Crowd", kCrowd, count(kCrowd), nullptr, 0, applyCrowd);
TunerGroup groupPlayer("Render/Player", kPlayer, count(kPlayer), nullptr, 0, applyPlayer);
TunerGroup groupIce("Render/Ice", kIce, count(kIce), nullptr, 0, nullptr);
TunerGroup groupIndicators("Render/Indicators", kIndicators, count(kIndicators), nullptr, 0, applyIndicators);

// The order must match TunerGroupIndex, since the enum value is the index used here. A missing
// pointer would leave a null at the end, which TUNER_CreateRegistry and TUNER_ApplyAll would
// dereference.
TunerGroup* const kGroups[TUNER_GROUP_COUNT] = {
    &groupScene,      &groupGlass,       &groupShadows,    &groupIrradiance, &groupIrradianceMain,
    &groupIrradianceFace, &groupLight,   &groupArenaLight, &groupBillboards, &groupPerformance,
    &groupCrowd,      &groupPlayer,      &groupIce,        &groupIndicators};

// Null until TUNER_CreateRegistry succeeds. The group and entry lookups do not consult it.
TunerRegistry* registry = nullptr;

}  // namespace

// Keeps the table pointers rather than copies, and Start reads the defaults again, so the tables
// must outlive the group. Loading the defaults here already makes values readable before the
// registry exists.
TunerGroup::TunerGroup(const char* name, const TunerEntry* defaults, int entryCount, const TunerAction* actions,
                       int actionCount, TunerApplyStep apply)
    : name_(name),
      defaults_(defaults),
      entryCountDeclared_(entryCount),
      actions_(actions),
      actionCount_(actionCount),
      apply_(apply) {
  LoadDefaults();
}

// Integer entries hold integers from the start, so that a reader never sees
// the float default's bits.
void TunerGroup::LoadDefaults() {
  for (int i = 0; i < entryCountDeclared_; ++i) {
    // Copies the whole entry, so name, range and kind are restored along with the value.
    entries_[i] = defaults_[i];
    // Converts from the untouched table, because both members of the union share one word. Lock
    // Frame Rate goes from 60.0f to 60; left as a float, its bits would read as the integer
    // 1114636288.
    if (entries_[i].kind == TUNER_KIND_INTEGER) entries_[i].value.integer = static_cast<int32_t>(defaults_[i].value.real);
  }
}

void TunerGroup::Start(int groupIndex) {
  index = groupIndex;
  // Runs before the count and table are read, so an override can prepare what those two methods
  // return.
  Initialise();
  entryCount = EntryCount();
  entryTable = EntryTable();
  // Discards whatever was tuned before the start. It writes the group's own entries_, not a table
  // that an overriding EntryTable might return.
  LoadDefaults();
}

TunerRegistry* TUNER_CreateRegistry() {
  // An existing registry comes back without restarting its groups, so tuned values survive a
  // second call.
  if (registry) return registry;
  registry = new (std::nothrow) TunerRegistry{TUNER_GROUP_COUNT, kGroups};
  if (!registry) {
    PRINT_print(PRINT_GRAPHICS, "TUNER_CreateRegistry - no room for the registry\n");
    return nullptr;
  }
  // Every group is started before any step is applied, so a hook that reads another group finds
  // its defaults in place.
  for (int i = 0; i < TUNER_GROUP_COUNT; ++i) kGroups[i]->Start(i);
  // Only hooks installed by now receive the defaults; one installed later waits for the next
  // TUNER_ApplyAll.
  TUNER_ApplyAll();
  return registry;
}

// Needs no registry: before creation it applies the values the constructors loaded.
void TUNER_ApplyAll() {
  for (TunerGroup* group : kGroups)
    if (TunerApplyStep apply = group->ApplyStep()) apply(0, 0, 0);
}

// Frees only the small registry record. The groups are static objects and keep their values until
// a later TUNER_CreateRegistry resets them to defaults.
void TUNER_DestroyRegistry() {
  delete registry;
  registry = nullptr;
}

TunerRegistry* TUNER_GetRegistry() { return registry; }

TunerGroup* TUNER_Group(int group) {
  return group >= 0 && group < TUNER_GROUP_COUNT ? kGroups[group] : nullptr;
}

// The pointer leads to the live entry. The caller must write the union member that its kind names
// and keep within the range, since no clamping happens here.
TunerEntry* TUNER_Entry(int group, int entry) {
  TunerGroup* g = TUNER_Group(group);
  // The group test comes first because the count is read through g. Group 9 has four entries, so
  // entry 3 is found and entry 4 gives null.
  if (!g || entry < 0 || entry >= g->EntryCount()) return nullptr;
  return &g->EntryTable()[entry];
}

// Compares exact, case-sensitive names in table order and returns the first match. Names need to
// be unique only within a group: Cutoff Distance appears in both Glass Reflections and Shadows.
TunerEntry* TUNER_Find(int group, const char* name) {
  TunerGroup* g = TUNER_Group(group);
  if (!g || !name) return nullptr;
  for (int i = 0; i < g->EntryCount(); ++i)
    if (std::strcmp(g->EntryTable()[i].name, name) == 0) return &g->EntryTable()[i];
  return nullptr;
}

// Replaces the slot's earlier hook, and null removes it. The new hook is not called here, and a
// position outside the table is ignored.
void TUNER_SetApplyHook(int group, TunerApplyStep hook) {
  if (group >= 0 && group < TUNER_GROUP_COUNT) applyHooks[group] = hook;
}

// Reads the integer member, which is valid because the entry has integer kind; the default gives
// 60.
int32_t TUNER_LockFrameRate() { return groupPerformance.EntryTable()[2].value.integer; }

int32_t TUNER_DrawReplay() { return groupIndicators.EntryTable()[1].value.integer; }
