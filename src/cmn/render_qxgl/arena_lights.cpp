/*
 * Holds the arena's light colours, ice and glass settings and glass tint, and works out the lights
 * that fall on a player. Colours have a base value, written by Set or the tuner, and an effective
 * value derived from it and the house light, so a change of base must be followed by a recompute.
 * The glass tint is a cached value that changes only through Reset and UpdateGlassTint. The LIGHT
 * functions keep no state: they work from the inputs passed in, and both player and skin lighting
 * share one goal lamp search.
 */
#include "cmn/render_qxgl/arena_lights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cmn/render_qxgl/render_tune.h"

namespace {

ArenaLightColour g_colours[ARENA_LIGHT_COLOURS];
float g_goalLampScale = 1.0f;
ArenaLightSettings g_settings;
constexpr uint32_t kStartGlassTint = 0x19191919u;
uint32_t g_glassTint = kStartGlassTint;

// The middle, empty field is the effective colour, which Recompute fills in after the copy.
const ArenaLightColour kStart[ARENA_LIGHT_COLOURS] = {
    {{1.0f, 1.0f, 1.0f, 1.0f}, {}, 0},      {{0.55f, 0.55f, 0.55f, 1.0f}, {}, 0},
    {{0.66f, 0.66f, 0.66f, 1.0f}, {}, 1},   {{0.55f, 0.55f, 0.55f, 1.0f}, {}, 1},
    {{0.55f, 0.55f, 0.55f, 1.0f}, {}, 1},   {{0.55f, 0.55f, 0.55f, 1.0f}, {}, 1},
    {{1.0f, 1.0f, 0.55f, 0.25f}, {}, 1},
};

void RecomputeOne(int index) {
  ArenaLightColour& record = g_colours[index];
  // The house light is left out because it would otherwise be multiplied by itself. A disabled
  // record keeps its base colour whatever the house light does.
  const bool scaled = index != kArenaHouseLight && record.enabled;
  for (int c = 0; c < 4; ++c) {
    // Reads the house light's base, not its effective value, so the records can be recomputed in
    // any order. A base of 0.66 under a house light of 0.5 gives 0.33; alpha is scaled the same
    // way.
    record.effective[c] = scaled ? record.base[c] * g_colours[kArenaHouseLight].base[c] : record.base[c];
  }
}

// The static set starts at its start values before the game does.
const bool g_started = (ArenaLightColours::Reset(), true);

// (to - from) normalised; (1, 0, 0) when zero.
Vector4 Toward(const Vector4& from, const Vector4& to) {
  Vector3 d{to.x - from.x, to.y - from.y, to.z - from.z};
  if (d.Normalise() == 0.0f) d = {1.0f, 0.0f, 0.0f};
  return {d.x, d.y, d.z, 0.0f};
}

}  // namespace

namespace ArenaLightColours {

void Reset() {
  std::copy(std::begin(kStart), std::end(kStart), g_colours);
  g_goalLampScale = 1.0f;
  g_settings = ArenaLightSettings{};
  g_glassTint = kStartGlassTint;
  // Has to come after the copy, which has just overwritten the effective colours with zeros.
  Recompute();
}

void Recompute() {
  for (int i = 0; i < ARENA_LIGHT_COLOURS; ++i) RecomputeOne(i);
}

void Set(int index, const float colour[4], bool enabled) {
  if (index < 0 || index >= ARENA_LIGHT_COLOURS) return;
  std::copy(colour, colour + 4, g_colours[index].base);
  g_colours[index].enabled = enabled ? 1 : 0;
  // The other enabled colours depend on the house light, so changing it refreshes the whole table;
  // another colour affects only itself.
  if (index == kArenaHouseLight) {
    Recompute();
  } else {
    RecomputeOne(index);
  }
}

const ArenaLightColour& Get(int index) {
  (void)g_started;
  // An index out of range gets the nearest end of the table, so -3 reads record 0, whereas Set
  // ignores such an index.
  return g_colours[std::clamp(index, 0, ARENA_LIGHT_COLOURS - 1)];
}

void ApplyTuner(int32_t, int32_t, int32_t) {
  if (!TUNER_Group(TUNER_GROUP_ARENA_LIGHT)) return;
  for (int i = 0; i < ARENA_LIGHT_COLOURS * 4; ++i) {
    const TunerEntry* entry = TUNER_Entry(TUNER_GROUP_ARENA_LIGHT, i);
    // The group's entries run four to a light: entry 9 is light 2, channel 1, its green. A missing
    // entry leaves the old value, and the enabled flags are not touched.
    if (entry) g_colours[i / 4].base[i % 4] = entry->value.real;
  }
  if (const TunerEntry* scale = TUNER_Find(TUNER_GROUP_ARENA_LIGHT, "Goal Light Scale")) g_goalLampScale = scale->value.real;
  // Bases were written directly above, so one pass at the end brings the effective colours up to
  // date.
  Recompute();
}

float GoalLampScale() { return g_goalLampScale; }

// Settings without a tuner entry keep their value. Integers are clamped before narrowing, so 300
// becomes 255 instead of wrapping to 44. A new glass scale shows in the tint only after
// UpdateGlassTint.
void ApplyLightTuner(int32_t, int32_t, int32_t) {
  if (!TUNER_Group(TUNER_GROUP_LIGHT)) return;
  auto byte = [](const char* name, uint8_t* out) {
    if (const TunerEntry* entry = TUNER_Find(TUNER_GROUP_LIGHT, name))
      *out = static_cast<uint8_t>(std::clamp(entry->value.integer, 0, 255));
  };
  auto real = [](const char* name, float* out) {
    if (const TunerEntry* entry = TUNER_Find(TUNER_GROUP_LIGHT, name)) *out = entry->value.real;
  };
  byte("Glass EnvMapScale", &g_settings.glassEnvMapScale);
  const char* channels[4] = {"Red", "Green", "Blue", "Alpha"};
  char name[32];
  for (int c = 0; c < 4; ++c) {
    std::snprintf(name, sizeof name, "LowIce %s", channels[c]);
    byte(name, &g_settings.lowIce[c]);
    std::snprintf(name, sizeof name, "HighIce %s", channels[c]);
    byte(name, &g_settings.highIce[c]);
  }
  real("Reflect Scale", &g_settings.reflectScale);
  real("Reflect Fade", &g_settings.reflectFade);
}

const ArenaLightSettings& Settings() { return g_settings; }

uint32_t GlassTint() { return g_glassTint; }

void UpdateGlassTint() {
  const float* master = g_colours[kArenaHouseLight].effective;
  const float scale = static_cast<float>(g_settings.glassEnvMapScale) / 255.0f;
  auto byte = [scale](float channel) {
    // Tuned colours may lie outside 0 to 1, so the clamp keeps the conversion to a byte in range.
    // Both steps round down: 0.55 becomes 140, and a glassEnvMapScale of 51 takes that to 28.
    const auto full = static_cast<uint8_t>(std::clamp(channel, 0.0f, 1.0f) * 255.0f);
    return static_cast<uint32_t>(static_cast<float>(full) * scale);
  };
  // Packed with alpha in the top byte, then red, green and blue. The scale is at most 1, so no
  // channel spills into its neighbour.
  g_glassTint = byte(master[3]) << 24 | byte(master[0]) << 16 | byte(master[1]) << 8 | byte(master[2]);
}

}  // namespace ArenaLightColours

