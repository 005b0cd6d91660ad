#pragma once
// The script engine as the director scripts use it: one program-wide engine
// with an entity per AI object handle (a trajectory reference and the
// active and moved flags) and three extra entities (puck, net 45, net 44),
// the hooks it calls back (positions, random numbers, the bank's file-read
// and label callbacks), the loading of a bank script into a resource
// buffer, the sound bank it preloads into, its script player and its own
// two resource buffers.

#include <cstdint>

struct DSCRIPT_HEADER;
class CBankFileScriptDataManager;
class CTrajectoryController;

constexpr int SCRIPT_ENTITIES = 47;
constexpr int SCRIPT_EXTRA_ENTITIES = 3;
constexpr int SCRIPT_BUFFER_PARAMETERS = 5;

struct ScriptEntity {
  CTrajectoryController* trajectory = nullptr;
  uint8_t active = 0;
  uint8_t moved = 0;
};

// A resource buffer: what a loaded script needs (a first and a second name
// per resource, either null) and the script's five parameters with their limits.
struct ScriptBuffer {
  int resourceCount = 0;
  const char* const* firstNames = nullptr;
  const char* const* secondNames = nullptr;
  int32_t limits[SCRIPT_BUFFER_PARAMETERS] = {};
  int32_t parameters[SCRIPT_BUFFER_PARAMETERS] = {};
  bool loaded = false;
};

// The provider hook: actor count, position (x, y, z, heading in degrees,
// written back), out word, provider index, actor handles (-1 none).
using ScriptCallHook = void (*)(int actorCount, float* position, int32_t* out, int provider, const int32_t* actors);
using ScriptRandomHook = int (*)(int n);
// The bank's callbacks: the file-read loop (an error code or 0) and the label.
using ScriptReadHook = int (*)(const char* name);
using ScriptLabelHook = void (*)(const char* name);

// What a sound-bank read step reports.
enum ScriptReadStatus { SCRIPT_READ_PENDING = 0, SCRIPT_READ_COMPLETE = 1 };

// The engine plays director scripts on the director-script player; its
// members stand for these operations of the player:
//   SetBank                   the bank whose scripts the player binds (null: none)
//   LoadScript / ReleaseBuffer a play request prepared for the script (flags 1),
//                             kept with the buffer / cleared
//   HandBuffer, HasScript, Play the handed buffer's request attached, its first
//                             entry made current
//   Update                    DirUpdate, once a simulation frame
//   Stop, Finish              DirStop
//   HasEnded                  no script bound any more
//   SetPlayerSettings         SetRerollVariants (first), SetRotateScripts (second)
//   CurrentScript             the current entry's info (its name at byte 12)
//   SubScriptName             the current entry's name
//   VariationName             the current variant's name, number and the count
//   CurrentItemName (which)   the animation script playing on player which
// The entities stay plain records, and the sound-bank members answer as a
// bank that holds everything, until the script entity players land.
class ScriptEngine {
 public:
  virtual ~ScriptEngine() = default;

  virtual void SetBank(CBankFileScriptDataManager*) {}
  // One simulation frame of the playing script.
  virtual void Update() {}

  virtual int EntityCount() const = 0;
  // Entity 0..EntityCount - 1; extra entity 0 puck, 1 net 45, 2 net 44.
  virtual ScriptEntity* Entity(int index) = 0;
  virtual ScriptEntity* ExtraEntity(int index) = 0;

  virtual void SetHooks(ScriptCallHook call, ScriptRandomHook random) = 0;
  virtual void SetBankCallbacks(ScriptReadHook read, ScriptLabelHook label) = 0;
  virtual void SetSoundLabel(const char* label) = 0;

  // Loads the script with its cast (entities or null) into the buffer.
  virtual bool LoadScript(const DSCRIPT_HEADER& script, ScriptEntity* const* cast, int castCount,
                          ScriptBuffer* buffer) = 0;
  virtual void ReleaseBuffer(ScriptBuffer* buffer) = 0;

  // The sound bank: one read step (a negative error code, pending or complete).
  virtual int ReadSoundBank(const char* name) = 0;
  virtual bool SoundBankKnows(const char* name) = 0;
  // Asks the engine to load a named resource; false when it refuses.
  virtual bool LoadResource(const char* name) = 0;
  virtual bool SoundBankBusy() = 0;
  virtual void HandLabel(const char* name) = 0;

  // The script player.
  virtual void HandBuffer(ScriptBuffer* buffer) = 0;
  virtual bool HasScript() = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Finish(int argument) = 0;
  virtual bool HasEnded() = 0;
  virtual void SetPlayerSettings(int first, int second) = 0;
  // The current script's record (its name from byte 12) or null.
  virtual const uint8_t* CurrentScript() = 0;
  virtual const char* SubScriptName() = 0;
  // The variation's name (null none), its number and the count.
  virtual const char* VariationName(int* number, int* count) = 0;

  // The engine's own two resource buffers.
  virtual bool FirstBufferLoading() = 0;
  virtual void ReleaseEngineBuffer(int which) = 0;
  // The two names of the first buffer's current item (null none).
  virtual const char* CurrentItemName(int which) = 0;
};

// The engine, made on first use; tests put in their own (null restores it).
ScriptEngine& SCRIPTENGINE_Get();
void SCRIPTENGINE_Set(ScriptEngine* engine);
