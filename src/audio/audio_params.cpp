/*
 * Binds the sound-interface names to Tovi handles and carries the game's calls and variable writes
 * through them. One table built from audio_names.def describes functions first and then variables,
 * so a variable's place in it is its own index plus the function count. A call goes from a clamped
 * argument record to Tovi::CallFunction, and a negative code makes the handle bind again for one
 * more try; variable writes follow the same path. Records come from Tovi's allocator and belong to
 * the caller until released. The options cache sits on top and turns one menu value into one or
 * several variable writes.
 */
#include "audio/audio_params.h"

#include <algorithm>
#include <iterator>

#include "audio/sound_objects.h"
#include "platform/text/name_hash.h"
#include "sound/core/sound.h"

namespace {

constexpr int32_t kMostVariable = 32767;
constexpr int kMostOptions = 19;

// A nonzero key from the table wins; a zero key is replaced by the low 16 bits of the name's hash.
uint16_t keyOf(const char* name, uint16_t given) {
  return given ? given : static_cast<uint16_t>(NameHash(name));
}

const AudioDescriptor descriptors[AUDIO_PARAMETER_COUNT] = {
#define AUDIO_FUNCTION(name, key, ...) {#name, AUDIO_MODULE_ID, keyOf(#name, key)},
#define AUDIO_VARIABLE(name, key, set) {#name, AUDIO_MODULE_ID, keyOf(#name, key)},
#include "audio/audio_names.def"
#undef AUDIO_FUNCTION
#undef AUDIO_VARIABLE
};

// Indexed by AudioFn alone, since the variable entries expand to nothing here. The first letter of
// the use column becomes the use code.
constexpr AudioFunctionShape shapes[AUDIO_FUNCTION_COUNT] = {
#define AUDIO_FUNCTION(name, key, use, count, b1, b2, b3, b4, b5) {#use[0], count, {b1, b2, b3, b4, b5}},
#define AUDIO_VARIABLE(...)
#include "audio/audio_names.def"
#undef AUDIO_FUNCTION
#undef AUDIO_VARIABLE
};

constexpr bool variableSet[AUDIO_VARIABLE_COUNT] = {
#define AUDIO_FUNCTION(...)
#define AUDIO_VARIABLE(name, key, set) set != 0,
#include "audio/audio_names.def"
#undef AUDIO_FUNCTION
#undef AUDIO_VARIABLE
};

// Every handle starts unbound (check word -3), so its first use binds it.
ToviHandle functionHandles[AUDIO_FUNCTION_COUNT];
ToviHandle variableHandles[AUDIO_VARIABLE_COUNT];

ToviNameRequest requestOf(int index) {
  const AudioDescriptor& d = descriptors[index];
  return ToviNameRequest{d.name, d.moduleId, d.key};
}

struct Options {
  int count = 0;
  int values[kMostOptions] = {};
};
Options options;

const ToviAllocator* allocator() {
  const ToviAllocator* out = nullptr;
  return Tovi::GetAllocator(&out) == 0 ? out : nullptr;
}

}  // namespace

// An index outside the table is pulled to the nearest end, so -1 gives the first function and 300
// the last variable.
const AudioDescriptor& AUDIO_Descriptor(int index) { return descriptors[std::clamp(index, 0, AUDIO_PARAMETER_COUNT - 1)]; }

const AudioFunctionShape& AUDIO_FunctionShape(AudioFn function) { return shapes[static_cast<int>(function)]; }

bool AUDIO_VariableIsSet(AudioVar variable) { return variableSet[static_cast<int>(variable)]; }

ToviHandle& AUDIO_FunctionHandle(AudioFn function) { return functionHandles[static_cast<int>(function)]; }

ToviHandle& AUDIO_VariableHandle(AudioVar variable) { return variableHandles[static_cast<int>(variable)]; }

int32_t AUDIO_RegisterParameters() {
  int32_t result = 0;
  // The results are ORed and the loop does not stop at a failure, so one negative code keeps the
  // sign bit set while the remaining names still get bound.
  for (int i = 0; i < AUDIO_FUNCTION_COUNT; ++i) result |= Tovi::BindFunction(&functionHandles[i], requestOf(i));
  for (int i = 0; i < AUDIO_VARIABLE_COUNT; ++i)
    result |= Tovi::BindVariable(&variableHandles[i], requestOf(AUDIO_FUNCTION_COUNT + i));
  return result;
}

AudioCallRecord* AUDIO_NewCallRecord(AudioFn function) {
  const ToviAllocator* store = allocator();
  if (!store) return nullptr;
  // Only the function's own parameters get room: two parameters take 12 bytes, less than
  // sizeof(AudioCallRecord). Nothing may touch a parameter past that count, and a record must not
  // be reused for a function with more parameters.
  const int32_t bytes = 4 + 4 * shapes[static_cast<int>(function)].parameters;
  auto* record = static_cast<AudioCallRecord*>(store->allocate(bytes, 4, -1));
  if (!record) return nullptr;
  // Cleared so that releasing a record that was never called releases no instance. The parameters
  // stay unset until AUDIO_CallFunction fills them.
  record->instance.word = 0;
  return record;
}

