/*
 * Builds and owns the solver's moves and the sector tables that point at them. SOLVER_Init reads
 * four row sets and hands them to SOLVER_AddRows, which must build the moves before the table
 * rows, because those look moves up by animation. Each new move is measured once by posing a
 * scratch player, and the measured contact point then decides which predicted-sector lists the
 * move enters. Everything sits in one file-wide store until SOLVER_Clear, and the solver reads it
 * through the list getters, SOLVER_ReachSq and SOLVER_SpeedScale.
 */
#include "cmn/ai/solver/solver_data.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "anim/banks/player_banks.h"
#include "anim/parts/anim_part.h"
#include "anim/player/player_part.h"
#include "anim/requests/anim_request.h"
#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/actions/ai_data_files.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "platform/math/math_constants.h"
#include "platform/runtime/print.h"

namespace {

// The moves live as long as the lists: players' action records point at them.
struct SolverStore {
  // A deque keeps its elements in place when it grows at the end. A vector would move them and
  // break the links, the tables and the action records.
  std::deque<SolverAnimData> moves;
  SolverMoveList shots;
  SolverMoveList pickups;
  SolverTableList moving[SOLVER_SECTORS][SOLVER_SECTORS];
  SolverTableList standing[SOLVER_SECTORS][SOLVER_SECTORS];
  // Indexed by puck sector, predicted sector and aim sector, which is not the word order of the
  // file's rows.
  SolverTableList oneTimers[SOLVER_SECTORS][SOLVER_SECTORS][SOLVER_SECTORS];
};

SolverStore store;
SolverContactSource contactSource = SOLVER_PoseContact;

const SolverAnimData* findIn(const SolverMoveList& list, int32_t animation) {
  for (const SolverAnimData* move = list.first; move; move = move->next)
    if (move->animation == animation) return move;
  return nullptr;
}

// The move must already be at its final address in the store. The cast is legal because the stored
// moves are not const; the list merely shows them as const.
void append(SolverMoveList* list, SolverAnimData* move) {
  move->previous = list->last;
  move->next = nullptr;
  if (list->last) const_cast<SolverAnimData*>(list->last)->next = move;
  else list->first = move;
  list->last = move;
  ++list->count;
}

float lookAhead() { return g_MatchTuning.solverLookAhead; }

SolverAnimData shotMove(const int32_t* row) {
  SolverAnimData move{};
  move.moveClass = SOLVER_SHOT_MOVE;
  move.boneKind = SOLVER_BLADE_BONE;
  move.animation = row[0];
  // Moved back so that the contact measurement lands on the row's own frame: with a look-ahead of
  // 5, a row start of 10 is stored as 6, and 6 + 4 is 10 again. The look-ahead at load time is
  // fixed into the move.
  move.startFrame = static_cast<float>(row[1]) - (lookAhead() - 1.0f);
  move.releaseFrame = static_cast<float>(row[2]);
  move.power = static_cast<float>(row[3]) - 1.0f;
  move.releaseStyle = row[4];
  move.endFrame = static_cast<float>(row[5]);
  move.conditionKind = row[6];
  return move;
}

SolverAnimData pickupMove(const int32_t* row) {
  // Start frame and condition kind stay zero, so a pickup plays from its first frame and passes
  // the condition test in every solve.
  SolverAnimData move{};
  move.moveClass = SOLVER_PICKUP_MOVE;
  move.animation = row[0];
  move.boneKind = row[1];
  move.endFrame = static_cast<float>(row[2]);
  move.hold = row[3] != 0;
  return move;
}

void addMoves(const std::vector<int32_t>& rows, int width, SolverMoveList* list,
              SolverAnimData (*build)(const int32_t*)) {
  // A trailing partial row is ignored: 20 words at width 7 give the rows at 0 and 7, since 14 + 7
  // exceeds 20. When an animation id repeats, the first row wins.
  for (size_t first = 0; first + width <= rows.size(); first += width) {
    if (findIn(*list, rows[first])) continue;
    store.moves.push_back(build(rows.data() + first));
    SOLVER_MeasureContact(&store.moves.back());
    append(list, &store.moves.back());
  }
}

// largestReachSq must cover every move held, or SOLVER_SolveInList would turn down a list that
// still has a move in reach.
void enter(SolverTableList* list, const SolverAnimData* move, float reachSq) {
  for (const SolverAnimData* held : list->moves)
    if (held->animation == move->animation) return;
  if (list->moves.empty()) list->largestReachSq = 0.0f;
  list->moves.push_back(move);
  list->largestReachSq = std::fmax(list->largestReachSq, reachSq);
}

// The predicted sectors a move serves: all eight when its reach c exceeds its
// contact distance g, else those of the contact heading and the two tangents.
int predictedSectors(const SolverAnimData& move, bool sectors[SOLVER_SECTORS], float* reachSq) {
  // Measured at speed scale 1, as no player is known at load; SOLVER_SolveInList applies the scale
  // later.
  const float c = std::sqrt(SOLVER_ReachSq(move, nullptr));
  const CFVector3 offset{move.contactOffset[0], move.contactOffset[1], move.contactOffset[2]};
  const float g = offset.Length();
  *reachSq = (c + g) * (c + g);
  // A contact point at the player (g = 0) lies as near every way round.
  const bool everyWay = c > g || g == 0.0f;
  for (int n = 0; n < SOLVER_SECTORS; ++n) sectors[n] = everyWay;
  if (everyWay) return SOLVER_SECTORS;
  const CAngle theta = VEC3_AngleTo({0, 0, 0}, offset);
  // Seen from the player, a circle of radius c round a point at distance g spans asin(c / g) to
  // either side. With c 10 and g 20 that is 30 degrees each way. Here c is at most g, so the
  // arcsine is defined.
  const CAngle h(std::asin(c / g));
  // The three headings may share an octant, which then is simply set again.
  for (CAngle a : {theta + h, theta - h, theta}) sectors[AI_OppositeOctant(AI_DirectionOctant(a))] = true;
  return 3;
}

// Sectors in the files count from 1; the tables and inTable count from 0.
bool inSectors(int32_t value) { return value >= 1 && value <= SOLVER_SECTORS; }

void skipRow(const char* table, size_t row, int32_t animation, const char* why) {
  PRINT_print(PRINT_GENERAL, "SOLVER_AddRows - %s row %zu (animation %d) skipped: %s\n", table, row, animation, why);
}

void addPickupRows(const std::vector<int32_t>& rows) {
  for (size_t first = 0; first + SOLVER_TABLE_WORDS <= rows.size(); first += SOLVER_TABLE_WORDS) {
    const int32_t* row = rows.data() + first;
    const size_t number = first / SOLVER_TABLE_WORDS;
    if (!inSectors(row[0])) {
      skipRow("pickup", number, row[1], "puck sector outside 1-8");
      continue;
    }
    const SolverAnimData* move = findIn(store.pickups, row[1]);
    if (!move) {
      skipRow("pickup", number, row[1], "no such pickup move");
      continue;
    }
    bool sectors[SOLVER_SECTORS];
    float reachSq = 0.0f;
    predictedSectors(*move, sectors, &reachSq);
    // One row fills several lists: puck sector 3 with a non-zero flag enters moving[2] under each
    // predicted sector the move serves, up to eight.
    auto& table = row[2] ? store.moving : store.standing;
    for (int predicted = 0; predicted < SOLVER_SECTORS; ++predicted)
      if (sectors[predicted]) enter(&table[row[0] - 1][predicted], move, reachSq);
  }
}

void addOneTimerRows(const std::vector<int32_t>& rows) {
  for (size_t first = 0; first + SOLVER_TABLE_WORDS <= rows.size(); first += SOLVER_TABLE_WORDS) {
    const int32_t* row = rows.data() + first;
    const size_t number = first / SOLVER_TABLE_WORDS;
    if (!inSectors(row[0]) || !inSectors(row[1])) {
      skipRow("one-timer", number, row[2], "sector outside 1-8");
      continue;
    }
    const SolverAnimData* move = findIn(store.shots, row[2]);
    if (!move) {
      skipRow("one-timer", number, row[2], "no such shot move");
      continue;
    }
    bool sectors[SOLVER_SECTORS];
    float reachSq = 0.0f;
    predictedSectors(*move, sectors, &reachSq);
    // The row's second word is the aim, but it is the last index: a row of 2, 5 and an animation
    // goes to oneTimers[1][predicted][4].
    for (int predicted = 0; predicted < SOLVER_SECTORS; ++predicted)
      if (sectors[predicted]) enter(&store.oneTimers[row[0] - 1][predicted][row[1] - 1], move, reachSq);
  }
}

bool inTable(int sector) { return sector >= 0 && sector < SOLVER_SECTORS; }

// What playing a move into the scratch player's request overwrites: his
// queue, the request's play and blend fields, and his part's pose, flags and
// scale. Set aside before a measurement and put back after it, so that
// loading the moves (only at the first match of a process) leaves the player
// animating as he was, and a later match plays as the first.
class SetAsideAnimation {
 public:
  // The request must have a part, since the part's fields are read without a test;
  // SOLVER_PoseContact checks this first.
  explicit SetAsideAnimation(CAnimRequest* request)
      : request_(request),
        part_(request->part),
        blend_(dynamic_cast<CBlendAnimRequest*>(request)),
        head_(request->head),
        singleAnimation_(request->singleAnimation),
        animationList_(request->animationList),
        animationCount_(request->animationCount),
        userValue_(request->userValue),
        userValue2_(request->userValue2),
        flags_(request->flags),
        startFrame_(request->startFrame),
        rate_(request->rate),
        callback_(request->callback),
        figureScale_(request->figureScale),
        blendLength_(blend_ ? blend_->blendLength : 0.0f),
        checksum_(blend_ ? blend_->checksum : 0),
        pose_(part_->sqtPose, part_->sqtPose + (part_->sqtPose ? part_->sqtSize : 0)),
        sqtStamp_(part_->sqtStamp),
        partFlags_(part_->flags),
        scale_(part_->scale) {
    // Detaches the player's queue, so that the ClearQueue in PutBack releases the measurement's
    // items and not his.
    request->head = nullptr;
  }
  SetAsideAnimation(const SetAsideAnimation&) = delete;
  SetAsideAnimation& operator=(const SetAsideAnimation&) = delete;

