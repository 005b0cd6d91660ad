/*
 * Checks how an animation shared by two players is picked for an initiator and a receiver, here
 * players 21 and 1. TWOPLAYER_Init builds the lists of records; TWOPLAYER_DescribeSituation
 * measures the pair, a record's Match accepts or refuses that situation and scores it, and
 * TWOPLAYER_FindBest takes the lowest score. GetPlacement then tells where the initiator belongs,
 * and the follow corrections lead the receiver to the boards. The fixture builds the lists before
 * each test and frees them afterwards; handedness flags, body scales and the random state are
 * shared globals.
 */
#include "cmn/ai/twoplayer/two_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/render_qxgl/player_objects.h"

namespace {

constexpr float kDeg = g_AngleDegreeFactor;

// One expected row. A boardFrame of -1 means the record has no board contact. O rows carry 0 from
// checkClass on, which is not compared, because their records are of the open kind.
struct Identity {
  const char* row;
  int initiator, receiver;
  float contact, second;
  int hands, mirror, checkClass, result;
  float boardFrame;
  int followOnFrame, followOnAnimation;
};

// The rows' identities as the tables give them.
const Identity kIdentities[] = {
    {"B0", 598, 9, 6, 0, 3, 1, 2, -1, 19, -1, 0},
    {"B1", 599, 3, 6, 0, 3, 1, 2, -1, 12, -1, 0},
    {"B2", 599, 3, 6, 0, 1, 1, 2, -1, 12, -1, 0},
    {"B3", 624, 625, 5, 0, 3, 1, 4, -1, 13, -1, 0},
    {"B4", 624, 625, 5, 0, 1, 1, 4, -1, 13, -1, 0},
    {"B5", 2, 1, 6, 0, 3, 1, 1, -1, 9, -1, 0},
    {"B6", 6, 5, 6, 0, 3, 1, 3, -1, 9, -1, 0},
    {"B7", 6, 5, 5, 0, 1, 1, 3, -1, 10, -1, 0},
    {"B8", 8, 7, 5, 0, 3, 1, 3, -1, 11, -1, 0},
    {"B9", 11, 10, 5, 0, 3, 1, 2, -1, 11, -1, 0},
    {"B10", 624, 625, 5, 0, 3, 1, 4, -1, 13, -1, 0},
    {"B11", 624, 625, 5, 0, 1, 1, 4, -1, 13, -1, 0},
    {"B12", 468, 469, 6, 0, 3, 1, 4, 4, -1, 47, 646},
    {"B13", 470, 471, 5, 0, 3, 1, 2, -1, -1, -1, 0},
    {"B14", 474, 475, 6, 0, 3, 1, 3, -1, -1, 54, 645},
    {"B15", 472, 473, 6, 0, 3, 1, 3, -1, -1, 44, 645},
    {"B16", 470, 471, 6, 0, 1, 1, 2, -1, -1, -1, 0},
    {"B17", 468, 469, 7, 1, 1, 1, 4, 4, -1, 47, 646},
    {"B18", 474, 475, 6, 0, 1, 1, 3, -1, -1, 54, 645},
    {"B19", 472, 473, 9, 3, 1, 1, 3, -1, -1, 44, 645},
    {"B20", 466, 467, 6, 0, 3, 1, 3, -1, -1, 30, 645},
    {"B21", 462, 463, 6, 0, 3, 1, 4, -1, -1, -1, 0},
    {"B22", 590, 591, 6, 0, 3, 1, 1, -1, -1, -1, 0},
    {"B23", 592, 593, 6, 0, 3, 1, 1, -1, -1, -1, 0},
    {"B24", 590, 591, 8, 2, 1, 1, 1, -1, -1, -1, 0},
    {"B25", 592, 593, 8, 2, 1, 1, 1, -1, -1, -1, 0},
    {"B26", 582, 583, 6, 0, 3, 1, 1, -1, -1, -1, 0},
    {"B27", 584, 585, 6, 0, 3, 1, 1, -1, -1, -1, 0},
    {"B28", 586, 587, 6, 0, 3, 1, 1, -1, -1, -1, 0},
    {"B29", 588, 589, 6, 0, 3, 1, 1, -1, -1, -1, 0},
    {"B30", 582, 583, 7, 1, 1, 1, 1, -1, -1, -1, 0},
    {"B31", 584, 585, 7, 1, 1, 1, 1, -1, -1, -1, 0},
    {"B32", 586, 587, 7, 1, 1, 1, 1, -1, -1, -1, 0},
    {"B33", 588, 589, 7, 1, 1, 0, 1, -1, -1, -1, 0},
    {"B34", 464, 465, 5, 0, 3, 1, 6, -1, -1, -1, 0},
    {"B35", 580, 581, 4, 0, 3, 1, 6, -1, -1, -1, 0},
    {"S0", 618, 619, 6, 0, 3, 1, 0, -1, 13, 0, 0},
    {"S1", 618, 619, 6, 0, 1, 1, 0, -1, 13, 0, 0},
    {"S2", 620, 621, 6, 0, 3, 1, 0, -1, 12, 0, 0},
    {"S3", 622, 623, 6, 0, 3, 1, 0, -1, 16, 0, 0},
    {"S4", 622, 623, 22, 16, 1, 1, 0, -1, 25, 0, 0},
    {"S5", 630, 631, 6, 0, 3, 1, 1, -1, 11, 0, 0},
    {"S6", 630, 631, 6, 0, 1, 1, 1, -1, 11, 0, 0},
    {"S7", 628, 629, 6, 0, 3, 1, 1, -1, 11, 0, 0},
    {"S8", 628, 629, 6, 0, 1, 1, 1, -1, 11, 0, 0},
    {"S9", 632, 633, 6, 0, 3, 1, 1, -1, 11, 0, 0},
    {"S10", 632, 633, 6, 0, 1, 1, 1, -1, 11, 0, 0},
    {"O0", 601, 600, 8, 5, 3, 1, 0, 0, 0, 0, 0},
    {"O1", 611, 610, 6, 3, 3, 1, 0, 0, 0, 0, 0},
    {"O2", 609, 608, 6, 3, 3, 1, 0, 0, 0, 0, 0},
    {"O3", 607, 606, 10, 7, 3, 1, 0, 0, 0, 0, 0},
    {"O4", 609, 608, 6, 3, 1, 1, 0, 0, 0, 0, 0},
    {"O5", 601, 600, 8, 5, 1, 1, 0, 0, 0, 0, 0},
    {"O6", 613, 612, 10, 7, 3, 1, 0, 0, 0, 0, 0},
    {"O7", 627, 626, 10, 7, 1, 1, 0, 0, 0, 0, 0},
    {"O8", 615, 614, 6, 6, 3, 1, 0, 0, 0, 0, 0},
    {"O9", 617, 616, 6, 6, 3, 1, 0, 0, 0, 0, 0},
    {"O10", 617, 616, 10, 7, 1, 1, 0, 0, 0, 0, 0},
    {"O11", 615, 614, 10, 7, 1, 1, 0, 0, 0, 0, 0},
};

// The record of a row: B0-B19 from check list 1, B20-B25 from list 2, B26-B33
// from list 0, B34-B35 from list 3; S and O rows from stick lists B and A.
const CTwoPlayerAnim* RowRecord(const std::string& row) {
  // The letter picks the list and the number the slot. Lists 0 and 2 begin with 8 and 7 records
  // that list 1 holds too, so their own rows start after those: B22 is slot 22 - 20 + 7 = 9 of
  // list 2. The list pointers are used unchecked, so the lists must be built before a call.
  const int n = std::stoi(row.substr(1));
  if (row[0] == 'S') return TWOPLAYER_GetStickListB()->records[n];
  if (row[0] == 'O') return TWOPLAYER_GetStickListA()->records[n];
  if (n < 20) return TWOPLAYER_GetCheckList(1)->records[n];
  if (n < 26) return TWOPLAYER_GetCheckList(2)->records[n - 20 + 7];
  if (n < 34) return TWOPLAYER_GetCheckList(0)->records[n - 26 + 8];
  return TWOPLAYER_GetCheckList(3)->records[n - 34];
}

// Gives null for a record that is not a board record, so a caller must have a B or S row before it
// dereferences the result.
const CTwoPlayerAnimBoard* BoardRecord(const std::string& row) {
  return dynamic_cast<const CTwoPlayerAnimBoard*>(RowRecord(row));
}

class TwoPlayer : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    TWOPLAYER_Init();
  }
  void TearDown() override {
    TWOPLAYER_Free();
    MotionWorld::TearDown();
    RENDER_ResetPlayerObjects();
  }
  // Handle 21 is team 1, player 1, and handle 1 is team 0, player 1. Bit 30 is cleared before it
  // is set, so a 1 can go back to 0. hand must be 0 or 1, since a larger value would spill into
  // bit 31.
  static void SetHandedness(int handle, int hand) {
    uint32_t& flags = g_GameSetup.data.teams[handle / 20 % 2].players[handle % 20].flags;
    flags = (flags & ~(1u << 30)) | (uint32_t(hand) << 30);
  }
  // Speed is a field of its own beside the velocity, so both are written; otherwise a moving
  // player would keep his old speed.
  static void SetVelocity(int handle, float vx, float vz) {
    Traj(handle).state.velocity = {vx, 0, vz};
    Traj(handle).state.speed = std::hypot(vx, vz);
  }
  // A record the match accepts anywhere in open ice: any speed, every angle
  // within its tolerance, a target the initiator can reach.
  static CTwoPlayerAnimOpen OpenRecord() {
    CTwoPlayerAnimOpen record;
    record.handednessPair = 0;
    record.distance = 100.0f;
    // Two facings differ by at most pi, so 3.1 lets through everything but an almost exactly
    // opposite one.
    record.facingTolerance = CAngle(3.1f);
    return record;
  }
  // An open situation: receiver facing +z, initiator 100 straight ahead of him.
  static TwoPlayerSituation Open() {
    TwoPlayerSituation s{};
    s.boardDistance = 1920.0f;
    return s;
  }
};

