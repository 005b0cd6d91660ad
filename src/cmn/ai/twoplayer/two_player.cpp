#include "cmn/ai/twoplayer/two_player.h"

#include <cmath>

#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/movement/board_stretch.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/render_qxgl/player_objects.h"

namespace {

constexpr float kFeet = 48.0f;
constexpr float kClearBoardDistance = 1920.0f;
constexpr float kLowWallHeight = 552.0f;
constexpr float kBenchStretchFrom = 336.0f;
constexpr float kBenchStretchTo = 1152.0f;
constexpr float kCornerReach = 1200.0f;
constexpr float kSizeClassMargin = 0.07f;
constexpr float kNoScore = 100000000.0f;
// Board records: the goal line behind which a receiver must stand off the
// net's line, the largest clearance error, the follow corrections' reach.
constexpr float kGoalLine = 4176.0f;
constexpr float kBehindNetHalfWidth = 336.0f;
constexpr float kBoardDistanceError = 144.0f;
constexpr float kFollowReach = 480.0f;
// Animation 622 with handedness pair 1 is started at frame 16.
constexpr int32_t kLateStartAnimation = 622;
constexpr int32_t kLateStartPair = 1;
constexpr float kLateStartFrames = 16.0f;

// The pair a record made for pair p serves mirrored.
constexpr int32_t kMirrorPair[4] = {3, 2, 1, 0};

int32_t g_Queries = 0;
int32_t g_Hits = 0;

const CAITrajectory* TrajectoryOf(const CAIObject* object) { return object ? AITRAJ_Get(object->Handle()) : nullptr; }

CFVector3 PositionOf(const CAIObject* object) {
  const CAITrajectory* t = TrajectoryOf(object);
  return t ? t->state.position : CFVector3{0, 0, 0};
}
CFVector3 VelocityOf(const CAIObject* object) {
  const CAITrajectory* t = TrajectoryOf(object);
  return t ? t->state.velocity : CFVector3{0, 0, 0};
}
CAngle FacingOf(const CAIObject* object) {
  const CAITrajectory* t = TrajectoryOf(object);
  return t ? t->state.facing : g_Angle0;
}
float SpeedOf(const CAIObject* object) {
  const CAITrajectory* t = TrajectoryOf(object);
  return t ? t->state.speed : 0.0f;
}

float BodySize(const CAIObject* object) {
  const PlayerRenderEntry* figure = object ? object->Figure() : nullptr;
  return figure ? figure->bodyScale : 1.0f;
}

int HandednessWord(const CAIObject* object) {
  const auto* player = dynamic_cast<const tPlayer*>(object);
  return player ? player->Handedness() : 0;
}

CAngle DirectionOf(float x, float z) { return CAngle(std::atan2(x, z)); }

CAngle Signed(CAngle angle, int sign) { return sign < 0 ? CAngle::Negated(angle) : angle; }

}  // namespace

int CTwoPlayerAnim::MirrorSign(int32_t pair) const {
  if (pair == handednessPair) return 1;
  const bool known = handednessPair >= 0 && handednessPair <= 3;
  if (mirrorAllowed && known && pair == kMirrorPair[handednessPair]) return -1;
  return 0;
}

