#pragma once
// The two-player animations: pairs of an initiator's animation and a
// receiver's reaction that were made together and only look right in one
// arrangement of the two players. The module keeps the tables of such pairs
// (four check lists, two stick lists), describes the present situation of two
// players, matches and scores the records against it, tells where the
// initiator belongs before contact and steers the receiver toward the boards
// as the pair expects.

#include <cstdint>

#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

class CAIObject;

// What one query sees of two players (built for the query, not kept).
struct TwoPlayerSituation {
  CAngle bearing;           // receiver to initiator, after the look-ahead, minus the receiver's facing
  CAngle facingDifference;  // initiator's facing - receiver's facing
  int32_t handednessPair;   // 2 for a mirrored initiator, + 1 for a mirrored receiver
  float boardDistance;      // the receiver's look-ahead clearance from the nearest board; 1920 when clear
  float initiatorSpeed;
  float receiverSpeed;
  CAngle boardFacing;   // receiver's facing - the board's inward normal; 0 when clear
  int32_t boardKind;    // 1 straight, 2 corner, 4 the low bench stretch; 0 when clear
  uint8_t segmentFlag;  // the look-ahead point lies in an open stretch of its board
  int32_t sizeClass;    // 1 the initiator is bigger by more than 0.07, 2 smaller, else 0
  uint8_t nearBoards;   // the look-ahead point is within the board margin
};

// The follow corrections' modes: compute and keep, fetch what was kept,
// compute without keeping.
enum TwoPlayerFollowMode : uint8_t { TWOPLAYER_FOLLOW_STORE = 0, TWOPLAYER_FOLLOW_FETCH = 1, TWOPLAYER_FOLLOW_PEEK = 2 };

// A pair record. Frames are frames of the initiator's animation.
class CTwoPlayerAnim {
 public:
  CTwoPlayerAnim() = default;
  virtual ~CTwoPlayerAnim() = default;

  // True when the record fits the situation; the score (lower is better) when asked.
  virtual bool Match(const TwoPlayerSituation& situation, const CAIObject* initiator, const CAIObject* receiver,
                     float* score) const;
  // The per-frame corrections of the receiver (object) toward the boards; zero here.
  virtual void GetFollowOffset(uint8_t mode, CAIObject* object, CFVector3* out) const;
  virtual void GetFollowTurn(CAngle* out, uint8_t mode, CAIObject* object) const;
  virtual float GetBoardFrame() const { return -1.0f; }
  virtual int32_t GetBoardKinds() const { return 7; }
  virtual int32_t GetSizeClass() const { return -1; }
  virtual int32_t GetFollowOnFrame() const { return -1; }
  virtual int32_t GetFollowOnAnimation() const { return 0; }

  // Where the initiator must stand (offset from the receiver) and how he
  // must face, for the two players' handedness and body sizes.
  void GetPlacement(CFVector3* offset, CAngle* facing, const CAIObject* initiator, const CAIObject* receiver) const;

  int32_t initiatorAnimation = -1;
  int32_t receiverAnimation = -1;
  float contactFrame = 6.0f;
  float secondContactFrame = 0.0f;  // the stick checks' contact frame for records without a board frame
  float initiatorSpeed = -1.0f;     // negative: any
  float receiverSpeed = -1.0f;      // negative: any
  int32_t handednessPair = 3;
  uint8_t mirrorAllowed = 1;
  float distance = 0.0f;
  CAngle bearing;
  CAngle facingDifference;
  float furtherDistance = 240.0f;  // kept, not read by the match
  CAngle furtherAngle = g_Angle45;
  CAngle facingTolerance = g_Angle60;

 protected:
  // +1 when the situation's pair is the record's, -1 when it is the mirror
  // and the record allows it, 0 no match.
  int MirrorSign(int32_t pair) const;
};

// The open-ice pairs: only when the receiver is not near the boards.
class CTwoPlayerAnimOpen : public CTwoPlayerAnim {
 public:
  bool Match(const TwoPlayerSituation& situation, const CAIObject* initiator, const CAIObject* receiver,
             float* score) const override;
};

