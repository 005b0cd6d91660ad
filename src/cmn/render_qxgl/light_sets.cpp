/*
 * Builds the lighting that player models are drawn with and keeps the working state behind it.
 * Three coefficient records, an ambient colour and an ambient scale live in file-level variables
 * shared by the light sets. PlayerLights_Create resets them, builds the sets and registers an
 * apply hook; PlayerLights_Update then reads the irradiance tuners into that state, rebuilds each
 * set and installs its blended light in CRender. PlayerLights_SetForPlayer hands out the same
 * blended light, with ambient applied to a copy. PlayerLights_Release has to run before the
 * current sets are destroyed, since only a bare pointer to them is held.
 */
#include "cmn/render_qxgl/light_sets.h"

#include <algorithm>
#include <cmath>

#include "cmn/render_qxgl/render_tune.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"

namespace {

constexpr uint32_t kOpaqueWhiteTint = 0xFFFFFFFFu;

}  // namespace

uint32_t COLOUR_Word(LightColour c) {
  // Alpha lands in the top byte and blue in the lowest: red 145, green 145, blue 154, alpha 254
  // gives 0xFE91919A.
  return static_cast<uint32_t>(c.alpha) << 24 | static_cast<uint32_t>(c.red) << 16 |
         static_cast<uint32_t>(c.green) << 8 | c.blue;
}

