/*
 * Works out how loud sounds are and where they are heard from. The user's settings pass through
 * fixed factors into the module's volume variables, with one set for the game (audio mode 0) and
 * another for the front end. DIR_UpdateListener derives a listener from the camera and stores it
 * in a shared record, which AUDIO_PositionToPanVolume measures positions against, so the listener
 * has to be updated before distances are asked for. AUDIO_ScaleIntensity separately maps raw event
 * values to 0..1000.
 */
#include "audio/audio_mix.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "audio/audio_params.h"
#include "audio/sound_objects.h"
#include "audio/stream_channels.h"
#include "camera/camera_manager.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/app/game_main.h"
#include "platform/math/math_constants.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"

namespace {

constexpr int32_t kMostLevel = 1000;
constexpr int32_t kMostVolume = 32767;
constexpr int32_t kUnitsPerLevel = 5;
constexpr float kLevelFactors[] = {0.35f, 0.80f, 0.75f, 1.00f, 1.27f};
// Indexes into kLevelFactors, so their values must follow the order of that array.
enum LevelKind { kMusic = 0, kEffects = 3, kCrowd = 4 };
constexpr float kFrontEndMenuMusic = 0.4f;
constexpr float kFrontEndEffects = 0.3f;
constexpr float kIntroShare = 0.45f;
// Bits 11 to 16 of the camera state word hold its current mode.
constexpr int kCameraModeShift = 11;
constexpr int kCameraModeMask = 0x3F;

AudioListener listener = {};

struct Factor {
  AudioVar variable;
  float factor;
};

constexpr Factor kCrowdFactors[] = {
    {AudioVar::AhVolume, 0.4f},        {AudioVar::AngryVolume, 0.5f},     {AudioVar::ApplauseVolume, 0.7f},
    {AudioVar::BooVolume, 0.35f},      {AudioVar::BreakawayVolume, 0.5f}, {AudioVar::ChantVolume, 0.5f},
    {AudioVar::CheerVolume, 0.5f},     {AudioVar::CrowdStrVolume, 0.18f}, {AudioVar::CrowdVolume_ram_, 0.18f},
    {AudioVar::GoalVolume, 1.0f},      {AudioVar::HeckleVolume, 0.65f},   {AudioVar::OhVolume, 1.0f},
    {AudioVar::shoot_volume, 0.45f}};

constexpr Factor kEffectFactors[] = {
    {AudioVar::CollisionVolume, 0.7f}, {AudioVar::FireworksVolume, 0.5f},   {AudioVar::GlassVolume, 0.5f},
    {AudioVar::HornVolume, 0.3f},      {AudioVar::MiscVolume, 0.8f},        {AudioVar::PassShotVolume, 0.65f},
    {AudioVar::PuckVolume, 1.0f},      {AudioVar::SkatesVolume, 0.8f},      {AudioVar::WhistleVolume, 0.7f},
    {AudioVar::CountdownVolume, 1.0f}, {AudioVar::send_photo_volume, 0.45f}, {AudioVar::send_victory_volume, 0.45f}};

constexpr Factor kLateEffectFactors[] = {
    {AudioVar::send_anthem_volume, 0.45f}, {AudioVar::send_signal_volume, 1.0f},
    {AudioVar::send_blocker_volume, 0.7f}, {AudioVar::send_chest_volume, 0.6f},
    {AudioVar::send_glove_volume, 1.0f},   {AudioVar::send_pad_volume, 0.6f},
    {AudioVar::send_shot_volume, 0.4f},    {AudioVar::send_puckglass_volume, 0.6f},
    {AudioVar::send_puckboard_volume, 0.7f}, {AudioVar::send_fight_volume, 1.0f}};

// A setting (0..100) as a share of the variables' range, scaled by factor.
int32_t scaled(float factor, int32_t setting) { return FloatToInt(factor * static_cast<float>(setting * kMostVolume / 100)); }

int32_t clampedVolume(float factor, int32_t setting) { return std::clamp(scaled(factor, setting), 0, kMostVolume); }

void setScaled(const Factor* begin, const Factor* end, int32_t base) {
  for (const Factor* f = begin; f != end; ++f) AUDIO_SetVariable(f->variable, FloatToInt(static_cast<float>(base) * f->factor));
}

// The intensity scale t of a raw value by event id; false for ids without one.
bool intensityScale(int32_t id, float v, float* t) {
  // Each factor is one over the width of the id's useful range, after any threshold is taken off.
  // For id 82, 50 or less gives 0 and 95 gives 45 / 45 = 1. Values may exceed 1; the caller
  // clamps.
  switch (id) {
    case 77: case 86: case 122: *t = v * 0.023255814f; return true;
    case 80: *t = std::max(v - 40.0f, 0.0f) * 0.02f; return true;
    case 82: *t = std::max(v - 50.0f, 0.0f) * 0.022222223f; return true;
    case 91: *t = v * 0.011904762f; return true;
    case 94: *t = v * 0.025f; return true;
    case 95: case 96: *t = v * 0.014285714f; return true;
    case 104: case 105: *t = std::max(v - 15.0f, 0.0f) * 0.018181818f; return true;
    case 106: case 110: case 117: case 118: *t = v * 0.02f; return true;
    default: return false;
  }
}

}  // namespace

void AUDIO_SetListener(const float position[3], float heading) {
  // Without a position the previous listener stays in force.
  if (!position) {
    PRINT_print(PRINT_SYSTEM, "AUDIO_SetListener - no position\n");
    return;
  }
  listener.position[0] = position[0];
  listener.position[1] = position[1];
  listener.position[2] = position[2];
  listener.heading = heading;
}