TEST_F(TwoPlayer, EveryRowHasTheAnimationsFramesAndFlagsOfTheTable) {
  for (const Identity& id : kIdentities) {
    SCOPED_TRACE(id.row);
    const CTwoPlayerAnim* record = RowRecord(id.row);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->initiatorAnimation, id.initiator);
    EXPECT_EQ(record->receiverAnimation, id.receiver);
    EXPECT_EQ(record->contactFrame, id.contact);
    EXPECT_EQ(record->secondContactFrame, id.second);
    EXPECT_EQ(record->handednessPair, id.hands);
    EXPECT_EQ(record->mirrorAllowed, id.mirror);
    if (id.row[0] == 'O') {
      EXPECT_EQ(dynamic_cast<const CTwoPlayerAnimOpen*>(record) != nullptr, true);
      EXPECT_EQ(record->GetBoardFrame(), -1.0f);
      continue;
    }
    const auto* board = dynamic_cast<const CTwoPlayerAnimBoard*>(record);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->checkClass, id.checkClass);
    EXPECT_EQ(board->interactionResult, id.result);
    EXPECT_EQ(board->GetBoardFrame(), id.boardFrame);
    EXPECT_EQ(board->GetFollowOnFrame(), id.followOnFrame);
    EXPECT_EQ(board->GetFollowOnAnimation(), id.followOnAnimation);
    EXPECT_EQ(board->furtherDistance, id.row[0] == 'S' ? 216.0f : 240.0f);
    EXPECT_FLOAT_EQ(board->furtherAngle.Value(), 0.25f * kPi);
  }
}

// Records are compared by address: B5 sits in lists 0, 1 and 2 as one object, not as copies. List
// 1 has room for 21 but holds 20, and its spare slot is null.
TEST_F(TwoPlayer, TheListsHoldTheirRowsInOrderWithinTheirCapacities) {
  const struct {
    const TwoPlayerAnimList* list;
    int capacity;
    std::vector<std::string> rows;
  } lists[] = {
      {TWOPLAYER_GetCheckList(0), 16, {"B0", "B1", "B2", "B5", "B6", "B7", "B8", "B9", "B26", "B27", "B28", "B29",
                                       "B30", "B31", "B32", "B33"}},
      {TWOPLAYER_GetCheckList(2), 13, {"B5", "B6", "B7", "B8", "B9", "B10", "B11", "B20", "B21", "B22", "B23", "B24",
                                       "B25"}},
      {TWOPLAYER_GetCheckList(3), 2, {"B34", "B35"}},
  };
  for (const auto& l : lists) {
    ASSERT_NE(l.list, nullptr);
    EXPECT_EQ(l.list->capacity, l.capacity);
    ASSERT_EQ(l.list->count, int(l.rows.size()));
    // Each named row is the same record in every list that holds it.
    for (size_t i = 0; i < l.rows.size(); ++i) EXPECT_EQ(l.list->records[i], RowRecord(l.rows[i])) << l.rows[i];
  }
  EXPECT_EQ(TWOPLAYER_GetCheckList(1)->capacity, 21);
  EXPECT_EQ(TWOPLAYER_GetCheckList(1)->count, 20);
  EXPECT_EQ(TWOPLAYER_GetCheckList(1)->records[20], nullptr);
  EXPECT_EQ(TWOPLAYER_GetStickListA()->count, 12);
  EXPECT_EQ(TWOPLAYER_GetStickListB()->count, 11);
  EXPECT_EQ(TWOPLAYER_GetCheckList(4), nullptr);
  EXPECT_EQ(TWOPLAYER_GetCheckList(-1), nullptr);
  // A second build replaces the lists; freeing leaves none.
  TWOPLAYER_Init();
  EXPECT_EQ(TWOPLAYER_GetCheckList(3)->count, 2);
  // TearDown frees once more after this, so TWOPLAYER_Free has to bear a call with no lists left.
  TWOPLAYER_Free();
  EXPECT_EQ(TWOPLAYER_GetCheckList(0), nullptr);
  EXPECT_EQ(TWOPLAYER_GetStickListA(), nullptr);
}