  // The measurement's items go back to the pool, the player's queue and pose
  // come back; the part's matrices are made again from that pose when next read.
  void PutBack() const {
    // Has to come before head is restored, or the player's own queue would be cleared.
    request_->ClearQueue();
    request_->head = head_;
    request_->singleAnimation = singleAnimation_;
    request_->animationList = animationList_;
    request_->animationCount = animationCount_;
    request_->userValue = userValue_;
    request_->userValue2 = userValue2_;
    request_->flags = flags_;
    request_->startFrame = startFrame_;
    request_->rate = rate_;
    request_->callback = callback_;
    request_->figureScale = figureScale_;
    if (blend_) {
      blend_->blendLength = blendLength_;
      blend_->checksum = checksum_;
    }
    // With no pose buffer the saved pose is empty and nothing is copied.
    std::copy(pose_.begin(), pose_.end(), part_->sqtPose);
    part_->sqtStamp = sqtStamp_;
    part_->flags = partFlags_;
    part_->scale = scale_;
    part_->PoseChanged();
  }

 private:
  // Members are initialised in this order, whatever the constructor's list says. part_ and blend_
  // must stay ahead of the fields read through them, such as blendLength_ and pose_.
  CAnimRequest* request_;
  CAnimPart* part_;
  CBlendAnimRequest* blend_;
  CAnimQueueItem* head_;
  const void* singleAnimation_;
  const void* const* animationList_;
  int32_t animationCount_;
  int32_t userValue_;
  int32_t userValue2_;
  uint32_t flags_;
  float startFrame_;
  float rate_;
  CAnimQueueItem::Callback callback_;
  float figureScale_;
  float blendLength_;
  uint32_t checksum_;
  std::vector<float> pose_;
  float sqtStamp_;
  uint32_t partFlags_;
  float scale_;
};

}  // namespace