AudioListener AUDIO_GetListener() { return listener; }

int32_t AUDIO_PositionToPanVolume(float x, float y, float z, int32_t* level, int32_t* pan) {
  const float dx = listener.position[0] - x;
  const float dy = listener.position[1] - y;
  const float dz = listener.position[2] - z;
  const int32_t headingUnits = FloatToInt(listener.heading / (2.0f * kPi) * 65535.0f) & 0xFFFF;
  const float angle = std::atan2(dx, dz);
  // A full turn is 65536 units and the mask wraps negative results. With heading 0, a source at
  // the listener's z and larger x has angle -pi/2 and gives 16384, a quarter turn.
  const int32_t panUnits = (FloatToInt(-(angle / kPi * 32768.0f)) - headingUnits) & 0xFFFF;
  const int32_t distance = FloatToInt(std::sqrt(dy * dy + dx * dx + dz * dz));
  // The level grows with distance: 0 at the listener, 1000 from 5000 units on.
  int32_t raw = distance / kUnitsPerLevel;
  const int cameraMode = (CameraStateWord() >> kCameraModeShift) & kCameraModeMask;
  // Halved before the clamp, so in these camera modes the limit is reached only at 10000 units
  // while play is running.
  if (!AI_IsPlayStopped() && (cameraMode == 2 || cameraMode == 3)) raw /= 2;
  *level = std::clamp(raw, 0, kMostLevel);
  *pan = panUnits;
  // Unclamped, unlike level: at 6000 units the caller gets 1200 here and 1000 there, and can tell
  // how far past the limit it is.
  return raw;
}

int32_t AUDIO_ScaleIntensity(int32_t value, int32_t eventId) {
  if (!AUDIO_IsModuleReady()) return 0;
  float t = 0.0f;
  // An id without a scale counts as full intensity, while a module that is not ready gives 0.
  if (!intensityScale(eventId, static_cast<float>(value), &t)) return kMostLevel;
  return std::clamp(FloatToInt(1000.0f * t), 0, kMostLevel);
}

float AUDIO_GetLevelFactor(int kind) { return kind >= 0 && kind < 5 ? kLevelFactors[kind] : 0.0f; }

// Horn and chant volumes are written here only in the front end; in the game
// AUDIO_UpdateVolumeVariables sets them from its tables. The menu loop volume is set in both
// modes.
void AUDIO_UpdateMusicLevel() {
  const SoundSettings& settings = g_Settings.sound;
  const int32_t music = clampedVolume(kLevelFactors[kMusic], settings.musicVolume);
  const bool game = AUDIO_GetAudioMode() == 0;
  if (game) AudioSet::MusicVolume(music);
  const int32_t effects = clampedVolume(kLevelFactors[kEffects], settings.soundVolume);
  if (!game) {
    // The stream fade takes the 0..100 setting directly, not the 0..32767 range of the variables:
    // setting 50 gives about 20.
    AUDIO_FadeStreamVolume(1, FloatToInt(static_cast<float>(settings.musicVolume) * kFrontEndMenuMusic));
    const int32_t share = FloatToInt(static_cast<float>(effects) * kFrontEndEffects);
    for (AudioVar v : {AudioVar::FESFXVolume, AudioVar::HornVolume, AudioVar::send_horn_volume, AudioVar::ChantVolume,
                       AudioVar::send_crowd_chant_volume})
      AUDIO_SetVariable(v, share);
  }
  AudioSet::send_menuloop_volume(FloatToInt(static_cast<float>(music) * 1.0f));
}

void AUDIO_UpdateVolumeVariables() {
  const SoundSettings& settings = g_Settings.sound;
  AudioSet::FESFXVolume(FloatToInt(kFrontEndEffects * static_cast<float>(scaled(kLevelFactors[kEffects], settings.soundVolume))));
  // The front-end effects volume above is needed in both modes; everything below belongs to the
  // game alone.
  if (AUDIO_GetAudioMode() != 0) return;
  setScaled(std::begin(kCrowdFactors), std::end(kCrowdFactors), clampedVolume(kLevelFactors[kCrowd], settings.crowdVolume));
  const int32_t effects = clampedVolume(kLevelFactors[kEffects], settings.soundVolume);
  setScaled(std::begin(kEffectFactors), std::end(kEffectFactors), effects);
  AudioSet::send_intro_volume(scaled(kIntroShare, settings.musicVolume));
  setScaled(std::begin(kLateEffectFactors), std::end(kLateEffectFactors), effects);
}

void DIR_UpdateListener() {
  const Vector3 position = CM_GetCameraPosition(0);
  CameraRecord record;
  CM_GetCameraMatrix(0, &record);
  Vector3 d{record.eye.x - position.x, record.eye.y - position.y, record.eye.z - position.z};
  // Places the listener on the line from the camera position to the record's eye point, shortened
  // by the cosine of the half angle. A half angle of 60 degrees puts it halfway; a wider view
  // pulls it closer to the camera position.
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * std::cos(CM_GetHalfAngle(0));
  // A zero vector has no direction to scale; the listener then sits at the camera position itself.
  if (length != 0.0f) d.SetLength(length);
  const float at[3] = {position.x + d.x, position.y + d.y, position.z + d.z};
  AUDIO_SetListener(at, record.angles[1]);
}
