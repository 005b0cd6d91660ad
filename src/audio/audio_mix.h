#pragma once
// Positional sound and mix levels: the listener, a world position turned into
// a distance level (0..1000) and a 16-bit pan, raw impact speeds scaled into
// intensities by sound, and the module's volume variables kept in step with
// the user's sound settings.

#include <cstdint>

// Stores the listener's x, y, z (world units, y up) and heading (radians).
void AUDIO_SetListener(const float position[3], float heading);
struct AudioListener {
  float position[3];
  float heading;
};
AudioListener AUDIO_GetListener();
// The distance level (clamped 0..1000) and pan (0..65535) of a source;
// returns the level before clamping. Halved while play is live and the
// camera's current mode is 2 or 3.
int32_t AUDIO_PositionToPanVolume(float x, float y, float z, int32_t* level, int32_t* pan);
// The intensity (0..1000) of a raw value for the sound of an event id; 1000
// for ids without a scale, 0 while the module is not ready.
int32_t AUDIO_ScaleIntensity(int32_t value, int32_t eventId);
// The level factor of kind 0..4 (music, 1, 2, effects, crowd); 0 otherwise.
float AUDIO_GetLevelFactor(int kind);
// The two mix updates, run in this order under the library lock.
void AUDIO_UpdateMusicLevel();
void AUDIO_UpdateVolumeVariables();
// The director frame's listener step: camera 0's position moved toward its
// eye as far as its field angle allows, and camera 0's heading.
void DIR_UpdateListener();