void SOLVER_AddRows(const std::vector<int32_t>& shots, const std::vector<int32_t>& pickups,
                    const std::vector<int32_t>& pickupTable, const std::vector<int32_t>& oneTimerTable) {
  addMoves(shots, SOLVER_SHOT_WORDS, &store.shots, shotMove);
  addMoves(pickups, SOLVER_PICKUP_WORDS, &store.pickups, pickupMove);
  addPickupRows(pickupTable);
  addOneTimerRows(oneTimerTable);
}

bool SOLVER_Init() {
  std::vector<int32_t> rows[4];
  const int ids[4] = {AIDATA_SHOOTS, AIDATA_PICKUPS, AIDATA_PUCKPICK, AIDATA_ONETIMES};
  const int widths[4] = {SOLVER_SHOT_WORDS, SOLVER_PICKUP_WORDS, SOLVER_TABLE_WORDS, SOLVER_TABLE_WORDS};
  bool all = true;
  // The load stands left of the &&, so a failed file does not keep the later ones from being read.
  // The rows are added even when the result is false.
  for (int n = 0; n < 4; ++n) all = AIDATA_LoadTable(ids[n], {widths[n], SOLVER_MAX_ROWS}, &rows[n]) && all;
  SOLVER_AddRows(rows[0], rows[1], rows[2], rows[3]);
  PRINT_print(PRINT_GENERAL, "SOLVER_Init - %d shot moves, %d pickup moves\n", store.shots.count, store.pickups.count);
  return all;
}

