#pragma once
// The 47 objects of the match world, one per handle: 0-17 and 20-37 skaters,
// 18, 19, 38, 39 goalies, 40 referee, 41 crowd figure, 42 and 43 coaches, 44
// and 45 nets, 46 puck. Class tree: CAIObject -> tPuck, tNet, tThinkingBiped
// -> tCoach, tCrowdGuy, tCanSkate -> tReferee, tPlayer -> tSkater, tGoalie.
// Each class keeps the fields it streams to the desync checker in one plain
// record, registered as one state block per object and class level.

#include <cstdint>

#include "anim/trajectory/trajectory.h"
#include "cmn/ai/prediction/ai_prediction.h"
#include "cmn/ai/state/state_stream.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

struct Skater;
struct PlayerRenderEntry;
struct SolverAnimData;
class CAnimRequest;
class CAnimQueueItem;
struct LocoAnimNode;

constexpr int AI_HANDLE_NONE = -1;
constexpr int AI_FIRST_GOALIE = 18;
constexpr int AI_REFEREE = 40;
constexpr int AI_CROWD_GUY = 41;
constexpr int AI_COACH_0 = 42;
constexpr int AI_COACH_1 = 43;
constexpr int AI_NET_0 = 44;  // at the -z end
constexpr int AI_NET_1 = 45;  // at the +z end
constexpr int AI_PUCK = 46;

enum AIObjectKind : int32_t {
  AI_KIND_NONE = -1,
  AI_KIND_SKATER = 0,
  AI_KIND_GOALIE = 1,
  AI_KIND_COACH = 2,
  AI_KIND_PUCK = 3,
  AI_KIND_NET = 4,
  AI_KIND_REFEREE = 5,
  AI_KIND_CROWD_GUY = 6,
};

constexpr uint32_t AI_NO_SKATER_WORD = 0xFFFFFFFFu;
constexpr float AI_BIPED_RADIUS = 72.0f;
constexpr float AI_PUCK_RADIUS = 12.0f;

class tPuck;
class tNet;
class CCollisionGroup;

// The fields every object streams.
struct AIObjectFields {
  // The object's Skater record as the desync checker's skater-handle word:
  // its handle, AI_NO_SKATER_WORD for none.
  uint32_t skaterWord;
  float radius;
  int32_t frameCountdown;  // the puck's post-release pickup delay
  uint8_t handle;
  uint8_t teamIndex;
  uint8_t scriptControlled;
  uint8_t active;
  uint8_t offIce;
  uint8_t offIceCollisions;  // set and cleared with offIce
  uint8_t reserved[2];
  int32_t kind;
};

class CAIObject {
 public:
  explicit CAIObject(int handle);
  virtual ~CAIObject();
  CAIObject(const CAIObject&) = delete;
  CAIObject& operator=(const CAIObject&) = delete;

  // The class name the desync text and the world listing show.
  virtual const char* ClassName() const { return "CAIObject"; }
  // Opening tags for the class and each base, then the blocks from the base out.
  bool DumpState(CDesyncChecker* stream);
  // After a snapshot restore: every reference and derived value from the
  // handle and the restored records.
  virtual void Resync();
  // The period-0 match start, after Clear.
  virtual void Bind();
  virtual void Clear();

  int Handle() const { return fields.handle; }
  int Kind() const { return fields.kind; }
  Skater* SkaterRecord() const;
  CTrajectory& Trajectory() { return trajectory_; }
  const CTrajectory& Trajectory() const { return trajectory_; }
  CFVector3 Position() const;
  void SetPosition(const CFVector3& at);
  float Height() const { return trajectory_.keys[0].y; }
  float Speed() const;
  CAngle Heading() const { return trajectory_.angles[0]; }
  // The heading from the object's position to a point (x and z).
  CAngle HeadingTo(const CFVector3& point) const;
  // The position t steps ahead at the present velocity, y raised to 0 when negative.
  CFVector3 PredictPosition(float t) const;
  // cos(h - my heading) * my speed - cos(h - other's heading) * other's
  // speed, h the heading from me to the other: positive when the gap closes.
  float ClosingSpeed(const CAIObject& other) const;