AudioCallRecord* AUDIO_CallFunction(AudioFn function, AudioCallRecord* record, std::initializer_list<int32_t> values) {
  if (!record) return nullptr;
  const int index = static_cast<int>(function);
  const AudioFunctionShape& shape = shapes[index];
  const int32_t* value = values.begin();
  for (int i = 0; i < shape.parameters; ++i) {
    const int32_t given = i < static_cast<int>(values.size()) ? value[i] : 0;
    // The lower limit is 0 for each parameter, so a negative value becomes 0 and one above its
    // bound becomes the bound.
    record->parameters[i] = std::clamp(given, 0, shape.bounds[i]);
  }
  ToviHandle* handle = &functionHandles[index];
  ToviCall* call = nullptr;
  if (Tovi::CallFunction(handle, record->parameters, &call) < 0) {
    Tovi::BindFunction(handle, requestOf(index));
    Tovi::CallFunction(handle, record->parameters, &call);
  }
  // The old instance word is overwritten, not released, so a record that still holds a call must
  // go through AUDIO_ReleaseCall first. If the pointer cannot be stored, the record reads as
  // having no call.
  if (!record->instance.Set(call)) record->instance.word = 0;
  return record;
}

AudioCallRecord* AUDIO_StartCall(AudioFn function, std::initializer_list<int32_t> values) {
  return AUDIO_CallFunction(function, AUDIO_NewCallRecord(function), values);
}

void AUDIO_ReleaseCall(AudioCallRecord* record, int free) {
  if (!record) return;
  if (record->instance) Tovi::ReleaseInstance(record->instance.get());
  // Clearing the word keeps a record that is not freed reusable, and a second release of it does
  // not release the same instance twice.
  record->instance.word = 0;
  if (free != 1) return;
  if (const ToviAllocator* store = allocator()) store->free(record);
}

void AUDIO_ReleaseHeld(AudioCallRecord** slot) {
  AUDIO_ReleaseCall(*slot, 1);
  *slot = nullptr;
}

// The old call is released before the new one starts, so the two never share the slot. The slot
// ends up null when no record can be allocated.
void AUDIO_HoldCall(AudioCallRecord** slot, AudioFn function, std::initializer_list<int32_t> values) {
  AUDIO_ReleaseHeld(slot);
  *slot = AUDIO_StartCall(function, values);
}

int AUDIO_SetVariable(AudioVar variable, int32_t value) {
  const int index = static_cast<int>(variable);
  const int32_t top = variable == AudioVar::SFx_pich_down ? 1 : kMostVariable;
  const int32_t clamped = std::clamp(value, 0, top);
  ToviHandle* handle = &variableHandles[index];
  int result = Tovi::SetVariable(handle, clamped);
  if (result < 0) {
    // Variables follow the functions in the descriptor table, so variable 0 is bound with
    // descriptor 142.
    Tovi::BindVariable(handle, requestOf(AUDIO_FUNCTION_COUNT + index));
    result = Tovi::SetVariable(handle, clamped);
  }
  return result;
}

void AUDIO_ResetOptions(int count) {
  options.count = std::clamp(count, 0, kMostOptions);
  // All slots are filled, including those past the count. With -1 stored, the first real value
  // differs from the cache and reaches the variables.
  std::fill(std::begin(options.values), std::end(options.values), -1);
}

bool AUDIO_SetOption(int index, int value) {
  if (index < 0 || index >= options.count || !AUDIO_IsModuleReady()) return false;
  if (options.values[index] == value) return true;
  static constexpr AudioVar kEffects[] = {AudioVar::SkatesVolume, AudioVar::CollisionVolume, AudioVar::PuckVolume,
                                          AudioVar::HornVolume,   AudioVar::PassShotVolume,  AudioVar::GlassVolume,
                                          AudioVar::FireworksVolume, AudioVar::WhistleVolume, AudioVar::MiscVolume,
                                          AudioVar::CountdownVolume};
  SND_lock();
  switch (index) {
    case 0: AUDIO_SetVariable(AudioVar::CrowdVolume_ram_, value); break;
    case 1: AUDIO_SetVariable(AudioVar::CrowdStrVolume, value); break;
    case 2:
      for (AudioVar variable : kEffects) AUDIO_SetVariable(variable, value);
      break;
    case 3: AUDIO_SetVariable(AudioVar::MusicVolume, value); break;
    case 6: AUDIO_SetVariable(AudioVar::SFx_pich_down, value); break;
    default: break;
  }
  SND_unlock();
  // The value is kept as given, not as clamped, so a later equal request matches it. Options
  // without a case above are only remembered.
  options.values[index] = value;
  return true;
}

int AUDIO_GetOption(int index) {
  if (index < 0 || index >= options.count || !AUDIO_IsModuleReady()) return 0;
  return options.values[index];
}