// In the speed columns -1 is an open reference, stored as -1 x 1.075 = -1.075. In kinds it marks
// an open record, for which BoardRecord is not called, and in gap a board record whose board
// geometry is not compared.
TEST_F(TwoPlayer, TheRowsWithGivenGeometryStoreItAfterTheCommonScale) {
  const struct {
    const char* row;
    float initiatorSpeed, receiverSpeed, distance, bearing, facing, tolerance;
    float gap, boardDistance, boardAngle, boardFacing;
    int kinds, size;
  } rows[] = {
      {"B0", -1, 29.2f, 108.7f, 66.4f, 0.2f, 60, 54.8f, 257.5f, 270, 220, 5, -1},
      {"B3", -1, 31.8f, 201.0f, 281.5f, 85.4f, 60, 83.4f, 122.5f, 95, 5, 9, -1},
      {"B5", -1, 35.5f, 107.2f, 144.8f, 351.2f, 45, 116.3f, 150.0f, 185, 185, 7, -1},
      {"B12", 37.7f, 41.2f, 222.5f, 0.9f, 190.9f, 45, -1, -1, -1, -1, 7, -1},
      {"B21", 5.0f, 5.0f, 107.0f, 355.2f, 128.1f, 60, -1, -1, -1, -1, 7, -1},
      {"S4", 30.8f, -1, 151.5f, 289.5f, 64.1f, 45, 64.5f, 75.3f, 130, 135, 7, -1},
      {"S5", -1, -1, 76.0f, 249.3f, 90, 60, 81.7f, 78.5f, 180, 167, 7, 2},
      {"O0", 32.25f, 16.1f, 120.2f, 82.5f, 273.9f, 45, -1, -1, -1, -1, -1, -1},
      {"O8", 51.4f, 50.9f, 245.7f, 216.1f, 0, 50, -1, -1, -1, -1, -1, -1},
  };
  // Compares on the circle: 359.98 and 0 degrees differ by 0.02, where a plain subtraction would
  // give almost a full turn.
  const auto angleNear = [](CAngle a, float degrees) {
    return CAngle::Magnitude(a - CAngle(degrees * kDeg)).Value() < 0.05f * kDeg;
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    const CTwoPlayerAnim& record = *RowRecord(r.row);
    EXPECT_NEAR(record.initiatorSpeed, r.initiatorSpeed < 0 ? -1.075f : r.initiatorSpeed, 0.05f);
    EXPECT_NEAR(record.receiverSpeed, r.receiverSpeed < 0 ? -1.075f : r.receiverSpeed, 0.05f);
    EXPECT_NEAR(record.distance, r.distance, 0.05f);
    EXPECT_TRUE(angleNear(record.bearing, r.bearing));
    EXPECT_TRUE(angleNear(record.facingDifference, r.facing));
    EXPECT_TRUE(angleNear(record.facingTolerance, r.tolerance));
    if (r.kinds < 0) continue;
    const CTwoPlayerAnimBoard& board = *BoardRecord(r.row);
    EXPECT_EQ(board.boardKinds, r.kinds);
    EXPECT_EQ(board.sizeClass, r.size);
    if (r.gap < 0) continue;
    EXPECT_NEAR(board.boardGap, r.gap, 0.05f);
    EXPECT_NEAR(board.boardDistance, r.boardDistance, 0.05f);
    EXPECT_TRUE(angleNear(board.boardAngle, r.boardAngle));
    EXPECT_TRUE(angleNear(board.boardFacing, r.boardFacing));
  }
}

// boardKinds is a mask: 5 admits kinds 1 and 4, 7 admits 1, 2 and 4, and 4 just the stretch by the
// benches. 9 admits kind 1, with bit 8 asking for the segment flag as well. A sizeClass of -1 asks
// for no particular size.
TEST_F(TwoPlayer, BoardKindsAndSizeClassesFollowTheRanges) {
  for (const Identity& id : kIdentities) {
    if (id.row[0] == 'O') continue;
    const std::string row = id.row;
    const int kinds = (row == "B0" || row == "B9") ? 5 : (row == "B3" || row == "B4") ? 9
                      : (row == "B10" || row == "B11") ? 4 : 7;
    const int n = std::stoi(row.substr(1));
    EXPECT_EQ(BoardRecord(row)->boardKinds, kinds) << row;
    EXPECT_EQ(BoardRecord(row)->sizeClass, row[0] == 'S' && n >= 5 ? 2 : -1) << row;
  }
}

// Mirroring swaps both hands and negates the angles, so a pair 3 record at 50 degrees fits pair 0
// at 310. Pair 0 at 50 is refused, being 100 degrees off with 10 allowed, and pairs 1 and 2 are
// not the mirror of 3.
TEST_F(TwoPlayer, APairThreeRecordServesPairZeroMirroredUnlessMirroringIsOff) {
  CTwoPlayerAnimOpen record = OpenRecord();
  record.handednessPair = 3;
  record.distance = 0;
  record.bearing = CAngle(30 * kDeg);
  record.facingDifference = CAngle(50 * kDeg);
  record.facingTolerance = CAngle(10 * kDeg);
  TwoPlayerSituation s = Open();
  // Both stand at the origin and the record distance is 0, so the reach is met and just pair and
  // facing decide.
  Place(1, 0, 0);
  Place(21, 0, 0);
  const struct {
    int pair;
    float facing;
    uint8_t mirror;
    bool match;
  } rows[] = {{3, 50, 1, true}, {0, 310, 1, true}, {0, 50, 1, false}, {0, 310, 0, false},
              {1, 310, 1, false}, {2, 310, 1, false}};
  for (const auto& r : rows) {
    record.mirrorAllowed = r.mirror;
    s.handednessPair = r.pair;
    s.facingDifference = CAngle(r.facing * kDeg);
    EXPECT_EQ(record.Match(s, &Object(21), &Object(1), nullptr), r.match) << r.pair << " " << r.facing;
  }
  // B33, made for pair 1 without mirroring, serves pair 1 only (the two
  // skating at its reference speeds).
  const CTwoPlayerAnim& b33 = *RowRecord("B33");
  const float b = b33.bearing.Value();
  // The initiator stands on the record's own target, so a refusal can come from the pair alone.
  Place(21, b33.distance * std::sin(b), b33.distance * std::cos(b));
  s.initiatorSpeed = b33.initiatorSpeed;
  s.receiverSpeed = b33.receiverSpeed;
  for (int pair = 0; pair < 4; ++pair) {
    s.handednessPair = pair;
    s.facingDifference = b33.facingDifference;
    s.bearing = b33.bearing;
    // The qualified call bypasses the virtual override and with it the board checks, leaving the
    // base match by itself.
    EXPECT_EQ(b33.CTwoPlayerAnim::Match(s, &Object(21), &Object(1), nullptr), pair == 1) << pair;
  }
}