// Frees the moves, so a move or list pointer taken earlier must not be used afterwards. The
// contact source is kept.
void SOLVER_Clear() { store = SolverStore{}; }

const SolverMoveList& SOLVER_ShotMoves() { return store.shots; }
const SolverMoveList& SOLVER_PickupMoves() { return store.pickups; }

// Any class other than the shot class searches the pickups.
const SolverAnimData* SOLVER_FindMove(int32_t moveClass, int32_t animation) {
  return findIn(moveClass == SOLVER_SHOT_MOVE ? store.shots : store.pickups, animation);
}

// Sectors outside 0 to 7 give null; a valid pair with no moves gives an empty list.
// SOLVER_SolveInList handles both.
const SolverTableList* SOLVER_PickupList(bool moving, int puckSector, int predictedSector) {
  if (!inTable(puckSector) || !inTable(predictedSector)) return nullptr;
  return &(moving ? store.moving : store.standing)[puckSector][predictedSector];
}

const SolverTableList* SOLVER_OneTimerList(int puckSector, int predictedSector, int aimSector) {
  if (!inTable(puckSector) || !inTable(predictedSector) || !inTable(aimSector)) return nullptr;
  return &store.oneTimers[puckSector][predictedSector][aimSector];
}

void SOLVER_SetContactSource(SolverContactSource source) { contactSource = source ? source : SOLVER_PoseContact; }

