#pragma once
// The match's event-callback handlers of the game audio (owner key 3039):
// the sound tags of the animation and script players, the presentation codes
// of the screen transitions and the renderer, and the door codes, each turned
// into an AUDIO_Event request; and who may be heard at all.

#include <cstdint>

#include "platform/events/event_dispatcher.h"

constexpr int32_t AUDIO_SCRIPT_HANDLER_KEY = 3039;

// Registers the three handlers under the key (again: replaces them); true.
// The ceremony handler of event 12 is registered under the same key with the music tables.
bool AUDIO_RegisterScriptHandlers();
void AUDIO_RemoveScriptHandlers();

// A sound tag: the acting player's handle, his position (x, y, z) or null,
// the tag's sound id and extra value.
void AUDIO_ScriptSound(int32_t handle, const float* position, int32_t soundId, int32_t extra);
bool AUDIO_IsPlayerAudible(int32_t handle);
void AUDIO_PresentationSound(int32_t code);
void AUDIO_DoorSound(int32_t code);

// The dispatcher's form of the handlers (event 15, 10 and 1); the render
// scene knows the presentation codes' handler as AUDIO_EffectEventHandler.
void AUDIO_ScriptSoundHandler(EVArg handle, EVArg position, EVArg tag, EVArg extra);
void AUDIO_EffectEventHandler(EVArg, EVArg, EVArg code, EVArg);
void AUDIO_DoorSoundHandler(EVArg, EVArg, EVArg code, EVArg);

// Where the requests go: AUDIO_EventArgs unless a test installs its own (null puts it back).
using ScriptSoundRequest = void (*)(int32_t id, int32_t count, const int32_t* arguments);
void AUDIO_SetScriptSoundRequest(ScriptSoundRequest request);