// Alpha comes out last here, whereas the ambient colour and the colour given to
// PlayerLights_BuildSet carry it first; the two layouts can't be swapped.
void COLOUR_BytesToFloats(float out[4], uint32_t argb) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// The first two directions are of unit length. The third light is black with a zero direction, so
// it adds no colour until SetLight fills it.
PlayerLightSet::PlayerLightSet()
    : directions{{-0.772f, 0.6358f, 0.0f, 1.0f}, {0.6977f, 0.0f, -0.7163f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
      colours{{145, 145, 154, 254}, {104, 104, 104, 254}, {0, 0, 0, 254}},
      ambient{165, 165, 165, 255} {}

void PlayerLightSet::SetLight(int i, const Vector4& direction, LightColour colour) {
  if (i < 0 || i >= kLights) return;
  directions[i] = direction;
  colours[i] = colour;
}

bool PlayerLightSet::GetLight(int i, Vector4* direction, LightColour* colour) const {
  if (i < 0 || i >= kLights) return false;
  if (direction) *direction = directions[i];
  if (colour) *colour = colours[i];
  return true;
}

// Only x, y and z of a direction reach the model; the stored w is dropped.
void PlayerLightSet::ApplyToModel(CRenderObjFastModel* model) const {
  if (!model) return;
  for (int i = 0; i < kLights; ++i)
    model->SetLight(i, Vector3{directions[i].x, directions[i].y, directions[i].z}, COLOUR_Word(colours[i]));
  model->SetStateValue(0, COLOUR_Word(ambient));
}

// The ambient colour is not written, and a light's own alpha is ignored in favour of 1, so a
// caller that needs either must pass it on separately.
void PlayerLightSet::ApplyToLightBlock(LightParameters* block) const {
  if (!block) return;
  for (int i = 0; i < kLights; ++i) {
    block->x[i] = directions[i].x;
    block->y[i] = directions[i].y;
    block->z[i] = directions[i].z;
    block->colour[i][0] = colours[i].red / 255.0f;
    block->colour[i][1] = colours[i].green / 255.0f;
    block->colour[i][2] = colours[i].blue / 255.0f;
    block->colour[i][3] = 1.0f;
  }
}

// Null targets are skipped. The others receive a copy, so a later change to the block reaches them
// only through another Apply.
void LightBlockHolder::Apply(const std::vector<LightBlock*>& targets) const {
  for (LightBlock* target : targets)
    if (target) *target = block;
}

// Works on the held block in place, so calls compound: 0.5 twice leaves a quarter of the colour.
// After a scale of 0 the block must be Set again, as no unscaled copy is kept.
void LightBlockHolder::SetColourScale(float scale) { QXGL::ScaleColours(block, scale, kOpaqueWhiteTint); }

void LightBlockHolder::Blend(const LightBlock& other) { block.AddScaled(other, 1.0f, kOpaqueWhiteTint); }

namespace {

// Intensity and colour start as (0.43, white), (0, white), (0.73, white).
constexpr LightParameterRecord kRecordDefaults[PLAYER_LIGHT_RECORDS] = {
    {{{1.78254f, 1.74649f, 1.7856f, 0.0f}, {-0.05466f, -0.075688f, -0.090994f, 0.0f}, {0.05466f, 0.075688f, 0.090994f, 0.0f}, {-0.023135f, -0.054626f, -0.074611f, 0.0f}, {0.006619f, 0.04555f, 0.020836f, 0.0f}, {0.018723f, 0.022279f, 0.023144f, 0.0f}, {-0.004848f, 0.001439f, -0.003261f, 0.0f}, {-0.0246f, -0.084556f, -0.042964f, 0.0f}, {-1.78896f, -1.79974f, -1.84527f, 0.0f}, {-0.030923f, -0.036958f, 0.008223f, 0.0f}}, 0.43f, 1.0f, 1.0f, 1.0f},
    {{{2.19051f, 2.36231f, 3.12316f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.00008f, -0.000086f, -0.000114f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.000001f, 0.000001f, 0.000001f, 0.0f}, {0.0f, 0.000001f, 0.000001f, 0.0f}, {0.000001f, -0.000001f, -0.000001f, 0.0f}, {0.000001f, -0.000001f, -0.000001f, 0.0f}, {0.000085f, 0.000092f, 0.000122f, 0.0f}}, 0.0f, 1.0f, 1.0f, 1.0f},
    {{{1.27299f, 1.37513f, 1.02646f, 0.0f}, {-0.520137f, -0.553544f, -0.42993f, 0.0f}, {0.520137f, 0.553544f, 0.42993f, 0.0f}, {-0.428617f, -0.466673f, -0.368746f, 0.0f}, {-0.002319f, 0.002498f, -0.010364f, 0.0f}, {0.000369f, 0.015688f, 0.019425f, 0.0f}, {-0.026003f, -0.024961f, -0.009767f, 0.0f}, {-0.003175f, 0.000165f, -0.007718f, 0.0f}, {1.80742f, 1.94635f, 1.45842f, 0.0f}, {-0.013885f, -0.010194f, -0.000541f, 0.0f}}, 0.73f, 1.0f, 1.0f, 1.0f}
};
constexpr float kInitialAmbientScale = 1.1f;
constexpr int kPlayerLightSource = 3;
// The irradiance group each set reads; set 2 lights the reflection.
constexpr int kSetGroup[PlayerLightSets::kSets] = {TUNER_GROUP_IRRADIANCE_MAIN, TUNER_GROUP_IRRADIANCE_FACE,
                                                    TUNER_GROUP_IRRADIANCE_MAIN};
// The columns follow the order PlayerLights_Update reads them in: intensity, red, green, blue. The
// rows match the record index, so neither can be reordered alone.
const char* const kBandNames[PLAYER_LIGHT_RECORDS][4] = {
    {"Lower Scale", "Lower Tint Red", "Lower Tint Green", "Lower Tint Blue"},
    {"Middle Scale", "Middle Tint Red", "Middle Tint Green", "Middle Tint Blue"},
    {"Upper Scale", "Upper Tint Red", "Upper Tint Green", "Upper Tint Blue"}};

// Working copies that the tuners overwrite; the defaults stay untouched so that ResetRecords can
// go back to them.
LightParameterRecord g_records[PLAYER_LIGHT_RECORDS] = {kRecordDefaults[0], kRecordDefaults[1], kRecordDefaults[2]};
float g_ambient[4] = {1, 1, 1, 1};
float g_ambientScale = kInitialAmbientScale;
// Not owned. It is null outside Create and Release, which the apply hook tests for.
PlayerLightSets* g_current = nullptr;

// A missing entry yields the fallback, so callers pass the present value to keep it or 1 for a
// neutral factor. The entry's kind decides which member of its value is read.
float Tuner(int group, const char* name, float fallback) {
  const TunerEntry* e = TUNER_Find(group, name);
  if (!e) return fallback;
  return e->kind == TUNER_KIND_INTEGER ? static_cast<float>(e->value.integer) : e->value.real;
}

// Clamps before rounding: 0.5 becomes 128, and 1.5 becomes 255 just as 1 does. Ambient brightness
// above 1 therefore has to come from the ambient scale, not the tint.
uint32_t PackByte(float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The ambient colour as an ARGB tint (the first channel is alpha).
uint32_t AmbientTint() {
  return PackByte(g_ambient[0]) << 24 | PackByte(g_ambient[1]) << 16 | PackByte(g_ambient[2]) << 8 |
         PackByte(g_ambient[3]);
}

void ResetRecords() {
  for (int r = 0; r < PLAYER_LIGHT_RECORDS; ++r) g_records[r] = kRecordDefaults[r];
}

// Light 3 with the ambient colour and scale, its fourth words cleared.
LightBlock PlayerLight(const PlayerLightSets& sets, int set) {
  // A copy, so the stored set stays free of ambient and repeated calls don't scale it twice.
  LightBlock light = sets.lights[set][kPlayerLightSource];
  QXGL::ScaleColours(light, g_ambientScale, AmbientTint());
  for (auto& entry : light.entries) entry[3] = 0.0f;
  return light;
}

void Install(const PlayerLightSets& sets) {
  for (int k = 0; k < PlayerLightSets::kSets; ++k) {
    LightBlock light = PlayerLight(sets, k);
    // The matrix negates y and keeps x and z, which mirrors the light for the reflection. Only the
    // installed copy is turned; PlayerLights_SetForPlayer with level 2 returns the light
    // unmirrored.
    if (k == 2) light.Rotate(1, 0, 0, 0, -1, 0, 0, 0, 1);
    CRender::SetLight(k, light);
  }
}

// The irradiance groups' apply step while sets are current.
void ApplyIrradianceTuners(int32_t, int32_t, int32_t) {
  if (g_current) PlayerLights_Update(g_current);
}

}  // namespace

const LightParameterRecord* PlayerLights_Records() { return g_records; }

void PlayerLights_BuildLight(const LightParameterRecord& record, LightBlock* light) {
  const float scale[4] = {record.intensity * record.red, record.intensity * record.green,
                          record.intensity * record.blue, record.intensity};
  // The same four factors apply to all ten vectors, so a record with intensity 0, as the middle
  // one starts, builds a light of zeros whatever its colour.
  for (int v = 0; v < 10; ++v)
    for (int c = 0; c < 4; ++c) light->entries[v][c] = record.vectors[v][c] * scale[c];
}

// Intensity and colour affect light 3 alone; lights 0-2 come straight from the shared records, so
// those must hold the wanted values before the call.
void PlayerLights_BuildSet(LightBlock set[PlayerLightSets::kLights], float intensity, const float colour[4]) {
  for (int r = 0; r < PLAYER_LIGHT_RECORDS; ++r) PlayerLights_BuildLight(g_records[r], &set[r]);
  LightBlock& blend = set[kPlayerLightSource];
  QXGL::ClearColours(blend);
  for (int i = 0; i < PlayerLightSets::kLights; ++i) {
    // The copy matters on the last pass, where the source is the blend itself and adding it
    // doubles the sum. With the 0.25 below, light 3 ends as half the sum of lights 0-2: terms 0.4,
    // 0 and 0.2 add to 0.6, double to 1.2 and finish at 0.3 for white at intensity 1.
    const LightBlock source = set[i];
    blend.AddScaled(source, 1.0f, 0xFFFFFFFFu);
  }
  // x by red, y by green, z by blue, w by alpha.
  const float channel[4] = {colour[1], colour[2], colour[3], colour[0]};
  for (auto& entry : blend.entries)
    for (int c = 0; c < 4; ++c) entry[c] *= 0.25f * intensity * channel[c];
}

// The records must be reset before the sets are built from them, as an earlier run may have left
// tuned values there. Nothing is installed in CRender yet; that first happens in
// PlayerLights_Update. The sets must not be null and have to outlive the registration.
void PlayerLights_Create(PlayerLightSets* sets) {
  ResetRecords();
  g_ambient[0] = g_ambient[1] = g_ambient[2] = g_ambient[3] = 1.0f;
  g_ambientScale = kInitialAmbientScale;
  const float white[4] = {1, 1, 1, 1};
  for (auto& set : sets->lights) PlayerLights_BuildSet(set, 1.0f, white);
  g_current = sets;
  TUNER_SetApplyHook(TUNER_GROUP_IRRADIANCE, ApplyIrradianceTuners);
}

// Ambient and record tuners fall back to the value already held, so an absent entry changes
// nothing. The first ambient channel has no tuner and keeps the 1 that Create gave it.
void PlayerLights_Update(PlayerLightSets* sets) {
  g_ambientScale = Tuner(TUNER_GROUP_IRRADIANCE, "Final Scale", g_ambientScale);
  g_ambient[1] = Tuner(TUNER_GROUP_IRRADIANCE, "Final Tint Red", g_ambient[1]);
  g_ambient[2] = Tuner(TUNER_GROUP_IRRADIANCE, "Final Tint Green", g_ambient[2]);
  g_ambient[3] = Tuner(TUNER_GROUP_IRRADIANCE, "Final Tint Blue", g_ambient[3]);
  // The records are shared, so each set must be built before the next group is read over them.
  // After the loop they hold what set 2 left, and that is what PlayerLights_Records shows.
  for (int k = 0; k < PlayerLightSets::kSets; ++k) {
    const int group = kSetGroup[k];
    for (int r = 0; r < PLAYER_LIGHT_RECORDS; ++r) {
      LightParameterRecord& record = g_records[r];
      record.intensity = Tuner(group, kBandNames[r][0], record.intensity);
      record.red = Tuner(group, kBandNames[r][1], record.red);
      record.green = Tuner(group, kBandNames[r][2], record.green);
      record.blue = Tuner(group, kBandNames[r][3], record.blue);
    }
    // The totals are not stored anywhere, so their fallback is a neutral 1 rather than an earlier
    // value. The leading 1 is alpha.
    const float colour[4] = {1.0f, Tuner(group, "Total Tint Red", 1.0f), Tuner(group, "Total Tint Green", 1.0f),
                             Tuner(group, "Total Tint Blue", 1.0f)};
    PlayerLights_BuildSet(sets->lights[k], Tuner(group, "Total Scale", 1.0f), colour);
  }
  Install(*sets);
}

// Frees nothing: the sets remain the caller's. It drops whichever sets are current, without
// checking who registered them.
void PlayerLights_Release() {
  g_current = nullptr;
  TUNER_SetApplyHook(TUNER_GROUP_IRRADIANCE, nullptr);
}

PlayerLightSets* PlayerLights_Current() { return g_current; }

// A negative level also selects set 0. With a null argument the target is left as it was.
void PlayerLights_SetForPlayer(const PlayerLightSets* sets, int level, LightBlock* target) {
  if (!sets || !target) return;
  *target = PlayerLight(*sets, level < 0 || level > 2 ? 0 : level);
}

void PlayerLights_Ambient(float colour[4], float* scale) {
  for (int c = 0; c < 4; ++c) colour[c] = g_ambient[c];
  if (scale) *scale = g_ambientScale;
}

// A divisor of 0 counts as 1, so such an entry keeps its points undivided. A coordinate of 4 with
// divisor 2 and scale 0.5 comes out as 1.
void PlayerLights_BuildOverrideLight(const LightShapeEntry& entry, int n, LightBlock* light) {
  const double angle = (-M_PI / 2.0) * (M_PI / 180.0);
  const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
  const float divisor = entry.divisor != 0.0f ? entry.divisor : 1.0f;
  for (int v = 0; v < 10; ++v) {
    float x = entry.points[v][0], y = entry.points[v][1], z = entry.points[v][2];
    if (n >= 0 && n <= 3) {
      // The new y is held aside because the z line still needs the old one; assigning y first
      // would skew the turn.
      const float turnedY = y * c - z * s;
      z = y * s + z * c;
      y = turnedY;
    }
    light->entries[v][0] = x / divisor * entry.scale[0];
    light->entries[v][1] = y / divisor * entry.scale[1];
    light->entries[v][2] = z / divisor * entry.scale[2];
    light->entries[v][3] = 0.0f;
  }
}
