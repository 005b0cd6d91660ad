/*
 * Turns two frame records and a fraction into one displayed frame, keeping no state between calls.
 * CHOREO_BuildFrame clears the output and indexes both records, then reads a handle's chunk from
 * whichever record holds it. A handle in both is blended from A towards B, while a handle in only
 * one is shown as that record left it, with zero velocity. Figures get their place from Where and
 * their animations from Animate and CHOREO_AnimAt; the puck's path can bend at a contact point
 * inside the step.
 */
#include "cmn/ai/choreo/choreo_frame.h"

#include "cmn/ai/world/ai_object.h"
#include "platform/math/angle.h"

namespace {

constexpr float kHalfTurn = 3.14159265f;

struct Located {
  CFVector3 position;
  float facing;
};

// Where a figure chunk puts the figure: a bench figure sits on its side's bench line.
Located Where(const ChoreoFigure& figure, int handle, const ChoreoRink& rink) {
  const float y = handle == AI_COACH_0 || handle == AI_COACH_1 ? rink.coachHeight : 0.0f;
  if (figure.kind == CHOREO_CHUNK_BENCH) {
    const float side = figure.benchNegative ? -1.0f : 1.0f;
    const float facing = figure.benchNegative ? CAngle(rink.benchFacing + kHalfTurn).Value() : rink.benchFacing;
    return {{side * rink.benchLine, y, figure.z}, facing};
  }
  return {{figure.x, y, figure.z}, figure.facing};
}

CFVector3 Mix(const CFVector3& a, const CFVector3& b, float f) {
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

CFVector3 Minus(const CFVector3& a, const CFVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

CFVector3 Scaled(const CFVector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

float Turn(float a, float b, float f) { return CAngle::Lerp(CAngle(a), CAngle(b), f).Value(); }

// The animation part's side of a figure: bench idle, or the layers from the
// last to the first, or the figure chunk's own request.
void Animate(const ChoreoFigure& chunk, float f, ChoreoPose& pose) {
  pose.mirrored = chunk.mirrored;
  pose.partFlags = chunk.partFlags;
  pose.animCount = 0;
  if (chunk.kind == CHOREO_CHUNK_BENCH) {
    pose.benchIdle = true;
    return;
  }
  // The last layer goes first, so three layers play in the order 2, 1, 0. The count must not pass
  // CHOREO_MAX_LAYERS, the size of pose.anims. Without layers, a primary id of 0 means there is
  // nothing to play.
  if (chunk.layerCount > 0) {
    for (int i = chunk.layerCount - 1; i >= 0; --i)
      pose.anims[pose.animCount++] = CHOREO_AnimAt(chunk.layers[i], chunk.mirrored, true, f);
  } else if (chunk.primary.id != 0) {
    pose.anims[pose.animCount++] = CHOREO_AnimAt(chunk.primary, chunk.mirrored, false, f);
  }
}

// With one record there is nothing to blend towards, so the animations are taken at fraction 0 and
// the velocity stays at the cleared frame's zero.
void FigureSingle(const ChoreoFigure& chunk, int handle, const ChoreoRink& rink, ChoreoPose& pose) {
  const Located at = Where(chunk, handle, rink);
  pose.position = at.position;
  pose.facing = at.facing;
  pose.controlMode = chunk.kind == CHOREO_CHUNK_BENCH ? 1 : 2;
  pose.attach = chunk.attach;
  pose.helmetOn = chunk.helmetOn;
  pose.helmetLoose = chunk.hasHelmet;
  pose.helmetRotation = chunk.helmetRotation;
  pose.helmetPosition = chunk.helmetPosition;
  Animate(chunk, 0.0f, pose);
}

// Position, facing and a loose helmet move with f, but control mode, attach and the choice of
// animations come from A. A figure on the bench in A and on the ice in B therefore keeps mode 1
// for the whole step while its place slides away from the bench line.
void FigureBoth(const ChoreoFigure& a, const ChoreoFigure& b, int handle, float f, const ChoreoRink& rink,
                ChoreoPose& pose) {
  Animate(a, f, pose);
  const Located from = Where(a, handle, rink), to = Where(b, handle, rink);
  pose.position = Mix(from.position, to.position, f);
  // This is the move over the whole step, so it does not change with f.
  pose.velocity = Minus(to.position, from.position);
  pose.facing = Turn(from.facing, to.facing, f);
  pose.helmetOn = true;
  if (a.hasHelmet && b.hasHelmet) {
    pose.helmetRotation.Lerp(a.helmetRotation, b.helmetRotation, f);
    pose.helmetPosition = {a.helmetPosition.x + (b.helmetPosition.x - a.helmetPosition.x) * f,
                           a.helmetPosition.y + (b.helmetPosition.y - a.helmetPosition.y) * f,
                           a.helmetPosition.z + (b.helmetPosition.z - a.helmetPosition.z) * f};
    pose.helmetLoose = true;
    pose.helmetOn = false;
  }
  pose.controlMode = a.kind == CHOREO_CHUNK_BENCH ? 1 : 2;
  pose.attach = a.attach;
}

CFVector3 PuckAt(const ChoreoPuck& puck) { return {puck.x, puck.y, puck.z}; }

// B's contact value c splits the step in two straight legs. With c = 0.25, f = 0.1 is 0.4 of the
// way from A to the contact and f = 0.5 is a third of the way from the contact to B. Each leg's
// velocity is scaled by its share of the step, here 4 and 4/3, so both are per whole step.
void PuckBoth(const ChoreoPuck& a, const ChoreoPuck& b, float f, ChoreoPose& pose) {
  pose.rotation.Slerp(a.rotation, b.rotation, f);
  const CFVector3 from = PuckAt(a), to = PuckAt(b);
  const float c = b.hasContact ? b.contactValue : -1.0f;
  const CFVector3 contact{b.contactVector.x, b.contactVector.y, b.contactVector.z};
  // A c of 1 or more must go straight, as the later branch divides by 1 - c. A c of 0 meets c <= f
  // for a fraction in 0..1, so it never reaches the division by c.
  if (c < 0.0f || c >= 1.0f) {
    pose.branch = CHOREO_PUCK_STRAIGHT;
    pose.position = Mix(from, to, f);
    pose.velocity = Minus(to, from);
  } else if (c <= f) {
    pose.branch = CHOREO_PUCK_FROM_CONTACT;
    pose.position = Mix(contact, to, (f - c) / (1.0f - c));
    pose.velocity = Scaled(Minus(to, contact), 1.0f / (1.0f - c));
  } else {
    pose.branch = CHOREO_PUCK_TO_CONTACT;
    pose.position = Mix(from, contact, f / c);
    pose.velocity = Scaled(Minus(contact, from), 1.0f / c);
  }
  pose.held = a.held;
}

// No record at all (the recorder has none on that side) holds no handle.
bool IndexOrEmpty(const uint8_t* data, int size, ChoreoRecordIndex& index) {
  // A malformed record returns false and refuses the frame, whereas an absent one is valid and
  // marks every handle with -1, the value CHOREO_BuildFrame tests for.
  if (data && size != 0) return CHOREO_IndexRecord(data, size, index);
  for (int h = 0; h < CHOREO_HANDLES; ++h) index.offset[h] = index.bytes[h] = -1;
  return true;
}

}  // namespace

ChoreoAnimPlay CHOREO_AnimAt(const ChoreoAnim& anim, bool mirrored, bool layer, float f) {
  ChoreoAnimPlay play;
  play.id = anim.id;
  play.playFlags = (mirrored ? CHOREO_PLAY_MIRRORED : 0u) | (anim.looping ? CHOREO_PLAY_LOOPING : 0u);
  play.rate = anim.rate;
  if (play.rate == 0.0f) {
    play.rate = 1.0f;
    play.playFlags |= CHOREO_PLAY_NO_RATE;
  }
  play.time = anim.time;
  const float length = static_cast<float>(anim.length);
  // A layer that does not loop is tested against a whole step, not f of one: with length 30 and
  // rate 1, time 29.5 holds through the step, while 28.5 at f = 0.5 becomes 29. A frozen animation
  // holds its time even though a rate of 0 was replaced by 1 above.
  if (f > 0.0f && !anim.frozen && (!layer || anim.looping || play.time + play.rate <= length))
    play.time += f * play.rate;
  // One length is taken off at most: at length 30, a time of 30.3 becomes 0.3, and exactly 30
  // stays.
  if (anim.looping && length > 0.0f && length < play.time) play.time -= length;
  if (!layer) {
    play.weight = 1.0f;
    return play;
  }
  play.blendIn = anim.blendIn;
  float weight = anim.weight;
  // The blend goes on from the recorded weight: 0.5 with a blend-in of 8 is 0.5625 at f = 0.5.
  if (anim.blendIn > 0.0f && weight < 1.0f) {
    weight += f / anim.blendIn;
    if (weight > 1.0f) weight = 1.0f;
  }
  play.weight = weight > 0.0f ? weight : -1.0f;
  return play;
}

void CHOREO_BuildFrame(const uint8_t* a, int sizeA, const uint8_t* b, int sizeB, float f, const ChoreoRink& rink,
                       ChoreoFrame& frame) {
  frame = ChoreoFrame{};
  ChoreoRecordIndex ia, ib;
  // The return leaves each presence at CHOREO_IN_NEITHER, so no half-built pose reaches the
  // caller.
  if (!IndexOrEmpty(a, sizeA, ia) || !IndexOrEmpty(b, sizeB, ib)) {
    frame.refused = true;
    return;
  }
  for (int handle = 0; handle < CHOREO_HANDLES; ++handle) {
    if (handle == AI_CROWD_GUY) continue;
    ChoreoPose& pose = frame.pose[handle];
    const bool inA = ia.offset[handle] >= 0, inB = ib.offset[handle] >= 0;
    pose.presence = (inA ? CHOREO_IN_A : 0) | (inB ? CHOREO_IN_B : 0);
    if (!inA && !inB) continue;
    const uint8_t* chunkA = inA ? a + ia.offset[handle] : nullptr;
    const uint8_t* chunkB = inB ? b + ib.offset[handle] : nullptr;
    if (handle == AI_PUCK) {
      ChoreoPuck pa, pb;
      if (inA) CHOREO_ReadPuck(chunkA, pa);
      if (inB) CHOREO_ReadPuck(chunkB, pb);
      if (inA && inB) {
        PuckBoth(pa, pb, f, pose);
      } else {
        const ChoreoPuck& only = inA ? pa : pb;
        pose.position = PuckAt(only);
        pose.rotation = only.rotation;
        pose.held = only.held;
      }
    } else if (handle == AI_NET_0 || handle == AI_NET_1) {
      ChoreoNet na, nb;
      if (inA) CHOREO_ReadNet(chunkA, na);
      if (inB) CHOREO_ReadNet(chunkB, nb);
      // A net missing from one record borrows the other's chunk for both ends, and g = 0 then
      // keeps it in place.
      const ChoreoNet& from = inA ? na : nb;
      const ChoreoNet& to = inB ? nb : na;
      const float g = inA && inB ? f : 0.0f;
      const CFVector3 p0{from.x, 0.0f, from.z}, p1{to.x, 0.0f, to.z};
      pose.position = Mix(p0, p1, g);
      pose.velocity = inA && inB ? Minus(p1, p0) : CFVector3{0.0f, 0.0f, 0.0f};
      pose.facing = Turn(from.facing, to.facing, g);
    } else {
      ChoreoFigure fa, fb;
      if (inA) CHOREO_ReadFigure(chunkA, ia.bytes[handle], fa);
      if (inB) CHOREO_ReadFigure(chunkB, ib.bytes[handle], fb);
      if (inA && inB) FigureBoth(fa, fb, handle, f, rink, pose);
      else FigureSingle(inA ? fa : fb, handle, rink, pose);
    }
  }
}