bool CTwoPlayerAnim::Match(const TwoPlayerSituation& s, const CAIObject* initiator, const CAIObject* receiver,
                           float* score) const {
  const int sign = MirrorSign(s.handednessPair);
  if (sign == 0) return false;
  const CAngle b = Signed(bearing, sign);
  const CAngle f = Signed(facingDifference, sign);
  const float m1 = CAngle::Magnitude(b - s.bearing).Value();
  const float m2 = CAngle::Magnitude(s.facingDifference - f).Value();
  if (!(m2 < facingTolerance.Value())) return false;
  if (initiatorSpeed >= 0.0f) {
    const float lo = initiatorSpeed >= 20.0f ? 0.6f * initiatorSpeed : 0.0f;
    const float hi = initiatorSpeed >= 15.0f ? 1.4f * initiatorSpeed : initiatorSpeed + 12.0f;
    if (s.initiatorSpeed < lo || s.initiatorSpeed > hi) return false;
  }
  if (receiverSpeed >= 0.0f) {
    const float lo = receiverSpeed >= 15.0f ? 0.6f * receiverSpeed : 0.0f;
    const float hi = receiverSpeed >= 13.0f ? receiverSpeed + 27.0f : receiverSpeed + 17.0f;
    if (s.receiverSpeed < lo || s.receiverSpeed > hi) return false;
  }
  const float t = g_MatchTuning.twoPlayerLookAhead;
  const float T = std::fmax(contactFrame - t, 1.0f);
  const CFVector3 a = PositionOf(initiator);
  const CFVector3 bPos = PositionOf(receiver);
  const float heading = (FacingOf(receiver) + b).Value();
  const CFVector3 target{bPos.x + distance * std::sin(heading), 0.0f, bPos.z + distance * std::cos(heading)};
  const CFVector3 d{target.x - a.x, 0.0f - a.y, target.z - a.z};
  const float L = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // An initiator already on the target point needs no reach.
  if (L > 0.0f) {
    const CFVector3 va = VelocityOf(initiator);
    const CFVector3 vb = VelocityOf(receiver);
    const float c = ((va.x - vb.x) * d.x + (va.y - vb.y) * d.y + (va.z - vb.z) * d.z) / L;
    float accel = 0.0f;
    if (const CTactician* tactician = TACTICIAN_Get(initiator ? initiator->Handle() : -1)) {
      accel = tactician->fields.acceleration;
      const float vmax = tactician->fields.maxSpeed;
      if (c + accel * T > vmax) accel = (vmax - c) / T;
    }
    const float reach = T * (c + accel * T * 0.5f);
    const float k = GetBoardFrame() >= 0.0f ? 0.1f : 0.4f;
    if (reach < L * k) return false;
  }
  if (score)
    *score = (std::fabs(initiatorSpeed - s.initiatorSpeed) + std::fabs(receiverSpeed - s.receiverSpeed)) * 10.0f +
             m1 * 500.0f + m2 * 300.0f + L + 1000.0f;
  return true;
}

void CTwoPlayerAnim::GetFollowOffset(uint8_t, CAIObject*, CFVector3* out) const { *out = CFVector3{0, 0, 0}; }

void CTwoPlayerAnim::GetFollowTurn(CAngle* out, uint8_t, CAIObject*) const { *out = g_Angle0; }

void CTwoPlayerAnim::GetPlacement(CFVector3* offset, CAngle* facing, const CAIObject* initiator,
                                  const CAIObject* receiver) const {
  const bool mirrored = TWOPLAYER_HandednessPair(initiator, receiver) != handednessPair;
  const CAngle relativeBearing = mirrored ? CAngle::Negated(bearing) : bearing;
  *facing = mirrored ? CAngle::Negated(facingDifference) : facingDifference;
  const float d = (BodySize(initiator) + BodySize(receiver)) * 0.5f * distance;
  const float heading = (FacingOf(receiver) + relativeBearing).Value();
  *offset = CFVector3{d * std::sin(heading), 0.0f, d * std::cos(heading)};
}

bool CTwoPlayerAnimOpen::Match(const TwoPlayerSituation& s, const CAIObject* initiator, const CAIObject* receiver,
                               float* score) const {
  return !s.nearBoards && CTwoPlayerAnim::Match(s, initiator, receiver, score);
}

bool CTwoPlayerAnimBoard::Match(const TwoPlayerSituation& s, const CAIObject* initiator, const CAIObject* receiver,
                                float* score) const {
  float base = 0.0f;
  if (!CTwoPlayerAnim::Match(s, initiator, receiver, &base)) return false;
  if (boardFrame < 0.0f) {
    if (s.nearBoards) return false;
    if (score) *score = base;
    return true;
  }
  const CFVector3 at = PositionOf(receiver);
  if (std::fabs(at.z) >= kGoalLine && !(std::fabs(at.x) > kBehindNetHalfWidth)) return false;
  if ((boardKinds & s.boardKind) == 0) return false;
  if ((boardKinds & 8) && !s.segmentFlag) return false;
  const float e = std::fabs(s.boardDistance - boardDistance);
  if (!(e < kBoardDistanceError)) return false;
  const CAngle g = Signed(boardAngle, MirrorSign(s.handednessPair));
  const float h = CAngle::Magnitude(s.boardFacing - g).Value();
  if (!(h < facingTolerance.Value())) return false;
  if (sizeClass != -1 && sizeClass != s.sizeClass) return false;
  if (score) {
    float total = base - 500.0f + h * 200.0f + e * 3.0f;
    if (sizeClass != -1) total *= 0.6f;
    *score = total;
  }
  return true;
}