  // The handle's action-state record (none before Bind or after Clear).
  ActionState* Action() const { return action_; }
  void ClearActionState();
  // Either side of an interaction, or an interaction's action pending.
  bool IsPlayerStateBusy() const;
  void SetPartner(const CAIObject& other);
  void ClearPartner();
  // The handle's scene figure (bipeds, once bound); none otherwise.
  PlayerRenderEntry* Figure() const { return figure_; }

  // The puck goes loose (mode 0 also clears the shot record; mode 1 sets the
  // control state to 6 after 3 -> 4, else 0).
  void ReleasePuck(tPuck* puck, int mode);
  // The object takes the puck: the zone-entry report is cleared and, unless
  // it is the referee, its Skater record becomes the carrier.
  void OnTakePuck(tPuck* puck);
  // The player's action record is free to be played (there is one and it is
  // not busy) and, when he holds the puck, he received it at most 5 frames ago.
  bool CheckPuckRecord() const;
  // 0-4: how many of the tests (bit 0; bit 7; bit 1; bit 2 or 6) hold on the
  // position-record flags of the goalie in the opposing team's first on-ice
  // slot; 0 when that slot holds no goalie.
  float CountOpposingGoalieFlags() const;
  // A running animation is marked finished and handed to its end handling.
  void FinishAnimation();
  // Animation 222, restarted by OnIdleLoopEnd each time it finishes.
  void PlayIdleLoop();
  static void OnIdleLoopEnd(LocoAnimNode* node);
  // The stick blade's and a hand's body point for the player's handedness
  // (hand 22 the first, any other the second); (0, 0, 0) without a pose.
  CFVector3 GetStickPoint() const;
  CFVector3 GetHandPoint(int which) const;
  // Its Skater record is the carrier's.
  bool HasPuck() const;
  // Somebody carries the puck and he belongs to the object's team.
  bool IsTeamInPossession() const;

  AIObjectFields fields{};
  // Where the object heads, refreshed each AI frame; streamed after the
  // object's own block.
  CAIPrediction prediction;

 protected:
  // Each level's tag and block, base first; depth is the level count.
  struct Level {
    const char* name;
    void* record;
    CStateBlock* block;
  };
  virtual int Levels(Level* out) const;
  // Values refreshed just before the blocks are written.
  virtual void BeforeDump() {}
  // Records the object owns, written inside its own class's tag after its block.
  virtual bool DumpOwned(CDesyncChecker*) { return true; }
  void SetRadiusAndSkater(float radius, bool withSkater);
  // The action-state reference of the handle (Bind, Resync).
  void LinkActionState();

  CStateBlock block_;
  mutable CTrajectory trajectory_;
  ActionState* action_ = nullptr;
  PlayerRenderEntry* figure_ = nullptr;
};

struct PuckFields {
  CFVector3 vectors[8];
  int32_t state;        // cleared when a player takes the puck
  int32_t held;         // 1 while carried or placed
  int32_t owner;        // handle, -1 loose
  int32_t zoneEntryReported;
  int32_t lodgedFrames;
  uint16_t controlState;
  uint8_t overTheBoards;
  uint8_t reserved;
};

class tPuck : public CAIObject {
 public:
  static constexpr int kLodgedFrames = 90;
  static constexpr float kLodgedHeight = 288.0f;

  explicit tPuck(int handle);
  ~tPuck() override;
  const char* ClassName() const override { return "tPuck"; }
  void Resync() override;
  void Bind() override;
  void Clear() override;

  // The owner handle; a negative handle is no owner.
  void SetOwner(int handle);
  // Once per AI frame: true once a loose, live puck has stayed between the
  // stick height - 4 and 288 for more than 90 frames.
  bool IsLodged();

  PuckFields puck{};

 protected:
  int Levels(Level* out) const override;

 private:
  CStateBlock puckBlock_;
};

class tNet : public CAIObject {
 public:
  static constexpr int kOutlinePoints = 16;
  static constexpr int kMouthEdge = 15;

  explicit tNet(int handle);
  ~tNet() override;
  const char* ClassName() const override { return "tNet"; }
  void Resync() override;
  void Bind() override;
  // The net's collision group (posts and crossbar, the mesh inside, the
  // shell) placed at its goal line, replacing the one it had; none before
  // the collision models are loaded.
  void CreateCollisionGroup();
  CCollisionGroup* CollisionGroup() const { return collisionGroup_; }

