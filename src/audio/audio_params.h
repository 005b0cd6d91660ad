#pragma once
// The game's side of the sound-interface module: the 248 names it binds (142
// functions, 106 variables, in the order of audio_names.def), their handles,
// the call family (one routine per function: clamp, call, bind again and
// retry once), the setters of the variables the game writes and the audio
// options the in-game menus change.

#include <cstdint>
#include <initializer_list>

#include "platform/memory/ptr32.h"
#include "sound/tovi/tovi.h"

constexpr uint16_t AUDIO_MODULE_ID = 9757;
constexpr int AUDIO_MOST_PARAMETERS = 5;

enum class AudioFn : int {
#define AUDIO_FUNCTION(name, ...) name,
#define AUDIO_VARIABLE(...)
#include "audio/audio_names.def"
#undef AUDIO_FUNCTION
#undef AUDIO_VARIABLE
  kCount
};

enum class AudioVar : int {
#define AUDIO_FUNCTION(...)
#define AUDIO_VARIABLE(name, ...) name,
#include "audio/audio_names.def"
#undef AUDIO_FUNCTION
#undef AUDIO_VARIABLE
  kCount
};

constexpr int AUDIO_FUNCTION_COUNT = static_cast<int>(AudioFn::kCount);
constexpr int AUDIO_VARIABLE_COUNT = static_cast<int>(AudioVar::kCount);
constexpr int AUDIO_PARAMETER_COUNT = AUDIO_FUNCTION_COUNT + AUDIO_VARIABLE_COUNT;
static_assert(AUDIO_FUNCTION_COUNT == 142 && AUDIO_VARIABLE_COUNT == 106);

// A name as the binder looks for it: functions at 0..141, variables after.
struct AudioDescriptor {
  const char* name;
  uint16_t moduleId;
  uint16_t key;
};
const AudioDescriptor& AUDIO_Descriptor(int index);

// How a function is called: 'W' by the call family, 'O' by another audio
// file with the same record, 'B' bound only; its parameter count and bounds.
struct AudioFunctionShape {
  char use;
  int parameters;
  int32_t bounds[AUDIO_MOST_PARAMETERS];
};
const AudioFunctionShape& AUDIO_FunctionShape(AudioFn function);
// Whether the game writes the variable.
bool AUDIO_VariableIsSet(AudioVar variable);

ToviHandle& AUDIO_FunctionHandle(AudioFn function);
ToviHandle& AUDIO_VariableHandle(AudioVar variable);

// Binds every name in table order, functions first; the OR of the 248
// results (negative when any failed).
int32_t AUDIO_RegisterParameters();

// A call's argument record, from the store's allocator in 4 + 4 × parameters
// bytes: the call instance (null when the call failed), then the parameters.
struct AudioCallRecord {
  Ptr32<ToviCall> instance;
  int32_t parameters[AUDIO_MOST_PARAMETERS];
};
// A record for the function's parameter count; null when the allocator has no room.
AudioCallRecord* AUDIO_NewCallRecord(AudioFn function);
// Clamps the values (missing ones read 0, extra ones are ignored) into the
// record, calls the function and on a negative code binds its handle again
// and calls once more. Returns the record; null stays null (nothing called).
AudioCallRecord* AUDIO_CallFunction(AudioFn function, AudioCallRecord* record, std::initializer_list<int32_t> values);
// A new record called at once: the record, or null when the allocator had no room.
AudioCallRecord* AUDIO_StartCall(AudioFn function, std::initializer_list<int32_t> values);
// Releases the record's call instance when it has one and, with free 1,
// returns the record to the allocator.
void AUDIO_ReleaseCall(AudioCallRecord* record, int free);
// Releases a held call and empties its slot.
void AUDIO_ReleaseHeld(AudioCallRecord** slot);
// Releases the slot's call and starts a new one in it.
void AUDIO_HoldCall(AudioCallRecord** slot, AudioFn function, std::initializer_list<int32_t> values);
// Clamps to 0..32767 (SFx_pich_down 0..1), sets the variable and on a
// negative code binds its handle again and sets once more; the store's code.
int AUDIO_SetVariable(AudioVar variable, int32_t value);

// The call family: one routine per wrapped function, named as it is.
#define AUDIO_ROUTINE_W0(name) \
  inline AudioCallRecord* name(AudioCallRecord* record) { return AUDIO_CallFunction(AudioFn::name, record, {}); }
#define AUDIO_ROUTINE_W1(name)                                    \
  inline AudioCallRecord* name(AudioCallRecord* record, int32_t a) { \
    return AUDIO_CallFunction(AudioFn::name, record, {a});        \
  }
#define AUDIO_ROUTINE_W2(name)                                               \
  inline AudioCallRecord* name(AudioCallRecord* record, int32_t a, int32_t b) { \
    return AUDIO_CallFunction(AudioFn::name, record, {a, b});                \
  }
#define AUDIO_ROUTINE_W3(name)                                                          \
  inline AudioCallRecord* name(AudioCallRecord* record, int32_t a, int32_t b, int32_t c) { \
    return AUDIO_CallFunction(AudioFn::name, record, {a, b, c});                        \
  }
#define AUDIO_ROUTINE_W4(name)                                                                     \
  inline AudioCallRecord* name(AudioCallRecord* record, int32_t a, int32_t b, int32_t c, int32_t d) { \
    return AUDIO_CallFunction(AudioFn::name, record, {a, b, c, d});                                \
  }
#define AUDIO_ROUTINE_O0(name)
#define AUDIO_ROUTINE_O1(name)
#define AUDIO_ROUTINE_O3(name)
#define AUDIO_ROUTINE_O4(name)
#define AUDIO_ROUTINE_O5(name)
#define AUDIO_ROUTINE_B0(name)
#define AUDIO_FUNCTION(name, key, use, count, ...) AUDIO_ROUTINE_##use##count(name)
#define AUDIO_VARIABLE(...)
#include "audio/audio_names.def"
#undef AUDIO_FUNCTION
#undef AUDIO_VARIABLE

// The setters: one per variable the game writes, named as it is.
namespace AudioSet {
#define AUDIO_SETTER_0(name)
#define AUDIO_SETTER_1(name) \
  inline void name(int32_t value) { AUDIO_SetVariable(AudioVar::name, value); }
#define AUDIO_FUNCTION(...)
#define AUDIO_VARIABLE(name, key, set) AUDIO_SETTER_##set(name)
#include "audio/audio_names.def"
#undef AUDIO_FUNCTION
#undef AUDIO_VARIABLE
}  // namespace AudioSet

// The audio options: count options, all -1 (19 in a match, 1 in the front end).
void AUDIO_ResetOptions(int count);
// False for an index outside the options or while the module is not ready;
// an unchanged value sets nothing. Options 0, 1, 2, 3 and 6 set the crowd,
// crowd stream, effects, music and pitch-down variables under the library lock.
bool AUDIO_SetOption(int index, int value);
// 0 outside the options or while the module is not ready.
int AUDIO_GetOption(int index);