// For the initiator a reference of 20 gives 0.6 x 20 = 12 to 1.4 x 20 = 28, 15 gives 0 to 21, and
// 14 gives 0 to 14 + 12 = 26. For the receiver 15 gives 9 to 15 + 27 = 42 and 10 gives 0 to 10 +
// 17 = 27. Both ends belong to the window.
TEST_F(TwoPlayer, SpeedWindowsFollowTheReferenceSpeeds) {
  Place(1, 0, 0);
  Place(21, 0, 100);
  const struct {
    bool initiator;
    float reference, lo, hi;
  } rows[] = {{true, 20, 12, 28}, {true, 14, 0, 26}, {true, 15, 0, 21}, {true, 30, 18, 42},
              {false, 15, 9, 42}, {false, 14, 0, 41}, {false, 13, 0, 40}, {false, 10, 0, 27}};
  for (const auto& r : rows) {
    CTwoPlayerAnimOpen record = OpenRecord();
    (r.initiator ? record.initiatorSpeed : record.receiverSpeed) = r.reference;
    const auto matches = [&](float speed) {
      // A fresh situation with one speed changed; the players stay as placed, the initiator on the
      // target, so the reach plays no part.
      TwoPlayerSituation s = Open();
      (r.initiator ? s.initiatorSpeed : s.receiverSpeed) = speed;
      return record.Match(s, &Object(21), &Object(1), nullptr);
    };
    SCOPED_TRACE(testing::Message() << (r.initiator ? "initiator " : "receiver ") << r.reference);
    EXPECT_TRUE(matches(r.lo));
    EXPECT_TRUE(matches(r.hi));
    EXPECT_FALSE(matches(r.hi + 0.01f));
    if (r.lo > 0) {
      EXPECT_FALSE(matches(r.lo - 0.01f));
    }
  }
  CTwoPlayerAnimOpen any = OpenRecord();
  TwoPlayerSituation s = Open();
  s.initiatorSpeed = 500;
  s.receiverSpeed = 500;
  EXPECT_TRUE(any.Match(s, &Object(21), &Object(1), nullptr));
}

TEST_F(TwoPlayer, AnInitiatorOnTheTargetPointMatchesAtOnce) {
  // Receiver at the origin facing +z, record distance 100 at bearing 0: the
  // target is (0, 0, 100), where the initiator already stands at rest.
  Place(1, 0, 0);
  Place(21, 0, 100);
  Tact(21).fields.acceleration = 0;
  CTwoPlayerAnimOpen record = OpenRecord();
  float score = -1;
  // At distance 0 the gap has no direction along which to measure a closing speed, so arrival has
  // to be accepted without one.
  ASSERT_TRUE(record.Match(Open(), &Object(21), &Object(1), &score));
  EXPECT_FLOAT_EQ(score, 1000.0f + 20.0f);  // both "any" speeds of -1 against 0, times 10
  // One unit off the point, with nothing to close it, he is out of reach.
  Place(21, 0, 101);
  EXPECT_FALSE(record.Match(Open(), &Object(21), &Object(1), nullptr));
}

TEST_F(TwoPlayer, TheReachNeedsTheInitiatorToCloseAShareOfTheGap) {
  // Target (0, 0, 100), initiator 300 beyond it at rest: T = 6 - 2 = 4 steps;
  // an open record needs a reach of 0.4 x 300, a board record 0.1 x 300.
  Place(1, 0, 0);
  Place(21, 0, 400);
  CTwoPlayerAnimOpen open = OpenRecord();
  CTwoPlayerAnimBoard board;
  board.handednessPair = 0;
  board.distance = 100;
  board.facingTolerance = CAngle(3.1f);
  board.boardFrame = 10;
  board.boardDistance = 200;
  const struct {
    float closing, acceleration, maxSpeed;
    bool open, board;
  } rows[] = {
      {-30, 0, 1000, true, true},     // reach 120
      {-29, 0, 1000, false, true},    // reach 116
      {-7.5f, 0, 1000, false, true},  // reach 30
      {-7, 0, 1000, false, false},    // reach 28
      {0, 15, 1000, true, true},      // reach 4 x (15 x 4 x 0.5) = 120
      {0, 15, 20, false, true},       // capped: a = 20 / 4, reach 40
      {0, 15, 2, false, false},       // capped: a = 2 / 4, reach 4
  };
  for (const auto& r : rows) {
    // The receiver stays at rest, so the initiator's velocity is the whole closing speed, and -z
    // is toward the target. The reach is T x (closing + a x T / 2), and one equal to the share
    // needed still passes: 4 x 30 = 120 = 0.4 x 300.
    SetVelocity(21, 0, r.closing);
    Tact(21).fields.acceleration = r.acceleration;
    Tact(21).fields.maxSpeed = r.maxSpeed;
    SCOPED_TRACE(testing::Message() << r.closing << " " << r.acceleration << " " << r.maxSpeed);
    TwoPlayerSituation s = Open();
    EXPECT_EQ(open.Match(s, &Object(21), &Object(1), nullptr), r.open);
    // The same situation is moved to the boards for the board record, which has a board frame and
    // so refuses open ice.
    s.nearBoards = 1;
    s.boardKind = 1;
    s.boardDistance = 200;
    EXPECT_EQ(board.Match(s, &Object(21), &Object(1), nullptr), r.board);
  }
}

TEST_F(TwoPlayer, BoardRecordsNeedTheBoardsAndAClearanceWithin144OfTheirOwn) {
  Place(1, 0, 0);
  Place(21, 0, 100);
  CTwoPlayerAnimBoard record;
  record.handednessPair = 0;
  record.distance = 100;
  record.facingTolerance = CAngle(3.1f);
  record.boardDistance = 200;
  record.boardAngle = CAngle(90 * kDeg);
  // The copy and the record differ in boardFrame alone: with -1 the copy fits open ice and refuses
  // the boards, with 10 the record does the reverse.
  CTwoPlayerAnimBoard noBoards = record;
  noBoards.boardFrame = -1;
  record.boardFrame = 10;
  const struct {
    uint8_t near;
    float distance;
    bool board, noBoards;
  } rows[] = {{0, 1920, false, true}, {1, 200, true, false}, {1, 343.9f, true, false},
              {1, 344, false, false}, {1, 56.1f, true, false}, {1, 56, false, false}};
  // The clearance must differ from 200 by less than 144: 343.9 is 143.9 off and passes, 344 is
  // refused. The board facing equals the record's angle, so it cannot be the cause of a refusal.
  for (const auto& r : rows) {
    TwoPlayerSituation s = Open();
    s.nearBoards = r.near;
    s.boardKind = r.near ? 1 : 0;
    s.boardDistance = r.distance;
    s.boardFacing = CAngle(90 * kDeg);
    SCOPED_TRACE(r.distance);
    EXPECT_EQ(record.Match(s, &Object(21), &Object(1), nullptr), r.board);
    EXPECT_EQ(noBoards.Match(s, &Object(21), &Object(1), nullptr), r.noBoards);
  }
  // The board score: base - 500 + h x 200 + e x 3, and x 0.6 with a size class.
  TwoPlayerSituation s = Open();
  s.nearBoards = 1;
  s.boardKind = 1;
  s.boardDistance = 210;
  s.boardFacing = CAngle(100 * kDeg);
  s.sizeClass = 2;
  float base = 0, score = 0;
  // The qualified call yields the base score, to which the board terms are added. 10 degrees are
  // 0.1745 radians and give 34.9, 10 units of clearance give 30, so the total is base - 435.1. A
  // lower score wins, so the -500 puts a board record ahead of an otherwise equal open one.
  ASSERT_TRUE(record.CTwoPlayerAnim::Match(s, &Object(21), &Object(1), &base));
  ASSERT_TRUE(record.Match(s, &Object(21), &Object(1), &score));
  EXPECT_NEAR(score, base - 500 + 10 * kDeg * 200 + 10 * 3, 1e-2);
  record.sizeClass = 2;
  // The base is at least 1000, so the sum is positive and x 0.6 lowers it: a record made for the
  // pair's size class beats a general one.
  ASSERT_TRUE(record.Match(s, &Object(21), &Object(1), &score));
  EXPECT_NEAR(score, (base - 500 + 10 * kDeg * 200 + 10 * 3) * 0.6f, 1e-2);
  // Size class 1 against a pair of class 2 is a refusal, not a worse score.
  record.sizeClass = 1;
  EXPECT_FALSE(record.Match(s, &Object(21), &Object(1), &score));
}