bool SOLVER_PoseContact(int animation, float frame, int bone, int, CFVector3* offset) {
  tSkater* scratch = AI_GetSkater(0);
  CAnimRequest* request = scratch ? scratch->AnimationRequest() : nullptr;
  const void* const* list = ANIM_GetBoneOffset(animation);
  // All that SetAsideAnimation and Play rely on is tested before anything is changed, so this
  // failure leaves the player as he was.
  if (!request || !request->part || !list || !list[0]) return false;
  const SetAsideAnimation kept(request);
  // Measured with the figure's root at the origin, unturned; the trajectory
  // places it again where the player stands afterwards.
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  ANIM_PlaceFigureRoot(request->part, origin, kPi * 0.5f);
  request->Play(list, 1, animation, 0, 1.0f, frame, 0.0f, nullptr);
  request->Start();
  // The bone and the figure's origin in the pose just played: the bones are
  // swapped by the caller, so the points are read without a handedness.
  const int points[2] = {bone, kPointOrigin};
  // Four floats a point: the bone from 0, the origin from 4. A bone at (30, 5, 8) with the origin
  // at zero becomes the offset (8, 5, 30), as x and z change places.
  float at[8] = {};
  const bool posed = SKEL_GetBonePositions(at, points, 2, scratch->Handle(), 0) == 2;
  // Put back before posed is tested, so a failed measurement restores the player too. The
  // trajectory's update follows, as it needs the restored pose.
  kept.PutBack();
  if (auto* skeletal = dynamic_cast<CSkelTrajectory*>(AITRAJ_Get(scratch->Handle()))) skeletal->ForcePoseUpdate();
  if (!posed) return false;
  // The figure's frame (x forward, y up, z to its left) turned to the match's
  // at heading 0 (z forward, x to the left).
  *offset = {at[2] - at[6], at[1] - at[5], at[0] - at[4]};
  return true;
}

void SOLVER_MeasureContact(SolverAnimData* move) {
  // If the source fails, the offset stays zero, and predictedSectors then files the move under all
  // eight sectors.
  move->contactOffset[0] = move->contactOffset[1] = move->contactOffset[2] = 0.0f;
  const tPlayer* scratch = AI_GetSkater(0);
  const int handedness = scratch ? scratch->Handedness() : 0;
  int bone = move->boneKind;
  // A missing scratch player counts as handedness 0. The loop compares boneKind, not bone, so a 0
  // turned into 1 is not turned back by the next pair. The move keeps its own bone kind, which
  // SOLVER_ReachSq goes by.
  if (handedness == 0) {
    static constexpr int kSwapped[][2] = {{0, 1}, {1, 0}, {8, 10}, {10, 8}};
    for (const auto& pair : kSwapped)
      if (move->boneKind == pair[0]) bone = pair[1];
  }
  CFVector3 offset{0, 0, 0};
  const float frame = move->startFrame + (lookAhead() - 1.0f);
  if (!contactSource || !contactSource(move->animation, frame, bone, handedness, &offset)) return;
  move->contactOffset[0] = offset.x;
  move->contactOffset[1] = offset.y;
  move->contactOffset[2] = offset.z;
}

// A null player or a trajectory of another type gives 1, which leaves reaches and contact points
// at their measured size.
float SOLVER_SpeedScale(const CAIObject* player) {
  const auto* skeletal = player ? dynamic_cast<const CSkelTrajectory*>(AITRAJ_Get(player->Handle())) : nullptr;
  return skeletal ? skeletal->speedScale : 1.0f;
}

float SOLVER_ReachSq(const SolverAnimData& move, const CAIObject* player) {
  float reach = 0.0f;
  switch (move.boneKind) {
    case 0:
    case 1:
    case 5:
    case 6: reach = g_MatchTuning.handReachFactor; break;
    case SOLVER_BLADE_BONE: reach = g_MatchTuning.stickReachFactor; break;
    // Other bone kinds have no reach, so SOLVER_Solve keeps such a move only at a distance of
    // exactly zero.
    default: break;
  }
  // With a scale of 1, a reach of 20 and a reach scale of 1.2, r is 24 and the result 576, ready
  // to compare with squared distances.
  const float r = SOLVER_SpeedScale(player) * reach * g_MatchTuning.solverReachScale;
  return r * r;
}
