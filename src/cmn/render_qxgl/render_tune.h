#pragma once
// The render tuner: fourteen named groups of tunable render values. Each
// value has a name, a range, a default and a kind; each group may have an
// apply step that copies its values into the render objects that use them.
// The registry is created at program start, applied then and again when a
// match's scene services are made, and deleted at program end.

#include <cstdint>

constexpr int TUNER_GROUP_COUNT = 14;
constexpr int32_t TUNER_KIND_INTEGER = 0;
constexpr int32_t TUNER_KIND_REAL = 1;

// Registry positions of the groups render code reads by position.
enum TunerGroupIndex : int {
  TUNER_GROUP_SCENE = 0,
  TUNER_GROUP_GLASS_REFLECTIONS,
  TUNER_GROUP_SHADOWS,
  TUNER_GROUP_IRRADIANCE,
  TUNER_GROUP_IRRADIANCE_MAIN,
  TUNER_GROUP_IRRADIANCE_FACE,
  TUNER_GROUP_LIGHT,
  TUNER_GROUP_ARENA_LIGHT,
  TUNER_GROUP_BILLBOARDS,
  TUNER_GROUP_PERFORMANCE,
  TUNER_GROUP_CROWD,
  TUNER_GROUP_PLAYER,
  TUNER_GROUP_ICE,
  TUNER_GROUP_INDICATORS,
};

// A value's word: a float, or for integer entries once the registry started,
// the default truncated to an integer.
union TunerValue {
  float real;
  int32_t integer;
};

struct TunerEntry {
  const char* name;
  float minimum;
  float maximum;
  TunerValue value;
  int32_t kind;
};

struct TunerAction {
  const char* name;
  void (*run)();
};

using TunerApplyStep = void (*)(int32_t, int32_t, int32_t);

// One group: its fixed tables, filled into the registry when it starts.
class TunerGroup {
 public:
  static constexpr int kMaxEntries = 29;

  TunerGroup(const char* name, const TunerEntry* defaults, int entryCount, const TunerAction* actions,
             int actionCount, TunerApplyStep apply);
  virtual ~TunerGroup() = default;

  virtual void Initialise() {}
  virtual const char* Name() const { return name_; }
  virtual int EntryCount() const { return entryCountDeclared_; }
  virtual TunerEntry* EntryTable() { return entries_; }
  virtual int ActionCount() const { return actionCount_; }
  virtual const TunerAction* ActionTable() const { return actions_; }
  // The apply step, or null when the group has none.
  virtual TunerApplyStep ApplyStep() const { return apply_; }
  virtual void Close() {}

  // Stores the index, initialises, reads count and table and gives every
  // entry its default, integer entries truncated to integers.
  void Start(int index);

  int entryCount = 0;
  TunerEntry* entryTable = nullptr;
  int index = -1;

 private:
  void LoadDefaults();

  const char* name_;
  TunerEntry entries_[kMaxEntries] = {};
  const TunerEntry* defaults_;
  int entryCountDeclared_;
  const TunerAction* actions_;
  int actionCount_;
  TunerApplyStep apply_;
};

struct TunerRegistry {
  int groupCount;
  TunerGroup* const* groups;
};

// Creates the registry (a second call keeps it), starts every group and
// applies all; null when it cannot be allocated.
TunerRegistry* TUNER_CreateRegistry();
// Every group's apply step, in registry order, with (0, 0, 0); groups without one are skipped.
void TUNER_ApplyAll();
void TUNER_DestroyRegistry();
TunerRegistry* TUNER_GetRegistry();

// The group at a registry position; null outside 0..13.
TunerGroup* TUNER_Group(int group);
// An entry of a group by position; null outside either range.
TunerEntry* TUNER_Entry(int group, int entry);
// An entry of a group by name; null when there is none.
TunerEntry* TUNER_Find(int group, const char* name);

// The hooks the render objects behind each apply step install (null: the
// step does nothing yet). One hook per registry position; groups 3 to 5
// share the irradiance hook.
void TUNER_SetApplyHook(int group, TunerApplyStep hook);

// Values read every frame.
int32_t TUNER_LockFrameRate();
int32_t TUNER_DrawReplay();