// The net's line refuses a z of 4176 or more from centre ice while x is at most 336 from the
// middle; 4175 or 337 passes. The board kind must be in the mask, and mask 9 also needs the
// segment flag.
TEST_F(TwoPlayer, BoardKindsSegmentsAndTheNetsLineRuleOutBoardRecords) {
  CTwoPlayerAnimBoard record;
  record.handednessPair = 0;
  record.distance = 0;
  record.facingTolerance = CAngle(3.1f);
  record.boardFrame = 10;
  record.boardDistance = 100;
  const struct {
    float x, z;
    int kinds, kind;
    uint8_t segment;
    bool match;
  } rows[] = {
      {0, 0, 7, 1, 0, true},         {0, 4176, 7, 1, 0, false},     {336, -4176, 7, 1, 0, false},
      {337, -4176, 7, 1, 0, true},   {0, 4175, 7, 1, 0, true},      {0, 0, 5, 2, 0, false},
      {0, 0, 5, 4, 0, true},         {0, 0, 9, 1, 0, false},        {0, 0, 9, 1, 1, true},
  };
  for (const auto& r : rows) {
    Place(1, r.x, r.z);
    Place(21, r.x, r.z);
    TwoPlayerSituation s = Open();
    s.nearBoards = 1;
    s.boardDistance = 100;
    s.boardKind = r.kind;
    s.segmentFlag = r.segment;
    record.boardKinds = r.kinds;
    EXPECT_EQ(record.Match(s, &Object(21), &Object(1), nullptr), r.match) << r.x << " " << r.z << " " << r.kinds;
  }
}

TEST_F(TwoPlayer, OfRecordsWithEqualScoresTheEarlierWinsAndTheCountersCount) {
  Place(1, 0, 0);
  Place(21, 0, 100);
  CTwoPlayerAnimOpen first = OpenRecord(), second = OpenRecord(), worse = OpenRecord();
  worse.distance = 90;  // 10 farther from the initiator: a higher score
  const CTwoPlayerAnim* records[] = {&worse, &first, &second};
  TwoPlayerAnimList list{3, 3, records};
  TWOPLAYER_ResetCounters();
  // worse comes first in the list and still loses, since a lower score replaces it. An equal score
  // does not, so first keeps its place ahead of second.
  EXPECT_EQ(TWOPLAYER_FindBest(&list, &Object(21), &Object(1)), &first);
  const CTwoPlayerAnim* reversed[] = {&second, &first};
  TwoPlayerAnimList other{2, 2, reversed};
  EXPECT_EQ(TWOPLAYER_FindBest(&other, &Object(21), &Object(1)), &second);
  TwoPlayerAnimList empty{4, 0, records};
  EXPECT_EQ(TWOPLAYER_FindBest(&empty, &Object(21), &Object(1)), nullptr);
  // The empty list counts as a query but not as a hit, hence 3 against 2. Building the lists anew
  // clears the query count.
  EXPECT_EQ(TWOPLAYER_QueryCount(), 3);
  EXPECT_EQ(TWOPLAYER_HitCount(), 2);
  TWOPLAYER_Init();
  EXPECT_EQ(TWOPLAYER_QueryCount(), 0);
}

TEST_F(TwoPlayer, TheSituationLooksAheadAndReadsTheBoards) {
  // Receiver at (100, 0) facing +x, still; initiator at (0, 0) moving +x at
  // 10: after the 2-step look-ahead he is 80 behind, bearing 180 - 90 = 90.
  Place(1, 100, 0, 90 * kDeg);
  Place(21, 0, 0, 45 * kDeg);
  SetVelocity(21, 10, 0);
  SetHandedness(21, 1);
  TwoPlayerSituation s;
  TWOPLAYER_DescribeSituation(&s, &Object(21), &Object(1));
  // After two steps the initiator is at (20, 0), which is (-80, 0) from the receiver: world
  // direction 270, less the receiver's 90, gives 180, straight behind him. The facing difference
  // is 45 - 90 = -45, kept as 315.
  EXPECT_NEAR(s.bearing.Value(), 180 * kDeg, 1e-5);
  EXPECT_NEAR(s.facingDifference.Value(), 315 * kDeg, 1e-5);
  EXPECT_EQ(s.handednessPair, 2);
  EXPECT_FLOAT_EQ(s.initiatorSpeed, 10.0f);
  EXPECT_EQ(s.receiverSpeed, 0.0f);
  EXPECT_EQ(s.nearBoards, 0);
  EXPECT_EQ(s.boardDistance, 1920.0f);
  EXPECT_EQ(s.boardKind, 0);
  EXPECT_EQ(s.sizeClass, 0);
  // Beside the +x boards at centre ice, facing them: clearance 100, facing
  // the boards' inward normal (-x) backward; straight boards deep in a zone
  // count as a corner.
  const float w = g_RinkExtents.halfWidth;
  const struct {
    float z;
    int kind;
  } rows[] = {{2000, 1}, {-2600, 1}, {g_RinkExtents.halfLength - 1000, 2}};
  for (const auto& r : rows) {
    Place(1, w - 100, r.z, 90 * kDeg);
    SetVelocity(21, 0, 0);
    TWOPLAYER_DescribeSituation(&s, &Object(21), &Object(1));
    SCOPED_TRACE(r.z);
    EXPECT_EQ(s.nearBoards, 1);
    EXPECT_NEAR(s.boardDistance, 100.0f, 1e-3);
    // The inward normal of the +x boards points to 270; less his facing of 90 that is 180, which
    // means he faces the boards.
    EXPECT_NEAR(CAngle::Magnitude(s.boardFacing - CAngle(kPi)).Value(), 0.0f, 1e-5);
    EXPECT_EQ(s.boardKind, r.kind);
  }
  Place(1, w - 100, 700, 90 * kDeg);
  TWOPLAYER_DescribeSituation(&s, &Object(21), &Object(1));
  EXPECT_EQ(s.boardKind, 4);  // by the benches, between 336 and 1152 from centre ice
  Place(1, w - 100, 200, 90 * kDeg);
  TWOPLAYER_DescribeSituation(&s, &Object(21), &Object(1));
  EXPECT_EQ(s.boardKind, 1);  // low wall but within 336 of centre ice
}

