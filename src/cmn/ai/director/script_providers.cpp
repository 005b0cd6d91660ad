/*
 * Turns a script's request for a place on the rink into a position and heading.
 * DIR_ProviderDispatch converts the script's floats and degrees to 16-bit values, runs the
 * numbered provider through DIR_RunProvider and converts the result back. Some providers rewrite
 * the position, others only answer a question about the actor's team. The shared state holds the
 * last call, which provider 12 replays, and the spot for provider 8, until DIR_ResetProviders
 * clears both.
 */
#include "cmn/ai/director/script_providers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "platform/app/game_main.h"

namespace {

constexpr uint16_t kHalfTurn = 0x8000;
constexpr float kDegreesToAngle = 182.04445f;
constexpr float kAngleToDegrees = 0.0054931640625f;

struct ProviderState {
  int result = 0;
  ProviderPosition last;
  int16_t keptX = 0, keptZ = 0;
  bool recorded = false;
  float recordedX = 0, recordedZ = 0;
};
ProviderState state;

const ProviderSources kMatchSources = {FACEOFF_GetSpotX, FACEOFF_GetSpotZ};
const ProviderSources* sources = &kMatchSources;

// Rink units as a 16-bit value, truncated toward zero.
int16_t Units(float v) {
  // Written as a negated test so that NaN also ends up at -32768 and does not reach the cast.
  if (!(v > -32768.0f)) return -32768;
  if (v > 32767.0f) return 32767;
  return static_cast<int16_t>(v);
}

int16_t ClampX(int16_t x) { return std::clamp<int16_t>(x, -DIR_PROVIDER_X_LIMIT, DIR_PROVIDER_X_LIMIT); }

int16_t ClampZ(int16_t z) { return std::clamp<int16_t>(z, -DIR_PROVIDER_Z_LIMIT, DIR_PROVIDER_Z_LIMIT); }

// The actor's x clamped and z kept to the end zone of the side (the +z end
// when plusEnd), facing that end's boards.
void EndZone(ProviderPosition* p, const ProviderActor& a, bool plusEnd) {
  p->x = ClampX(Units(a.x));
  const int16_t z = Units(a.z);
  p->z = plusEnd ? std::clamp<int16_t>(z, DIR_PROVIDER_END_Z, DIR_PROVIDER_Z_LIMIT)
                 : std::clamp<int16_t>(z, -DIR_PROVIDER_Z_LIMIT, -DIR_PROVIDER_END_Z);
  p->heading = plusEnd ? kHalfTurn : 0;
}

int Provide(int index, ProviderPosition* p, const ProviderActor* a) {
  switch (index) {
    // Provider 2 leaves the incoming heading alone. Provider 1 takes the actor's: pi / 2 becomes
    // 0x4000, and -pi / 2 wraps to 0xC000.
    case 1:
    case 2:
      if (!a) return 0;
      p->x = Units(a->x);
      p->z = Units(a->z);
      if (index == 1)
        p->heading = static_cast<uint16_t>(std::lround(a->heading * 32768.0f / std::numbers::pi_v<float>));
      return 0;
    case 3:
    case 4:
      // Provider 3 acts for side 0 and provider 4 for a nonzero side; the incoming position, not
      // the actor's, is then mirrored through the origin and turned by half a turn.
      if (!a || (a->side != 0) != (index == 4)) return 0;
      p->x = static_cast<int16_t>(-p->x);
      p->z = static_cast<int16_t>(-p->z);
      p->heading = static_cast<uint16_t>(p->heading - kHalfTurn);
      return 0;
    case 5:
      return a && a->team == 0 ? 1 : 0;
    case 6:
      return a && a->team != 0 ? 1 : 0;
    case 7:
      p->x = Units(sources->spotX());
      p->z = Units(sources->spotZ());
      p->heading = a && a->side != 0 ? 0 : kHalfTurn;
      return 0;
    case 8:
      // The kept spot changes only here, so it is 0, 0 until a spot has been recorded.
      if (state.recorded) {
        state.keptX = Units(state.recordedX);
        state.keptZ = Units(state.recordedZ);
      }
      p->x = ClampX(state.keptX);
      p->z = ClampZ(state.keptZ);
      p->heading = 0;
      return 0;
    case 9:
    case 10:
      if (!a) return 0;
      // A nonzero side with provider 9, or side 0 with provider 10, picks the +z end; there z =
      // 900 is raised to 1500.
      EndZone(p, *a, (a->side != 0) == (index == 9));
      return 0;
    case 11:
      if (!a) return 0;
      p->x = ClampX(Units(a->x));
      p->z = ClampZ(Units(a->z));
      p->heading = p->z > 0 ? kHalfTurn : 0;
      return 0;
    // DIR_RunProvider stores its result after this has read the previous one, so repeated calls
    // keep giving the same answer.
    case 12:
      *p = state.last;
      return state.result;
    default:
      return 0;
  }
}

ProviderActor ActorOf(const CAIObject& object) {
  ProviderActor actor;
  const CFVector3 at = object.Position();
  actor.x = at.x;
  actor.z = at.z;
  actor.heading = object.Heading().Value();
  const auto* biped = dynamic_cast<const tThinkingBiped*>(&object);
  actor.side = biped ? biped->Side() : 0;
  actor.team = object.fields.teamIndex;
  return actor;
}

}  // namespace

int DIR_RunProvider(int index, ProviderPosition* position, const ProviderActor* first) {
  const int answer = Provide(index, position, first);
  state.result = answer;
  state.last = *position;
  return answer;
}

void DIR_ProviderDispatch(int actorCount, float* position, int32_t* out, int provider, const int32_t* actors) {
  if (provider == -1) provider = 0;
  if (provider < 0 || provider >= DIR_PROVIDERS || !position) return;
  ProviderPosition at;
  at.x = Units(position[0]);
  at.z = Units(position[2]);
  // 90 degrees becomes 16384 and comes back as 90; the unsigned value makes the returned heading
  // lie from 0 to just under 360.
  at.heading = static_cast<uint16_t>(FloatToInt(position[3] * kDegreesToAngle));
  ProviderActor first;
  const CAIObject* object = actorCount > 0 && actors ? AI_GetObject(actors[0]) : nullptr;
  if (object) first = ActorOf(*object);
  const int answer = DIR_RunProvider(provider, &at, object ? &first : nullptr);
  if (out) *out = (answer & 1) ? 3 : 0;
  // position[1] is left as it came. x and z lose their fraction even with provider 0.
  position[0] = at.x;
  position[2] = at.z;
  position[3] = at.heading * kAngleToDegrees;
}

// The pointer is kept, not the struct, so the replacement has to outlive its use; null brings back
// the match's own sources.
void DIR_SetProviderSources(const ProviderSources* replacement) { sources = replacement ? replacement : &kMatchSources; }

void DIR_RecordProviderSpot(float x, float z) {
  state.recorded = true;
  state.recordedX = x;
  state.recordedZ = z;
}

void DIR_ResetProviders() { state = ProviderState{}; }