// Pairs that may end with the receiver in the boards.
class CTwoPlayerAnimBoard : public CTwoPlayerAnim {
 public:
  bool Match(const TwoPlayerSituation& situation, const CAIObject* initiator, const CAIObject* receiver,
             float* score) const override;
  void GetFollowOffset(uint8_t mode, CAIObject* object, CFVector3* out) const override;
  void GetFollowTurn(CAngle* out, uint8_t mode, CAIObject* object) const override;
  float GetBoardFrame() const override { return boardFrame; }
  int32_t GetBoardKinds() const override { return boardKinds; }
  int32_t GetSizeClass() const override { return sizeClass; }
  int32_t GetFollowOnFrame() const override { return followOnFrame; }
  int32_t GetFollowOnAnimation() const override { return followOnAnimation; }

  // Frames from the receiver's present animation time to the board frame;
  // false without a current animation.
  bool FramesToBoards(const CAIObject* receiver, float* frames) const;

  float boardFrame = -1.0f;  // -1: the pair does not use the boards
  float boardGap = 0.0f;     // wanted clearance at the board frame
  float boardDistance = 0.0f;  // expected clearance when chosen
  CAngle boardAngle;           // expected board facing when chosen
  CAngle boardFacing;          // wanted board facing at the board frame
  int32_t boardKinds = 7;      // mask of 1, 2, 4; bit 8 the segment flag must be set
  int32_t sizeClass = -1;
  int32_t followOnFrame = -1;
  int32_t followOnAnimation = 0;
  int32_t checkClass = 0;
  int32_t interactionResult = -1;
};

// A list of record references, filled in table order.
struct TwoPlayerAnimList {
  int32_t capacity = 0;
  int32_t count = 0;
  const CTwoPlayerAnim** records = nullptr;
};

constexpr int TWOPLAYER_CHECK_LISTS = 4;
constexpr int TWOPLAYER_CHECK_ROWS = 36;
constexpr int TWOPLAYER_STICK_A_ROWS = 12;
constexpr int TWOPLAYER_STICK_B_ROWS = 11;

// Builds the six lists and their records, zeroes the counters, sets the mirror table.
void TWOPLAYER_Init();
// Deletes the lists; the records stay.
void TWOPLAYER_Free();
void TWOPLAYER_BuildCheckTable();
void TWOPLAYER_BuildStickTables();
// Check list 0-3; none for another type or before the build.
const TwoPlayerAnimList* TWOPLAYER_GetCheckList(int type);
const TwoPlayerAnimList* TWOPLAYER_GetStickListA();
const TwoPlayerAnimList* TWOPLAYER_GetStickListB();
// The statistics counters of TWOPLAYER_FindBest.
int32_t TWOPLAYER_QueryCount();
int32_t TWOPLAYER_HitCount();

// 0-3: 2 when the initiator's handedness word is set, + 1 for the receiver's.
int32_t TWOPLAYER_HandednessPair(const CAIObject* initiator, const CAIObject* receiver);
void TWOPLAYER_DescribeSituation(TwoPlayerSituation* out, const CAIObject* initiator, const CAIObject* receiver);
// The lowest-scoring record of the list that matches, the first of equals; none.
const CTwoPlayerAnim* TWOPLAYER_FindBest(const TwoPlayerAnimList* list, const CAIObject* initiator,
                                         const CAIObject* receiver);

// 2 the -x board within the margin, else 4 the +x board, else 3 the -z end,
// else 1 the +z end; 0 clear of all four.
int TWOPLAYER_NearBoardSide(const CAIObject* object, float margin);

// A row of an animation frame table; key -1 ends the table.
struct TwoPlayerFrameRow {
  int32_t key;
  int32_t frame;
};
// A row with the key has from <= frame < to; false for no table.
bool TWOPLAYER_FrameInWindow(const TwoPlayerFrameRow* table, int32_t key, float from, float to);