// Takes the first visible lamp in index order whose radius covers the position, without comparing
// distances. Returns its index, or -1 with direction and colour left unwritten.
int LIGHT_NearestGoalLamp(const PlayerLightingInputs& inputs, const Vector4& position, Vector4* direction,
                          LightColour* colour) {
  for (int i = 0; i < ARENA_GOAL_LAMPS; ++i) {
    const GoalLampState& lamp = inputs.lamps[i];
    if (!lamp.visible) continue;
    const float dx = lamp.position.x - position.x, dy = lamp.position.y - position.y,
                dz = lamp.position.z - position.z;
    const float squared = dx * dx + dy * dy + dz * dz;
    // Comparing squares spares the root for lamps out of reach. A lamp exactly at the radius is
    // skipped, so the falloff below stays above 0.
    if (!(squared < ARENA_GOAL_LAMP_RADIUS * ARENA_GOAL_LAMP_RADIUS)) continue;
    // Fades linearly from 1 at the lamp: halfway out, a red of 200 becomes 100. Alpha is passed on
    // unfaded.
    const float falloff = 1.0f - std::sqrt(squared) / ARENA_GOAL_LAMP_RADIUS;
    *colour = {static_cast<uint8_t>(lamp.colour.red * falloff), static_cast<uint8_t>(lamp.colour.green * falloff),
               static_cast<uint8_t>(lamp.colour.blue * falloff), lamp.colour.alpha};
    *direction = Toward(position, lamp.position);
    return i;
  }
  return -1;
}

void LIGHT_LightPlayer(const PlayerLightingInputs& inputs, const Vector4& position, PlayerLightSet* lightSet) {
  LightColour ambient = inputs.ambient.colour;
  if (inputs.brightenAmbient) {
    const LightColour& c1 = inputs.player[0].colour;
    const LightColour& c2 = inputs.player[1].colour;
    // Adds a third of the first two player lights' sum, in int so it can be capped at 255: 40 with
    // 90 and 60 gives 90.
    auto raise = [](uint8_t base, int a, int b) { return static_cast<uint8_t>(std::min(255, base + (a + b) / 3)); };
    ambient.red = raise(ambient.red, c1.red, c2.red);
    ambient.green = raise(ambient.green, c1.green, c2.green);
    ambient.blue = raise(ambient.blue, c1.blue, c2.blue);
  }
  Vector4 lampDirection{};
  LightColour lampColour{};
  const bool lamp = LIGHT_NearestGoalLamp(inputs, position, &lampDirection, &lampColour) >= 0;
  for (int i = 0; i < 2; ++i) {
    lightSet->SetLight(i, Toward(position, inputs.player[i].position), inputs.player[i].colour);
  }
  if (lamp) {
    // A lamp in range takes the place of the third player light instead of adding a fourth.
    lightSet->SetLight(2, lampDirection, lampColour);
  } else {
    lightSet->SetLight(2, Toward(position, inputs.player[2].position), inputs.player[2].colour);
  }
  lightSet->ambient = ambient;
}

uint8_t LIGHT_SkinLampGrey(LightColour colour) {
  const double r = colour.red, g = colour.green, b = colour.blue;
  // The length of the colour as a vector: 60, 80, 0 gives 100. Full white would come to about 441,
  // so it is capped before the cast.
  return static_cast<uint8_t>(std::min(std::sqrt(r * r + g * g + b * b), 255.0));
}

bool LIGHT_AddGoalLampToSkin(const PlayerLightingInputs& inputs, const Vector4& position, float scale,
                             LightBlock* skin) {
  Vector4 direction{};
  LightColour colour{};
  // A null skin is caught before the lamp search. False means no light was added.
  if (!skin || LIGHT_NearestGoalLamp(inputs, position, &direction, &colour) < 0) return false;
  const float grey = static_cast<float>(LIGHT_SkinLampGrey(colour)) / 255.0f;
  // The skin gets the lamp's strength but not its hue, with one grey in all three channels.
  skin->AddLight(grey, grey, grey, 0.0f, scale, direction.x, direction.y, direction.z);
  return true;
}