bool CTwoPlayerAnimBoard::FramesToBoards(const CAIObject* receiver, float* frames) const {
  *frames = 0.0f;
  const LocoAnimNode* node = receiver ? LOCO_GetAnimNode(receiver->Handle()) : nullptr;
  if (!node || node->animation < 0) return false;
  float e = boardFrame - contactFrame - node->currentTime;
  if (initiatorAnimation == kLateStartAnimation && handednessPair == kLateStartPair) e += kLateStartFrames;
  *frames = e;
  return true;
}

void CTwoPlayerAnimBoard::GetFollowOffset(uint8_t mode, CAIObject* object, CFVector3* out) const {
  ActionState* state = object ? object->Action() : nullptr;
  if (mode == TWOPLAYER_FOLLOW_FETCH) {
    *out = CFVector3{0, 0, 0};
    if (state && state->storedOffsetFlag) {
      state->storedOffsetFlag = 0;
      *out = state->storedOffset;
    }
    return;
  }
  CFVector3 offset{0, 0, 0};
  float e = 0.0f;
  if (boardFrame >= 0.0f && FramesToBoards(object, &e) && e >= 1.0f) {
    const CFVector3 p = PositionOf(object);
    const CFVector3 v = VelocityOf(object);
    const CFVector3 ahead{p.x + v.x * e, p.y + v.y * e, p.z + v.z * e};
    const int region = PCLD_BoardRegion(ahead, kFollowReach);
    if (region != 4) {
      CFVector3 n{0, 0, 0};
      const float dist = PCLD_BoardDistance(&n, ahead, region, 0.0f);
      const float k = (boardGap - dist) / e;
      offset = CFVector3{n.x * k, n.y * k, n.z * k};
    }
  }
  *out = offset;
  if (mode == TWOPLAYER_FOLLOW_STORE && state) {
    state->storedOffset = offset;
    state->storedOffsetFlag = 1;
  }
}

void CTwoPlayerAnimBoard::GetFollowTurn(CAngle* out, uint8_t mode, CAIObject* object) const {
  ActionState* state = object ? object->Action() : nullptr;
  if (mode == TWOPLAYER_FOLLOW_FETCH) {
    *out = g_Angle0;
    if (state && state->storedTurnFlag) {
      state->storedTurnFlag = 0;
      *out = state->storedTurn;
    }
    return;
  }
  CAngle turn = g_Angle0;
  float e = 0.0f;
  const CFVector3 p = PositionOf(object);
  const int region = PCLD_BoardRegion(p, kFollowReach);
  if (boardFrame >= 0.0f && region != 4 && FramesToBoards(object, &e) && e >= 1.0f) {
    CFVector3 n{0, 0, 0};
    PCLD_BoardDistance(&n, p, region, 0.0f);
    const CAngle relative = FacingOf(object) - DirectionOf(n.x, n.z);
    const CAngle wanted = HandednessWord(object) == 0 ? CAngle::Negated(boardFacing) : boardFacing;
    turn = CAngle::Lerp(g_Angle0, wanted - relative, 1.0f / e);
  }
  *out = turn;
  if (mode == TWOPLAYER_FOLLOW_STORE && state) {
    state->storedTurn = turn;
    state->storedTurnFlag = 1;
  }
}

void TWOPLAYER_ResetCounters() {
  g_Queries = 0;
  g_Hits = 0;
}

int32_t TWOPLAYER_QueryCount() { return g_Queries; }
int32_t TWOPLAYER_HitCount() { return g_Hits; }