  // First outline edge (0-15; edge 15 not when open is 1) the ground segment
  // crosses, -1 none.
  int CrossesOutline(const CFVector3& from, const CFVector3& to, int open) const;
  // The segment runs into the goal mouth against its normal.
  bool CrossesMouth(const CFVector3& from, const CFVector3& to) const;

  const CFVector3& OutlinePoint(int i) const { return outline_[i]; }
  // The six sides of the frame's footprint, each a corner and the outward
  // normal of the edge to the next; side 5 closes the goal mouth.
  static constexpr int kFrameSides = 6;
  const CFVector3& FrameCorner(int i) const { return frame_[i]; }
  const CFVector3& FrameNormal(int i) const { return frameNormal_[i]; }
  const CFVector3& Centroid() const { return centroid_; }
  // Centre x, 96, centre z, 0, half width x, 96, half width z, 0.
  const float* Box() const { return box_; }

 protected:
  int Levels(Level* out) const override;

 private:
  void Place();
  void BuildGeometry();

  CFVector3 outline_[kOutlinePoints]{};
  CFVector3 frame_[kFrameSides]{};
  CFVector3 frameNormal_[kFrameSides]{};
  CFVector3 centroid_{};
  float box_[8]{};
  float mouthZ_ = 0;
  float mouthNormalZ_ = 0;
  CCollisionGroup* collisionGroup_ = nullptr;
};

struct BipedFields {
  uint8_t side;  // 0 attacks net 44, 1 net 45
};

class tThinkingBiped : public CAIObject {
 public:
  const char* ClassName() const override { return "tThinkingBiped"; }
  void Resync() override;
  void Bind() override;
  void Clear() override;
  // Stores the side and points the team's coach at the nets it attacks and defends.
  void SetSide(int side);
  int Side() const { return biped.side; }
  // The nets the object's team attacks and defends (the referee and the
  // crowd figure answer the first net, handle 44).
  virtual tNet* GetAttackedNet() const;
  virtual tNet* GetDefendedNet() const;
  // The handle's request of the live-play animation manager; none without one.
  CAnimRequest* AnimationRequest() const { return request_; }
  // The request's current node (its newest item); none when idle.
  CAnimQueueItem* CurrentNode() const;

  BipedFields biped{};

 protected:
  explicit tThinkingBiped(int handle);
  ~tThinkingBiped() override;
  int Levels(Level* out) const override;
  // The scene figure and animation request of the handle: the request's
  // clocks are the game timer's, its queue emptied.
  void LinkFigureAndAnimation();

 private:
  CStateBlock bipedBlock_;
  CAnimRequest* request_ = nullptr;
};

struct CoachFields {
  int32_t attackedNet;  // handles of the team's two nets
  int32_t defendedNet;
};

class tCoach : public tThinkingBiped {
 public:
  static constexpr float kHeight = 65.237f;

  explicit tCoach(int handle);
  ~tCoach() override;
  const char* ClassName() const override { return "tCoach"; }
  void Resync() override;
  tNet* GetAttackedNet() const override;
  tNet* GetDefendedNet() const override;

  // The coach stands at the point facing the ice from his bench, at rest,
  // playing his idle loop.
  void PlaceAndIdle(const CFVector3& point);

  CoachFields coach{-1, -1};

 protected:
  int Levels(Level* out) const override;

 private:
  CStateBlock coachBlock_;
};

class tCrowdGuy : public tThinkingBiped {
 public:
  explicit tCrowdGuy(int handle);
  const char* ClassName() const override { return "tCrowdGuy"; }
  void Resync() override;

 protected:
  int Levels(Level* out) const override;
};

struct CanSkateFields {
  float spacingFactor;
  int32_t teamAssignment;
  uint8_t collisionExempt;
  int8_t controller;  // user index, -1 the computer
  uint8_t choreography;
  uint8_t holdFlags;
  uint8_t choreographyPhase;  // 2: not available
  uint8_t reserved[3];
  int32_t animationId;
};

// One corner of a reach zone with the normal of the edge to the next corner.
struct ReachCorner {
  CFVector3 point;
  CFVector3 normal;
};

