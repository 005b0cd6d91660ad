/*
 * Picks and runs the animation move that brings a player's stick or hand to the puck. A start call
 * fills a SolverQuery through SOLVER_Predict; SOLVER_FindPickup or SOLVER_FindShot turns its
 * sectors into one table list, which SOLVER_SolveInList checks coarsely and SOLVER_Solve scores
 * move by move. startMove then stores the winner as the player's actionRecord and installs
 * SOLVER_MoveStep, which carries him along until the record is dropped there or in
 * SOLVER_CurrentMove. The callbacks in shotQueries and the conditionCache are file-wide state, so
 * solves must run one after another.
 */
#include "cmn/ai/solver/solver.h"

#include <cmath>

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "platform/runtime/print.h"

namespace {

// The order of these values matters: a penalised score is still below kNoScore, so a penalised
// move can win while nothing is chosen, but it loses to a move scored by an ordinary squared
// distance.
constexpr float kNoScore = 1e9f;
constexpr float kNoEndFrame = 9999.9f;
constexpr float kOtherFrames = 99999.9f;
constexpr float kPenalised = 999999.875f;
constexpr float kUnreachedEndPenalty = 576.0f;  // 24 squared
constexpr float kLoosePuckNearSq = 256.0f;
constexpr float kHighPuck = 32.0f;
constexpr float kBlueLine = 1316.0f;
constexpr int kConditionKinds = 4;
constexpr int kNoUserAim = 8;
// Dumps from the own end, up to 240 short of centre, go off the boards.
constexpr float kGoalLine = 4176.0f;
constexpr float kBoardDumpLine = 240.0f;

SolverShotQueries shotQueries;
// Per solve: 0 not yet computed.
int conditionCache[kConditionKinds] = {};

float lookAhead() { return g_MatchTuning.solverLookAhead; }

// Without a callback passingTeam stays untouched, so callers set it to -1 first.
bool passInFlight(int* passingTeam) { return shotQueries.passInFlight && shotQueries.passInFlight(passingTeam); }

// The puck's attack-frame along coordinate of an object: growing toward the net its team attacks.
float alongCoordinate(const CAIObject& player) {
  // A player at z -1500 who attacks a net at negative z gets 1500; without a net the raw z stands.
  // The cast is unchecked, so the object must be a tThinkingBiped.
  const tNet* net = static_cast<const tThinkingBiped&>(player).GetAttackedNet();
  const float z = player.Position().z;
  return net && net->Position().z < 0.0f ? -z : z;
}

// Height is left out: the coarse list test uses this, and a puck in the air is judged by the full
// distance in SOLVER_Solve.
float groundDistanceSq(const CFVector3& a, const CFVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

float distanceSq(const CFVector3& a, const CFVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// A high puck the predicted target barely leaves: no move can take it.
bool highPuckAtTarget(const CFVector3& target) {
  const tPuck* puck = AI_GetPuck();
  return puck && distanceSq(target, puck->Position()) < kLoosePuckNearSq && puck->Height() > kHighPuck;
}

// Must not return 0, which the cache reads as not yet computed. Kinds 1 and 2 are opposites:
// without a puck or a net, near is false, so kind 1 answers 2 and kind 2 answers 1.
int computeCondition(int kind, const CAIObject* player) {
  switch (kind) {
    case 1:
    case 2: {
      const tPuck* puck = AI_GetPuck();
      const tNet* net = player ? static_cast<const tThinkingBiped*>(player)->GetAttackedNet() : nullptr;
      const bool near =
          puck && net && distanceSq(puck->Position(), net->Position()) < g_MatchTuning.solverConditionDistanceSq;
      return (near == (kind == 1)) ? 1 : 2;
    }
    case 3: return shotQueries.shotInFlight && shotQueries.shotInFlight() ? 1 : 2;
    default: return 1;
  }
}

void startMove(tPlayer* player, const SolverAnimData& move, float blend, LocoEndCallback end) {
  player->actionRecord = &move;
  // Only at the easiest difficulty does a user take over the mover.
  if (g_MatchTuning.solverUserSwitch == 1 && SLIDERS_Level() == 0 && shotQueries.handOverToMover)
    shotQueries.handOverToMover(player);
  // A pickup passes a null end callback, so its record is cleared by SOLVER_MoveStep or
  // SOLVER_CurrentMove.
  AI_SetLocomotionState(player, move.animation, 1, 1.0f, move.startFrame, blend, end, SOLVER_MoveStep);
  player->moveBlend = blend;
  PRINT_print(PRINT_GENERAL, "SOLVER - player %d starts %s move %d\n", player->Handle(),
              move.moveClass == SOLVER_SHOT_MOVE ? "shot" : "pickup", move.animation);
}

// Ends a solver move: no action record, the player back to his skating.
void resetMove(tPlayer* player) {
  // SOLVER_StartPickup refuses a player who has a record, so clearing it is what lets him pick up
  // again.
  player->actionRecord = nullptr;
  CLocomotion::ReleaseState(LOCO_GetAnimNode(player->Handle()));
}

}  // namespace

void SOLVER_SetShotQueries(const SolverShotQueries& queries) { shotQueries = queries; }

void SOLVER_Predict(SolverQuery* query, tPlayer* player) {
  const float t = lookAhead();
  query->player = player;
  query->playerPosition = player->PredictPosition(t);
  const tPuck* puck = AI_GetPuck();
  const CFVector3 puckAt = puck ? puck->Position() : CFVector3{0, 0, 0};
  const CAIObject* carrier = puck && puck->puck.owner >= 0 ? AI_GetObject(puck->puck.owner) : nullptr;
  // A carried puck is assumed to keep its offset from the carrier: if he is predicted to move 12
  // along z, the target is the puck's present position plus 12 along z.
  if (carrier) {
    const CFVector3 ahead = carrier->PredictPosition(t), now = carrier->Position();
    query->target = {ahead.x - now.x + puckAt.x, ahead.y - now.y + puckAt.y, ahead.z - now.z + puckAt.z};
  } else if (const CPuckPredictor* predictor = PUCKPRED_Get()) {
    // Drops the fraction: 3.9 less 0.499999 rounds to 3, and a whole 3.0 becomes 2.500001, which
    // also rounds to 3. Subtracting a full 0.5 would leave 2.5, which rounds to the even number 2.
    const float steps = t >= 0.0f ? std::nearbyint(t - 0.499999f) : std::nearbyint(t + 0.499999f);
    query->target = predictor->GetPosition(static_cast<int32_t>(steps), true);
  } else {
    query->target = puckAt;
  }
  query->puckSector = AI_OctantToPoint(player, player->Position(), puckAt);
  query->predictedSector = AI_OctantToPoint(player, query->playerPosition, query->target);
}

// The cache is keyed by kind alone, not by player, and is cleared by SOLVER_Solve. A call from
// elsewhere can therefore get the answer of the latest solve.
int SOLVER_ConditionValue(const SolverAnimData& move, const CAIObject* player) {
  const int kind = move.conditionKind;
  if (kind <= 0 || kind >= kConditionKinds) return 1;
  if (conditionCache[kind] == 0) conditionCache[kind] = computeCondition(kind, player);
  return conditionCache[kind];
}

const SolverAnimData* SOLVER_Solve(const SolverTableList& list, const SolverQuery& query, int style) {
  for (int& value : conditionCache) value = 0;
  const tPlayer* player = query.player;
  const float heading = player ? player->Heading().Value() : 0.0f;
  const float s = SOLVER_SpeedScale(player);
  const bool mirrored = !player || player->Handedness() != 1;
  const float wx = query.target.x - query.playerPosition.x, wz = query.target.z - query.playerPosition.z;
  const float sine = std::sin(heading), cosine = std::cos(heading);
  // The offset to the puck is turned into the player's frame, where the contact points were
  // measured, with z forward. At a heading of a quarter turn, a puck 10 away along world x becomes
  // (0, y, 10), straight ahead.
  const CFVector3 d{wx * cosine - wz * sine, query.target.y - query.playerPosition.y, wx * sine + wz * cosine};
  float best = kNoScore, bestSpan = kNoScore, bestEnd = kNoEndFrame;
  const SolverAnimData* chosen = nullptr;
  for (const SolverAnimData* move : list.moves) {
    const bool shot = move->moveClass == SOLVER_SHOT_MOVE;
    if (shot && style != 0 && move->releaseStyle != style) continue;
    if (SOLVER_ConditionValue(*move, player) != 1) continue;
    // Contact points are stored for one side, so x changes sign unless the handedness is 1. The
    // speed scale stretches the point just as SOLVER_ReachSq stretches the reach.
    const CFVector3 p{move->contactOffset[0] * s * (mirrored ? -1.0f : 1.0f), move->contactOffset[1] * s,
                      move->contactOffset[2] * s};
    float v = distanceSq(d, p);
    if (v > SOLVER_ReachSq(*move, player)) continue;
    float span = kOtherFrames;
    // A shot that takes longer to its release than the one chosen so far is out, however near it
    // comes. With a span of 10 chosen, a span of 14 is penalised, while a span of 8 must still win
    // on distance.
    if (shot) {
      span = move->releaseFrame - move->startFrame;
      if (span > bestSpan) v = kPenalised;
    }
    float end = kOtherFrames;
    // Pickups are compared by end frame in the same way. One without a positive end frame has 576
    // added instead, so a squared distance of 100 counts as 676.
    if (move->moveClass == SOLVER_PICKUP_MOVE) {
      end = move->endFrame;
      if (end <= 0.0f) v += kUnreachedEndPenalty;
      else if (end > bestEnd) v = kPenalised;
    }
    if (v < best) {
      chosen = move;
      best = v;
      bestEnd = end;
      bestSpan = span;
    }
  }
  return chosen;
}

// Skips the whole list when even its farthest-reaching move falls short. With a largest reach
// squared of 2500 and scale 1, a puck 51 away along the ice gives 2601 and no move is scored. A
// null list, from sectors outside the tables, is accepted.
const SolverAnimData* SOLVER_SolveInList(const SolverTableList* list, const SolverQuery& query, int style) {
  if (!list || list->moves.empty()) return nullptr;
  if (groundDistanceSq(query.playerPosition, query.target) > SOLVER_SpeedScale(query.player) * list->largestReachSq)
    return nullptr;
  return SOLVER_Solve(*list, query, style);
}

const SolverAnimData* SOLVER_FindPickup(const SolverQuery& query) {
  if (!query.player || highPuckAtTarget(query.target)) return nullptr;
  const float speed = query.player->Speed();
  // Below this speed the standing table is used and the pass rules further down are not consulted.
  if (speed * speed < g_MatchTuning.solverMovingSpeedSq)
    return SOLVER_SolveInList(SOLVER_PickupList(false, query.puckSector, query.predictedSector), query, 0);
  int passingTeam = -1;
  const tPuck* puck = AI_GetPuck();
  // A fast pass may be left alone. An opponent's pass is not tried for in predicted sector 4 or 5.
  // A team-mate's is left when both sectors are the same one from 3 to 5 and the player is short
  // of the blue line: at 1000 along he lets it go, at 1400 he tries.
  if (passInFlight(&passingTeam) && puck && puck->Speed() > g_MatchTuning.freePickupSpeed * 0.5f) {
    const int sector = query.predictedSector;
    const bool ownTeam = passingTeam == query.player->fields.teamIndex;
    if (!ownTeam && (sector == 4 || sector == 5)) return nullptr;
    if (ownTeam && alongCoordinate(*query.player) < kBlueLine && query.puckSector == sector && sector >= 3 &&
        sector <= 5)
      return nullptr;
  }
  return SOLVER_SolveInList(SOLVER_PickupList(true, query.puckSector, query.predictedSector), query, 0);
}

const SolverAnimData* SOLVER_FindShot(const SolverQuery& query, int style) {
  tPlayer* player = query.player;
  if (!player) return nullptr;
  const int kind = shotQueries.kindByZone ? shotQueries.kindByZone(player) : 1;
  // Written before any move is found, so the player's shot kind changes even when this returns
  // null.
  player->stickValues[tPlayer::kShotKindWord] = kind;
  int aim = 0;
  if (kind == 1) {
    const tNet* net = player->GetAttackedNet();
    const tPuck* puck = AI_GetPuck();
    const CFVector3 from = player->HasPuck() && puck ? puck->Position() : player->Position();
    aim = net ? AI_OctantToPoint(player, from, net->Position()) : 0;
  } else {
    int userAim = kNoUserAim;
    const bool user = shotQueries.userDumpAim && shotQueries.userDumpAim(player, &userAim);
    int direction = userAim;
    // The aim sector picks the table list, while direction is what gets stored for the release. A
    // user's own aim is stored as given; in the other cases the direction is worked out from the
    // sector.
    if (user && userAim != kNoUserAim) {
      aim = AI_AngleOctantMirrored(player, CAngle::FromUnits(userAim));
    } else {
      if (user) {
        aim = shotQueries.dumpCornerOctant ? shotQueries.dumpCornerOctant(player) : 0;
      } else {
        // A computer player at -1000 along gets the board octant; at -100 or -4300 he is outside
        // the range and gets the corner.
        const float along = alongCoordinate(*player);
        auto octant = along >= -kGoalLine && along <= -kBoardDumpLine ? shotQueries.dumpBoardOctant
                                                                      : shotQueries.dumpCornerOctant;
        aim = octant ? octant(player) : 0;
      }
      // Handedness 1 takes the opposite octant for the stored direction, but aim itself stays as
      // it is for the table lookup.
      const int sector = player->Handedness() == 1 ? AI_OppositeOctant(aim) : aim;
      direction = AI_AngleOctant(player, CAngle::FromUnits(sector));
    }
    if (shotQueries.storeDirection) shotQueries.storeDirection(player, direction);
  }
  return SOLVER_SolveInList(SOLVER_OneTimerList(query.puckSector, query.predictedSector, aim), query, style);
}

int SOLVER_StartPickup(CAIObject* object) {
  auto* player = dynamic_cast<tPlayer*>(object);
  if (!player || player->actionRecord) return 0;
  SolverQuery query;
  SOLVER_Predict(&query, player);
  const SolverAnimData* move = SOLVER_FindPickup(query);
  if (!move) return 0;
  float blend = lookAhead() - 1.0f;
  int passingTeam = -1;
  const tPuck* puck = AI_GetPuck();
  // An opponent's fast pass gets a longer blend than the usual look-ahead less one.
  if (passInFlight(&passingTeam) && puck && puck->Speed() > g_MatchTuning.freePickupSpeed * 0.5f &&
      passingTeam != player->fields.teamIndex)
    blend += g_MatchTuning.solverInterceptionBlend;
  startMove(player, *move, blend, nullptr);
  return 1;
}

int SOLVER_Start(CAIObject* object, int mode, int style) {
  auto* player = dynamic_cast<tPlayer*>(object);
  if (!player) return 0;
  // Tested before mode, so a call with another mode still reports a running shot. A pickup record
  // does not stop a shot: startMove overwrites it.
  if (player->actionRecord && player->actionRecord->moveClass == SOLVER_SHOT_MOVE) return 1;
  if (mode != 1) return 0;
  SolverQuery query;
  SOLVER_Predict(&query, player);
  // SOLVER_FindShot has no test for a high puck, unlike SOLVER_FindPickup, so it is made here.
  if (highPuckAtTarget(query.target)) return 0;
  const SolverAnimData* move = SOLVER_FindShot(query, style);
  if (!move) return 0;
  startMove(player, *move, lookAhead() - 1.0f, CLocomotion::OnAnimationFinished);
  return 1;
}

const SolverAnimData* SOLVER_CurrentMove(CAIObject* object) {
  auto* player = dynamic_cast<tPlayer*>(object);
  if (!player || !player->actionRecord) return nullptr;
  const LocoAnimNode* node = LOCO_GetAnimNode(player->Handle());
  // Another animation has taken over, so just the record goes; releasing the state as well would
  // disturb whatever replaced the move.
  if (!node || node->animation != player->actionRecord->animation) {
    player->actionRecord = nullptr;
  } else if (node->flags & LOCO_NODE_FINISHED) {
    resetMove(player);
  }
  return player->actionRecord;
}

void SOLVER_MoveStep(CAIObject* object) {
  auto* player = dynamic_cast<tPlayer*>(object);
  if (!player) return;
  const SolverAnimData* move = player->actionRecord;
  const LocoAnimNode* node = LOCO_GetAnimNode(player->Handle());
  // A shot move or a holding pickup keeps the animation part held to its end.
  const bool held = move && (move->moveClass == SOLVER_SHOT_MOVE || move->hold);
  // A pickup meets the puck at its end frame: it ends once the contact window
  // is past, so that the frame's pickup can still take the puck.
  const float last = move && move->moveClass == SOLVER_PICKUP_MOVE ? SOLVER_CONTACT_WINDOW : 0.0f;
  // With an end frame of 12, a pickup that does not hold ends once the time passes 12.5. A
  // negative end frame is never reached here, and such a move waits for SOLVER_CurrentMove to see
  // its animation finish.
  if (move && node && !held && move->endFrame >= 0.0f && node->currentTime > move->endFrame + last) resetMove(player);
  CAITrajectory* trajectory = AITRAJ_Get(player->Handle());
  auto* skeletal = dynamic_cast<CSkelTrajectory*>(trajectory);
  // Root motion and heading are taken before Integrate, so the step works from them. This also
  // runs in the update that has just ended the move.
  if (skeletal) {
    skeletal->LatchRootMotion();
    skeletal->ApplyRootHeading();
  }
  if (trajectory) trajectory->Integrate();
}