int32_t TWOPLAYER_HandednessPair(const CAIObject* initiator, const CAIObject* receiver) {
  return (HandednessWord(initiator) != 0 ? 2 : 0) + (HandednessWord(receiver) != 0 ? 1 : 0);
}

void TWOPLAYER_DescribeSituation(TwoPlayerSituation* out, const CAIObject* initiator, const CAIObject* receiver) {
  *out = TwoPlayerSituation{};
  const float t = g_MatchTuning.twoPlayerLookAhead;
  const CFVector3 pa = PositionOf(initiator), pb = PositionOf(receiver);
  const CFVector3 va = VelocityOf(initiator), vb = VelocityOf(receiver);
  const CAngle facingB = FacingOf(receiver);
  const float dx = (pa.x - pb.x) + (va.x - vb.x) * t;
  const float dz = (pa.z - pb.z) + (va.z - vb.z) * t;
  out->bearing = DirectionOf(dx, dz) - facingB;
  out->facingDifference = FacingOf(initiator) - facingB;
  out->handednessPair = TWOPLAYER_HandednessPair(initiator, receiver);
  out->initiatorSpeed = SpeedOf(initiator);
  out->receiverSpeed = SpeedOf(receiver);

  const CFVector3 p{pb.x + vb.x * t, pb.y + vb.y * t, pb.z + vb.z * t};
  const int region = PCLD_BoardRegion(p, g_MatchTuning.twoPlayerBoardMargin * kFeet);
  if (region == 4) {
    out->boardDistance = kClearBoardDistance;
  } else {
    CFVector3 n{0, 0, 0};
    out->boardDistance = PCLD_BoardDistance(&n, p, region, 0.0f);
    out->boardFacing = facingB - DirectionOf(n.x, n.z);
    out->nearBoards = 1;
    if (PCLD_WallHeight(p, region) < kLowWallHeight) {
      const float z = std::fabs(p.z);
      out->boardKind = kBenchStretchFrom < z && z < kBenchStretchTo ? 4 : 1;
    } else if (region == 0 || region == 2 || region == 6 || region == 8) {
      out->boardKind = 2;
    } else {
      const bool deep = std::fabs(p.x) > g_RinkExtents.halfWidth - kCornerReach &&
                        std::fabs(p.z) > g_RinkExtents.halfLength - kCornerReach;
      out->boardKind = deep ? 2 : 1;
    }
    out->segmentFlag = AI_Random(3, __FILE__, __LINE__) != 0 && BOARDS_InOpenStretch(p, region) ? 1 : 0;
  }
  const float sizes = BodySize(initiator) - BodySize(receiver);
  out->sizeClass = sizes > kSizeClassMargin ? 1 : sizes < -kSizeClassMargin ? 2 : 0;
}

const CTwoPlayerAnim* TWOPLAYER_FindBest(const TwoPlayerAnimList* list, const CAIObject* initiator,
                                         const CAIObject* receiver) {
  ++g_Queries;
  if (!list || list->count <= 0) return nullptr;
  TwoPlayerSituation situation;
  TWOPLAYER_DescribeSituation(&situation, initiator, receiver);
  const CTwoPlayerAnim* best = nullptr;
  float bestScore = kNoScore;
  for (int i = 0; i < list->count; ++i) {
    const CTwoPlayerAnim* record = list->records[i];
    float score = 0.0f;
    if (record && record->Match(situation, initiator, receiver, &score) && score < bestScore) {
      best = record;
      bestScore = score;
    }
  }
  if (best) ++g_Hits;
  return best;
}

int TWOPLAYER_NearBoardSide(const CAIObject* object, float margin) {
  const CFVector3 p = PositionOf(object);
  const float w = g_RinkExtents.halfWidth, l = g_RinkExtents.halfLength;
  if (w + p.x < margin) return 2;
  if (w - p.x < margin) return 4;
  if (l + p.z < margin) return 3;
  if (l - p.z < margin) return 1;
  return 0;
}

bool TWOPLAYER_FrameInWindow(const TwoPlayerFrameRow* table, int32_t key, float from, float to) {
  for (; table && table->key != -1; ++table) {
    const float frame = static_cast<float>(table->frame);
    if (table->key == key && from <= frame && frame < to) return true;
  }
  return false;
}