TEST_F(TwoPlayer, TheSegmentFlagIsAnOpenStretchTwoTimesInThree) {
  // Beside the +x boards: z = 2000 lies in an open stretch of that board, z = 0 does not.
  const float w = g_RinkExtents.halfWidth;
  for (float z : {2000.0f, 0.0f}) {
    Place(1, w - 100, z, 90 * kDeg);
    int set = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
      // Each pass starts the shared random state from its own seed, so the count comes out the
      // same in every run. Two thirds of 300 draws are 200, and the bounds leave 30 either way.
      g_AIRandomState = seed * 2654435761u;
      TwoPlayerSituation s;
      TWOPLAYER_DescribeSituation(&s, &Object(21), &Object(1));
      ASSERT_EQ(s.nearBoards, 1);
      set += s.segmentFlag;
    }
    if (z == 0.0f) {
      EXPECT_EQ(set, 0);
    } else {
      EXPECT_GT(set, 170);
      EXPECT_LT(set, 230);
    }
  }
}

TEST(TwoPlayerTuning, LooksTwoStepsAheadAndCountsTenFeetAsNearTheBoards) {
  const MatchTuning tuning = MATCHTUNING_Constants();
  // The T = 6 - 2 of the reach test and the t of Model rest on this look-ahead; a change here has
  // to be carried into both.
  EXPECT_EQ(tuning.twoPlayerLookAhead, 2.0f);
  EXPECT_EQ(tuning.twoPlayerBoardMargin, 10.0f);
}

TEST_F(TwoPlayer, ThePlacementPutsTheInitiatorAtTheRecordsBearingAndFacing) {
  CTwoPlayerAnimOpen record = OpenRecord();
  record.handednessPair = 0;
  record.distance = 100;
  record.bearing = CAngle(90 * kDeg);
  record.facingDifference = CAngle(30 * kDeg);
  Place(1, 50, 50, 0);
  CFVector3 offset;
  CAngle facing;
  // The offset is from the receiver, not from the rink's origin: he stands at (50, 50) and bearing
  // 90 still gives (100, 0). The facing is his own 0 plus 30.
  record.GetPlacement(&offset, &facing, &Object(21), &Object(1));
  EXPECT_NEAR(offset.x, 100, 1e-3);
  EXPECT_NEAR(offset.z, 0, 1e-3);
  EXPECT_NEAR(facing.Value(), 30 * kDeg, 1e-5);
  // Another handedness pair mirrors bearing and facing.
  SetHandedness(1, 1);
  record.GetPlacement(&offset, &facing, &Object(21), &Object(1));
  EXPECT_NEAR(offset.x, -100, 1e-3);
  EXPECT_NEAR(facing.Value(), 330 * kDeg, 1e-5);
}

TEST_F(TwoPlayer, BodySizesGiveTheSizeClassAndScaleThePlacement) {
  Place(1, 0, 0);
  Place(21, 0, 300);
  // The scales below are written to the render objects, so the figures the match reads must be
  // those same objects.
  ASSERT_EQ(Object(21).Figure(), RENDER_GetPlayerObject(21));
  const struct {
    float initiator, receiver;
    int sizeClass;
  } rows[] = {{1.0f, 1.0f, 0}, {1.075f, 1.0f, 1}, {1.065f, 1.0f, 0}, {1.0f, 1.075f, 2}, {0.9f, 0.965f, 0}};
  // Class 1 is a larger initiator, 2 a larger receiver, 0 about equal. The difference counts, not
  // the sizes: 0.075 makes a class, while 0.065 does not, nor does it between 0.9 and 0.965.
  for (const auto& r : rows) {
    RENDER_GetPlayerObject(21)->bodyScale = r.initiator;
    RENDER_GetPlayerObject(1)->bodyScale = r.receiver;
    TwoPlayerSituation s;
    TWOPLAYER_DescribeSituation(&s, &Object(21), &Object(1));
    EXPECT_EQ(s.sizeClass, r.sizeClass) << r.initiator << " " << r.receiver;
  }
  // The placement's distance is the record's times the pair's mean size.
  RENDER_GetPlayerObject(21)->bodyScale = 1.2f;
  RENDER_GetPlayerObject(1)->bodyScale = 1.0f;
  CTwoPlayerAnimOpen record = OpenRecord();
  CFVector3 offset;
  CAngle facing;
  record.GetPlacement(&offset, &facing, &Object(21), &Object(1));
  EXPECT_NEAR(offset.z, 110.0f, 1e-3);
  RENDER_GetPlayerObject(21)->bodyScale = 1.0f;
}

TEST_F(TwoPlayer, FollowCorrectionsSteerTheReceiverToTheBoardsAndAreFetchedOnce) {
  // The receiver 300 from the +x boards, still, facing +x, 4 frames into his
  // reaction; board frame 15, contact 6: e = 15 - 6 - 4 = 5 frames left.
  const float w = g_RinkExtents.halfWidth;
  Place(1, w - 300, 0, 90 * kDeg);
  ASSERT_NE(PCLD_BoardRegion(Traj(1).state.position, 480), 4);
  // Handedness 1 takes the record's board facing as it stands; handedness 0 further down mirrors
  // it.
  SetHandedness(1, 1);
  AI_SetLocomotionState(&Object(1), 500, 0, 1.0f, 0.0f, 6.0f, nullptr, nullptr);
  LOCO_GetAnimNode(1)->currentTime = 4;
  CTwoPlayerAnimBoard record;
  record.contactFrame = 6;
  record.boardFrame = 15;
  record.boardGap = 50;
  record.boardFacing = CAngle(20 * kDeg);
  // Toward the boards by (300 - 50) / 5 a step.
  CFVector3 offset;
  // STORE computes the correction, hands it out and keeps it. FETCH hands out the kept value and
  // clears it. PEEK computes one without keeping it, so a fetch after it gives zero.
  record.GetFollowOffset(TWOPLAYER_FOLLOW_STORE, &Object(1), &offset);
  EXPECT_NEAR(offset.x, 50.0f, 1e-3);
  EXPECT_NEAR(offset.z, 0.0f, 1e-3);
  // Facing the boards (his facing - the normal's is 180), he turns a fifth
  // of the shorter way to 20: -32 degrees.
  CAngle turn;
  record.GetFollowTurn(&turn, TWOPLAYER_FOLLOW_STORE, &Object(1));
  EXPECT_NEAR(turn.Value(), 328 * kDeg, 1e-4);
  // The stored values are fetched once, then zero; another mode keeps nothing.
  CFVector3 fetched;
  record.GetFollowOffset(TWOPLAYER_FOLLOW_FETCH, &Object(1), &fetched);
  EXPECT_NEAR(fetched.x, 50.0f, 1e-3);
  record.GetFollowOffset(TWOPLAYER_FOLLOW_FETCH, &Object(1), &fetched);
  EXPECT_EQ(fetched.x, 0.0f);
  // Offset and turn are kept apart: the offset has been fetched twice by now and the turn is still
  // there.
  record.GetFollowTurn(&turn, TWOPLAYER_FOLLOW_FETCH, &Object(1));
  EXPECT_NEAR(turn.Value(), 328 * kDeg, 1e-4);
  record.GetFollowTurn(&turn, TWOPLAYER_FOLLOW_FETCH, &Object(1));
  EXPECT_EQ(turn.Value(), 0.0f);
  record.GetFollowOffset(TWOPLAYER_FOLLOW_PEEK, &Object(1), &offset);
  EXPECT_NEAR(offset.x, 50.0f, 1e-3);
  record.GetFollowOffset(TWOPLAYER_FOLLOW_FETCH, &Object(1), &fetched);
  EXPECT_EQ(fetched.x, 0.0f);
  // A receiver of handedness 0 is turned toward the mirrored facing, -20:
  // a fifth of the shorter way from 180, +160.
  SetHandedness(1, 0);
  record.GetFollowTurn(&turn, TWOPLAYER_FOLLOW_PEEK, &Object(1));
  EXPECT_NEAR(turn.Value(), 32 * kDeg, 1e-4);
  // Less than one frame left, or no board frame: nothing.
  LOCO_GetAnimNode(1)->currentTime = 8.5f;
  // 15 - 6 - 8.5 leaves 0.5 frames. Zero is written over the 50 from before, so a caller does not
  // go on with an old value.
  record.GetFollowOffset(TWOPLAYER_FOLLOW_PEEK, &Object(1), &offset);
  EXPECT_EQ(offset.x, 0.0f);
  LOCO_GetAnimNode(1)->currentTime = 4;
  // The copy keeps gap and facing, so the missing board frame is the sole cause of the zeros.
  CTwoPlayerAnimBoard open = record;
  open.boardFrame = -1;
  open.GetFollowOffset(TWOPLAYER_FOLLOW_PEEK, &Object(1), &offset);
  EXPECT_EQ(offset.x, 0.0f);
  open.GetFollowTurn(&turn, TWOPLAYER_FOLLOW_PEEK, &Object(1));
  EXPECT_EQ(turn.Value(), 0.0f);
}