// What the skating-mode choice reads of the object's tactician and team and
// what it may ask of the tactician.
struct SkatingModeView {
  CFVector3 target{};                     // where the tactician goes
  const CAIObject* targetObject = nullptr;  // what it faces or follows, none
  bool arrived = false;                   // the tactician has arrived
  bool locomotionQueryIsOne = false;      // the current locomotion state answers 1
  bool puckChaser = false;                // the object is its team's puck chaser
  // Set by the choice: the tactician is to stop where the object stands
  // (target its position, arrival kind and speed mode 1).
  bool holdHere = false;
};

enum SkatingMode { SKATE_FORWARD = 0, SKATE_KEEP = 1, SKATE_BACKWARD = 2 };

class tCanSkate : public tThinkingBiped {
 public:
  static constexpr float kBodyLength = 96.0f;
  static constexpr float kBodyHeight = 36.0f;
  static constexpr float kBodyWidth = 44.0f;

  const char* ClassName() const override { return "tCanSkate"; }
  void Resync() override;
  void Bind() override;
  void Clear() override;
  // The triangle in which the stick reaches: the corners behind the body,
  // the stick heel's reach point, and each edge's normal.
  virtual void UpdateReachZone();
  virtual int GetSkatingMode(SkatingModeView& view) const = 0;
  // Once a frame for an on-ice player: his line-change upkeep. Nothing for the referee.
  virtual void UpdateFrame() {}

  CanSkateFields canSkate{};
  int32_t scratch[7] = {0, 0, 0, 0, 0, 0, -1};
  float bodyRotation[4] = {0, 0, 0, 1};
  float bodyExtents[4] = {0, 0, 0, 0};
  float bodyMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ReachCorner reachZone[3]{};

 protected:
  explicit tCanSkate(int handle);
  ~tCanSkate() override;
  int Levels(Level* out) const override;
  void ResetSkatingFields();
  // The animation id from the request's current node.
  void BeforeDump() override;
  // Extents from the figure's body size, rotation (0, 0, 0, 1), identity matrix.
  void ResetBody();
  // The edge normals (-ez, 0, ex) of the normalised edges, each kept with its start.
  void SetReachEdges();

 private:
  CStateBlock canSkateBlock_;
};

struct RefereeFields {
  uint8_t flag;
};

class tReferee : public tCanSkate {
 public:
  explicit tReferee(int handle);
  ~tReferee() override;
  const char* ClassName() const override { return "tReferee"; }
  void Resync() override;
  void Bind() override;
  void Clear() override;
  // 1 once arrived; else 0 skating toward a target in the puck's direction,
  // 2 backward away from it, 1 keep the present mode within 10 degrees of a right angle.
  int GetSkatingMode(SkatingModeView& view) const override;
  // Its reach triangle about its heading: 48 behind each side, 48 ahead.
  void UpdateReachZone() override;
  static constexpr float kMass = 45.0f;

  RefereeFields referee{};

 protected:
  int Levels(Level* out) const override;

 private:
  CStateBlock refereeBlock_;
};

struct PlayerFields {
  uint8_t fighting;
  uint8_t puckTouched;  // the loose puck struck him this frame
  uint8_t puckPlayed;   // a goalie: the loose puck deflected off him
  uint8_t deflect;      // a contact may become a controlled deflection
};

class tPlayer : public tCanSkate {
 public:
  static constexpr float kBusyMass = 15000.0f;
  static constexpr float kReachUnit = 48.0f;

  const char* ClassName() const override { return "tPlayer"; }
  void Resync() override;
  void Bind() override;
  void Clear() override;
  tNet* GetAttackedNet() const override;
  tNet* GetDefendedNet() const override;
  virtual float GetMass() const = 0;
  void UpdateFrame() override;
  // Free to play the puck and within reach of it.
  bool CanPlayPuck(const CFVector3& puck) const;
  // The roster's handedness bit (1 the mirrored side).
  int Handedness() const;
  virtual bool HasStandardHandedness() const = 0;
  // Top base ratings (a goalie has none): rating 4, 5 or 11 above 89, rating
  // 0 above 91; and which of ratings 4 (1) and 5 (2) is the higher from 90
  // up, 0 when neither reaches 90.
  virtual bool HasTopRating4() const { return false; }
  virtual bool HasTopRating5() const { return false; }
  virtual bool HasTopRating11() const { return false; }
  virtual bool HasTopRating0() const { return false; }
  virtual int GetTopRatingOf4And5() const { return 0; }