TEST_F(TwoPlayer, Animation622OfPairOneCountsItsBoardFramesSixteenLater) {
  const float w = g_RinkExtents.halfWidth;
  Place(1, w - 300, 0, 90 * kDeg);
  AI_SetLocomotionState(&Object(1), 623, 0, 1.0f, 16.0f, 6.0f, nullptr, nullptr);
  LOCO_GetAnimNode(1)->currentTime = 17;
  const CTwoPlayerAnimBoard& s4 = *BoardRecord("S4");  // 622, pair 1, contact 22, board 25
  float frames = 0;
  ASSERT_TRUE(s4.FramesToBoards(&Object(1), &frames));
  // Without the 16 the count would be 25 - 22 - 17 = -14 and no correction would come. With it 2
  // frames are left, so one step covers half the remaining way.
  EXPECT_EQ(frames, 25 - 22 - 17 + 16.0f);
  CFVector3 offset;
  s4.GetFollowOffset(TWOPLAYER_FOLLOW_PEEK, &Object(1), &offset);
  EXPECT_NEAR(offset.x, (300 - s4.boardGap) / 2, 1e-3);
  // The same animation made for pair 3 (S3) counts from frame 0.
  const CTwoPlayerAnimBoard& s3 = *BoardRecord("S3");
  // FramesToBoards succeeds with a negative count, here -7, so a true result does not mean that
  // frames are left; the caller has to look at the number.
  ASSERT_TRUE(s3.FramesToBoards(&Object(1), &frames));
  EXPECT_EQ(frames, 16 - 6 - 17.0f);
}

// The situation and the base match in double precision, from the positions,
// velocities and facings alone.
struct ModelAnswer {
  bool match;
  double score;
  double margin;  // the least distance of a compared quantity from its bound
};

// fmod keeps the sign, so -1 stays -1 and needs a full turn added, which gives 5.283.
double Wrap2Pi(double a) {
  a = std::fmod(a, 2 * M_PI);
  return a < 0 ? a + 2 * M_PI : a;
}
// The shorter way round, from 0 to pi: 6 radians become 0.283.
double TurnSize(double a) {
  a = Wrap2Pi(a);
  return a > M_PI ? 2 * M_PI - a : a;
}

// Repeats the base match for equal handedness pairs, without mirroring: the facing tolerance, then
// the two speed windows, the reach and last the score. ax to af, accel and vmax belong to the
// initiator, bx to bf to the receiver.
ModelAnswer Model(const CTwoPlayerAnimOpen& r, double ax, double az, double avx, double avz, double af, double bx,
                  double bz, double bvx, double bvz, double bf, double accel, double vmax) {
  const double t = 2.0;
  // Positions are carried t steps ahead for the bearing, which is then made relative to the
  // receiver's facing. The gap further down uses the present positions.
  const double bearing = Wrap2Pi(std::atan2((ax - bx) + (avx - bvx) * t, (az - bz) + (avz - bvz) * t) - bf);
  const double facing = Wrap2Pi(af - bf);
  const double sa = std::hypot(avx, avz), sb = std::hypot(bvx, bvz);
  // The margin starts far above any real value and shrinks with each comparison made. An early
  // return leaves out the later ones, which had no say in the answer.
  ModelAnswer out{false, 0, 1e9};
  const double m1 = TurnSize(r.bearing.Value() - bearing);
  const double m2 = TurnSize(facing - r.facingDifference.Value());
  out.margin = std::min(out.margin, std::fabs(m2 - r.facingTolerance.Value()));
  if (m2 >= r.facingTolerance.Value()) return out;
  const double v = r.initiatorSpeed, w = r.receiverSpeed;
  if (v >= 0) {
    const double lo = v >= 20 ? 0.6 * v : 0, hi = v >= 15 ? 1.4 * v : v + 12;
    out.margin = std::min({out.margin, std::fabs(sa - lo), std::fabs(sa - hi)});
    if (sa < lo || sa > hi) return out;
  }
  if (w >= 0) {
    const double lo = w >= 15 ? 0.6 * w : 0, hi = w >= 13 ? w + 27 : w + 17;
    out.margin = std::min({out.margin, std::fabs(sb - lo), std::fabs(sb - hi)});
    if (sb < lo || sb > hi) return out;
  }
  // T stays at least 1, so a contact inside the look-ahead still leaves a step and the division by
  // T stays finite.
  const double T = std::max(r.contactFrame - t, 1.0);
  const double h = bf + r.bearing.Value();
  const double dx = bx + r.distance * std::sin(h) - ax, dz = bz + r.distance * std::cos(h) - az;
  const double L = std::hypot(dx, dz);
  // Relative speed along the line to the target, negative when he draws away. L is a divisor, so
  // the initiator must not already stand on the target.
  const double c = ((avx - bvx) * dx + (avz - bvz) * dz) / L;
  double a = accel;
  // The acceleration is cut so that the speed after T steps ends at vmax: from 0, 15 x 4 = 60 is
  // over 20, so a becomes 20 / 4 = 5. If c is above vmax already, a turns negative and he slows
  // down.
  if (c + a * T > vmax) a = (vmax - c) / T;
  const double reach = T * (c + a * T * 0.5);
  out.margin = std::min(out.margin, std::fabs(reach - 0.4 * L));
  if (reach < 0.4 * L) return out;
  out.match = true;
  // 0.1 radians of bearing error cost 50, as much as 5 of speed error or 50 units of gap; the same
  // facing error costs 30. The bearing costs score but refuses nothing. An open reference of -1
  // still adds 10 x (speed + 1).
  out.score = (std::fabs(v - sa) + std::fabs(w - sb)) * 10 + m1 * 500 + m2 * 300 + L + 1000;
  return out;
}