  PlayerFields player{};
  // The stick checks' and shot machines' values; the first is the stick
  // stance (0-3) that picks a sweep's hold.
  static constexpr int kStickStance = 0;
  // The player state word: the shot machines' release kind and flag bits.
  static constexpr int kShotKindWord = 3;
  int32_t stickValues[4] = {1, 3, 0, 0};
  // The animation-solver move the player executes, none when idle.
  const SolverAnimData* actionRecord = nullptr;
  // The blend the solver's move started with.
  float moveBlend = 0.0f;

 protected:
  explicit tPlayer(int handle);
  ~tPlayer() override;
  int Levels(Level* out) const override;
  virtual float Reach() const = 0;

 private:
  CStateBlock playerBlock_;
};

struct SkaterFields {
  int32_t helmetSlot;  // loose helmet index, -1 while it is on
};

class tSkater : public tPlayer {
 public:
  explicit tSkater(int handle);
  ~tSkater() override;
  const char* ClassName() const override { return "tSkater"; }
  // 15000 while busy; else the roster weight in pounds times 0.45454544,
  // half as much again while delivering a body check.
  float GetMass() const override;
  bool HasStandardHandedness() const override { return Handedness() == 0; }
  bool HasTopRating4() const override;
  bool HasTopRating5() const override;
  bool HasTopRating11() const override;
  bool HasTopRating0() const override;
  int GetTopRatingOf4And5() const override;
  int GetSkatingMode(SkatingModeView& view) const override;
  // The engagement tests of the body and stick checks: false when the player
  // is held, busy, partnered or in an action that rules it out; the idle
  // form also refuses any running action animation.
  bool CanBeEngaged() const;
  bool CanBeEngagedIdle() const;
  // Loses the helmet to the loose-helmet pool (not in match types 3-5, nor
  // when the figure already shows none).
  void KnockHelmetOff();

  SkaterFields skater{-1};

 protected:
  int Levels(Level* out) const override;
  float Reach() const override;

 private:
  CStateBlock skaterBlock_;
};

// The goalie's own words: what the saves, the stance and the user controls
// keep between frames.
struct GoalieFields {
  int32_t controlWord;  // a user's goalie: 1 out of the crease logic, 2 keep to the crease
  int32_t stateFlags;   // GOALIE_BUSY and the save, pose and crease bits
  int32_t stepKind;
  int32_t postSide;     // the last answer of GOALIE_PostTest
  int32_t stance;       // 0-9; 9 covering the puck
  int32_t nextStance;
  uint8_t saveMade;
  uint8_t puckCovered;
  uint8_t poke;         // a user's goalie acts only while it is 1
  uint8_t skateOut;     // allowed out by a penalty countdown
};

constexpr int32_t GOALIE_BUSY = 0x1;
constexpr int32_t GOALIE_STEPPING = 0x2;        // a standing step animation runs
constexpr int32_t GOALIE_OUT_OF_CREASE = 0x10;  // skating to a loose puck or back
constexpr int32_t GOALIE_STOPPAGE_SHOWN = 0x20; // the stoppage pose of this stoppage was shown

// The goalie's AI record: his target, the pending save, his two planes.
struct SGoalieAI {
  float targetX;
  float targetZ;
  float distance;
  CAngle heading;
  int32_t save[9];
  float planes[2][4];
  // Frames the computer's goalie still keeps a held puck; not streamed.
  float holdTime;
};

class tGoalie : public tPlayer {
 public:
  static constexpr float kMass = 50000.0f;

  explicit tGoalie(int handle);
  ~tGoalie() override;
  const char* ClassName() const override { return "tGoalie"; }
  void Resync() override;
  void Clear() override;
  float GetMass() const override { return kMass; }
  bool HasStandardHandedness() const override { return Handedness() == 1; }
  int GetSkatingMode(SkatingModeView&) const override { return SKATE_FORWARD; }
  // In play, not busy, and for a user's goalie while he pokes.
  bool CanAct() const;

  GoalieFields goalie{};
  SGoalieAI ai{};
  // Owned; made by GOALIE_CreateCollisionBodies.
  CCollisionGroup* collisionBody = nullptr;

 protected:
  int Levels(Level* out) const override;
  bool DumpOwned(CDesyncChecker* stream) override;
  float Reach() const override;

 private:
  CStateBlock goalieBlock_;
  CStateBlock aiBlock_;
};