TEST_F(TwoPlayer, TheMatchAgreesWithADoublePrecisionModelOnRandomPairs) {
  std::mt19937 random(116);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const auto between = [&](float lo, float hi) { return lo + (hi - lo) * unit(random); };
  int matched = 0, refused = 0;
  for (int i = 0; i < 3000; ++i) {
    CTwoPlayerAnimOpen r = OpenRecord();
    r.initiatorSpeed = unit(random) < 0.2f ? -1.0f : between(5, 58);
    r.receiverSpeed = unit(random) < 0.2f ? -1.0f : between(5, 58);
    r.distance = between(54, 256);
    r.bearing = CAngle(between(0, 2 * kPi));
    r.facingDifference = CAngle(between(0, 2 * kPi));
    r.facingTolerance = CAngle(between(0.5f, 1.6f));
    r.contactFrame = between(4, 22);
    // x stays within 1400 and z within 2400 of centre ice, which keeps the pair clear of the
    // boards, as the check of nearBoards confirms. The model has no board terms.
    const float bx = between(-1000, 1000), bz = between(-2000, 2000), bf = between(0, 2 * kPi);
    const float ax = bx + between(-400, 400), az = bz + between(-400, 400), af = between(0, 2 * kPi);
    const float avx = between(-40, 40), avz = between(-40, 40), bvx = between(-40, 40), bvz = between(-40, 40);
    Place(1, bx, bz, bf);
    Place(21, ax, az, af);
    SetVelocity(1, bvx, bvz);
    SetVelocity(21, avx, avz);
    Tact(21).fields.acceleration = between(0, 4);
    Tact(21).fields.maxSpeed = between(20, 60);
    TwoPlayerSituation s;
    TWOPLAYER_DescribeSituation(&s, &Object(21), &Object(1));
    ASSERT_EQ(s.nearBoards, 0);
    float score = 0;
    const bool match = r.Match(s, &Object(21), &Object(1), &score);
    const ModelAnswer model = Model(r, ax, az, avx, avz, af, bx, bz, bvx, bvz, bf, Tact(21).fields.acceleration,
                                    Tact(21).fields.maxSpeed);
    if (model.margin < 1e-3) continue;  // too near a bound for single precision to agree
    ASSERT_EQ(match, model.match) << "case " << i;
    if (match) {
      EXPECT_NEAR(score, model.score, 1e-4 * model.score) << "case " << i;
      ++matched;
    } else {
      ++refused;
    }
  }
  // Both answers must turn up often, or agreement with the model would prove little.
  EXPECT_GT(matched, 100);
  EXPECT_GT(refused, 100);
}

// Side 1 is +z, 2 is -x, 3 is -z, 4 is +x and 0 none. The limit is exclusive, so a clearance of
// 100 is not near, and in a corner close to both the side boards win.
TEST_F(TwoPlayer, NearBoardSideReportsTheSideBoardsBeforeTheEnds) {
  const float w = g_RinkExtents.halfWidth, l = g_RinkExtents.halfLength;
  const struct {
    float x, z;
    int side;
  } rows[] = {
      {0, 0, 0},          {-w + 99, 0, 2},       {w - 99, 0, 4},      {0, -l + 99, 3},    {0, l - 99, 1},
      {-w + 100, 0, 0},   {-w + 50, -l + 50, 2}, {w - 50, l - 50, 4}, {w - 50, -l + 50, 4},
  };
  for (const auto& r : rows) {
    Place(1, r.x, r.z);
    EXPECT_EQ(TWOPLAYER_NearBoardSide(&Object(1), 100), r.side) << r.x << " " << r.z;
  }
}

// The row with key -1 ends the table, so key 7 behind it is not found. Key 3 has frames 10 and 30:
// the window 11 to 30 stops short of the second, 11 to 30.5 takes it in. An empty window such as
// 20 to 20 holds nothing, and a null table gives false.
TEST_F(TwoPlayer, FrameInWindowFindsAKeysFrameFromInclusiveToExclusive) {
  const TwoPlayerFrameRow table[] = {{3, 10}, {5, 20}, {3, 30}, {-1, 0}, {7, 40}};
  const struct {
    int key;
    float from, to;
    bool in;
  } rows[] = {{3, 10, 11, true}, {3, 9.5f, 10, false}, {3, 11, 30, false}, {3, 11, 30.5f, true},
              {5, 20, 20, false}, {7, 0, 100, false}, {4, 0, 100, false}};
  for (const auto& r : rows) EXPECT_EQ(TWOPLAYER_FrameInWindow(table, r.key, r.from, r.to), r.in) << r.key;
  EXPECT_FALSE(TWOPLAYER_FrameInWindow(nullptr, 3, 0, 100));
}

}  // namespace

namespace {

// A defender steps up on a carrier in open ice as checks start in a match:
// from a stand or skating at up to 25 a step, the carrier standing or at up
// to 40. The
// shipped rows give him an open-ice body-check pair (a check animation 470,
// 472 or 474), placed as B13 wants him.
TEST_F(TwoPlayer, ACheckerSteppingUpOnASkatingCarrierFindsAnOpenIcePair) {
  SetHandedness(1, 1);
  SetHandedness(21, 1);
  const CTwoPlayerAnim& b13 = *RowRecord("B13");
  // The receiver stands at the origin with facing 0, so the record's relative angles serve as
  // world angles, and the checker skates the way he faces.
  const float b = b13.bearing.Value(), f = b13.facingDifference.Value();
  const struct {
    float checker, carrier;
  } rows[] = {{0, 30}, {6, 30}, {6, 5.6f}, {6, 0}, {25, 20}, {25, 40}};
  for (const auto& r : rows) {
    Place(1, 0, 0);
    SetVelocity(1, 0, r.carrier);
    Place(21, b13.distance * std::sin(b), b13.distance * std::cos(b), f);
    SetVelocity(21, r.checker * std::sin(f), r.checker * std::cos(f));
    // The search covers the whole of list 1, not B13 alone, so another row may win at some speeds;
    // hence three animations are accepted. A null would mean that no check starts.
    const CTwoPlayerAnim* pair = TWOPLAYER_FindBest(TWOPLAYER_GetCheckList(1), &Object(21), &Object(1));
    ASSERT_NE(pair, nullptr) << r.checker << " on " << r.carrier;
    EXPECT_TRUE(pair->initiatorAnimation == 470 || pair->initiatorAnimation == 472 || pair->initiatorAnimation == 474)
        << pair->initiatorAnimation;
  }
}

}  // namespace
