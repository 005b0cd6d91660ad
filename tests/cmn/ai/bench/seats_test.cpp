// Bench and penalty-box seats: the seat table, seating, leaving, moving
// forward and the one-seat-per-player rule.
#include <gtest/gtest.h>

#include <random>

#include "anim/player/player_part.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "cmn/ai/bench/bench_fixture.h"

namespace {

class Seats : public BenchWorld {};

TEST_F(Seats, AResetEmptiesEverySeatAndLaysTheBenchesAlongTheBoards) {
  // A seat is filled first, so the emptiness checked below has to come from the reset and not from
  // the state the test started in.
  g_Seats.bench[1][3] = 7;
  SEATS_Reset();
  for (int team = 0; team < 2; ++team) {
    for (uint8_t seat : g_Seats.bench[team]) EXPECT_EQ(seat, SEAT_EMPTY);
    for (uint8_t seat : g_Seats.box[team]) EXPECT_EQ(seat, SEAT_EMPTY);
  }
  // Nine visible bench places span 324 to 1348.128, an average of 128.016 a seat, and team 1
  // mirrors them across z 0. The box runs the other way: z shrinks from 490.08 at seat 0 to 220.08
  // at seat 2.
  EXPECT_FLOAT_EQ(g_Seats.benchZ[0][0], 324.0f);
  EXPECT_FLOAT_EQ(g_Seats.benchZ[0][8], 1348.128f);
  EXPECT_FLOAT_EQ(g_Seats.benchZ[1][0], -324.0f);
  EXPECT_FLOAT_EQ(g_Seats.benchZ[1][8], -1348.128f);
  EXPECT_FLOAT_EQ(g_Seats.boxZ[0][0], 490.08f);
  EXPECT_FLOAT_EQ(g_Seats.boxZ[0][2], 220.08f);
  EXPECT_FLOAT_EQ(g_Seats.boxZ[1][2], -220.08f);
}

TEST_F(Seats, ATenthPlayerOnAFullBenchIsHiddenOnTheBenchLine) {
  // Each entry takes the lowest empty seat, so handle and seat number agree. Seats 0 to 8 are
  // visible; handle 9 still gets a seat in the table, but one past the visible places.
  for (int handle = 0; handle < 10; ++handle) BENCH_Enter(&Object(handle), true);
  for (int handle = 0; handle < 9; ++handle) {
    EXPECT_EQ(g_Seats.bench[0][handle], handle);
    EXPECT_EQ(OffIce(handle), OFFICE_ON_BENCH);
    EXPECT_EQ(SEATS_GetControlMode(handle), SEAT_CONTROL_IN_PLACE);
  }
  EXPECT_EQ(BENCH_FindSeat(9), 9);
  EXPECT_EQ(OffIce(9), OFFICE_HIDDEN_BENCH);
  EXPECT_EQ(Object(9).fields.active, 0);
  EXPECT_EQ(SEATS_GetControlMode(9), SEAT_CONTROL_HIDDEN);
  EXPECT_FLOAT_EQ(Traj(9).Position().x, 2234.0f);
  // A hidden player is parked at z 0 on the bench line, whereas a visible one takes the z of his
  // own seat, as player 4 shows below.
  EXPECT_FLOAT_EQ(Traj(9).Position().z, 0.0f);
  EXPECT_EQ(Traj(9).Facing().Value(), g_Angle270.Value());
  EXPECT_EQ(Object(9).fields.offIce, 1);
  EXPECT_FLOAT_EQ(Traj(4).Position().z, g_Seats.benchZ[0][4]);
  EXPECT_EQ(Object(4).fields.active, 1);
}

TEST_F(Seats, EnteringAgainKeepsTheSeatHeld) {
  BENCH_Enter(&Object(3), true);
  BENCH_Enter(&Object(23), true);
  BENCH_Enter(&Object(5), true);
  // Player 5 holds seat 1 here. Freeing seat 0 sets the trap: an entry that looked for an empty
  // seat before looking for the player would move him to 0.
  g_Seats.bench[0][0] = SEAT_EMPTY;
  BENCH_Enter(&Object(5), true);
  EXPECT_EQ(BENCH_FindSeat(5), 1);
  EXPECT_EQ(g_Seats.bench[0][0], SEAT_EMPTY);
  EXPECT_EQ(BENCH_FindSeat(23), 0) << "team 1 has its own row";
}

TEST_F(Seats, APlayerOutOfTheMatchIsSentAwayWithoutASeat) {
  SKATER_Get(6)->placementStatus = 4;
  BENCH_Enter(&Object(6), true);
  EXPECT_EQ(BENCH_FindSeat(6), -1);
  EXPECT_EQ(OffIce(6), OFFICE_SENT_AWAY);
  EXPECT_EQ(Object(6).fields.active, 0);
  EXPECT_FLOAT_EQ(Traj(6).Position().z, 0.0f);
}

TEST_F(Seats, MovingToTheFrontOfTheBoxSwapsWithSeatZeroAndSeatZeroStays) {
  BOX_Enter(&Object(1));
  BOX_Enter(&Object(2));
  // Player 1 is already in seat 0, so this call must change nothing; the second call, for player 2
  // in seat 1, does the real swap.
  BOX_MoveToFront(&Object(1));
  EXPECT_EQ(BOX_FindSeat(1), 0);
  EXPECT_EQ(BOX_FindSeat(2), 1);
  BOX_MoveToFront(&Object(2));
  EXPECT_EQ(BOX_FindSeat(2), 0);
  EXPECT_EQ(BOX_FindSeat(1), 1);
  EXPECT_FLOAT_EQ(Traj(2).Position().x, -2234.0f);
  // This is the z of box seat 0, so the swap moves the body as well as the table entry.
  EXPECT_FLOAT_EQ(Traj(2).Position().z, 490.08f);
  EXPECT_EQ(Traj(2).Facing().Value(), g_Angle90.Value());
  EXPECT_EQ(OffIce(1), OFFICE_IN_BOX);
}

TEST_F(Seats, CompactingBringsAHiddenPlayerToTheFirstSeatAndPlacesHim) {
  BENCH_Seat(12, &Object(8), 0, true);
  EXPECT_EQ(Object(8).fields.active, 0);
  SEATS_Compact();
  EXPECT_EQ(g_Seats.bench[0][0], 8);
  EXPECT_EQ(g_Seats.bench[0][12], SEAT_EMPTY);
  EXPECT_FLOAT_EQ(Traj(8).Position().z, 324.0f);
  EXPECT_EQ(Object(8).fields.active, 1);
  EXPECT_EQ(OffIce(8), OFFICE_ON_BENCH);
}

TEST_F(Seats, CompactingWaitsForAChangedOffPlayerStillOnTheIce) {
  // Seats 0 to 8 are all empty, so only player 4's pending change can keep player 8 in seat 12.
  BENCH_Seat(12, &Object(8), 0, true);
  SKATER_Get(4)->placementStatus = 1;  // changed off, not yet seated
  SEATS_Compact();
  EXPECT_EQ(BENCH_FindSeat(8), 12) << "no overflow player moves ahead of him";
}

TEST_F(Seats, LeavingTheBenchEmptiesTheSeatAndClimbsOntoTheIce) {
  g_AD.whistle = 0;
  BENCH_Enter(&Object(2), true);
  BENCH_Leave(&Object(2), false);
  EXPECT_EQ(BENCH_FindSeat(2), -1);
  EXPECT_EQ(SEATS_GetControlMode(2), SEAT_CONTROL_AI);
  EXPECT_EQ(OffIce(2), OFFICE_IN_PLAY);
  EXPECT_EQ(Object(2).fields.offIce, 0);
  EXPECT_NE(ACTION_GetState(2)->flags & ACTION_BODY_DRIVEN, 0u);
}

TEST_F(Seats, APlayerLeavingAHiddenSeatIsActiveAgain) {
  g_AD.whistle = 0;
  BENCH_Seat(11, &Object(7), 0, true);
  // The seat number comes last here but first in BENCH_Seat. Box seat 5 lies beyond the visible
  // places, so player 8 starts out inactive.
  BOX_Seat(true, 0, &Object(8), 5);
  // Without an inactive start the checks after leaving would prove nothing, hence the assertions.
  ASSERT_EQ(Object(7).fields.active, 0);
  ASSERT_EQ(Object(8).fields.active, 0);
  BENCH_Leave(&Object(7), false);
  BOX_Leave(&Object(8), false);
  EXPECT_EQ(Object(7).fields.active, 1);
  EXPECT_EQ(Object(8).fields.active, 1);
  EXPECT_EQ(SEATS_GetControlMode(7), SEAT_CONTROL_AI);
  EXPECT_EQ(OffIce(8), OFFICE_IN_PLAY);
}

// Every visible occupant is on the move: the hidden player takes the first
// empty seat and must leave his hidden one (he would otherwise hold two).
TEST_F(Seats, MovingToAVisibleSeatWhenEveryoneIsOnTheMoveLeavesOneSeat) {
  g_AD.whistle = 0;
  for (int handle = 0; handle < 9; ++handle) {
    BENCH_Enter(&Object(handle), true);
    // The slot comes first and the player second; marking all nine this way leaves no settled
    // occupant to swap with.
    ACTOR_SetDesiredSlot(handle, handle, 1);
  }
  BENCH_Enter(&Object(9), true);
  BENCH_Enter(&Object(10), true);
  // Players 9 and 10 sit in hidden seats 9 and 10. Clearing 9 makes it the first empty seat of the
  // row, so player 10 moves down by one.
  g_Seats.bench[0][9] = SEAT_EMPTY;  // seat 9 frees up
  BENCH_MoveToVisibleSeat(&Object(10));
  EXPECT_EQ(BENCH_FindSeat(10), 9);
  int held = 0;
  // The whole row is counted because BENCH_FindSeat returns a single index, and a stale entry left
  // in seat 10 could go unnoticed.
  for (uint8_t seat : g_Seats.bench[0]) held += seat == 10;
  EXPECT_EQ(held, 1);
}

TEST_F(Seats, MovingToAVisibleSeatSwapsWithASettledOccupant) {
  g_AD.whistle = 0;
  for (int handle = 0; handle < 10; ++handle) BENCH_Enter(&Object(handle), true);
  // Only player 0 is on the move, so seat 0 is passed over and the swap falls on seat 1: player 9
  // goes to 1 and player 1 to hidden seat 9.
  ACTOR_SetDesiredSlot(0, 0, 1);
  BENCH_MoveToVisibleSeat(&Object(9));
  EXPECT_EQ(BENCH_FindSeat(9), 1);
  EXPECT_EQ(BENCH_FindSeat(1), 9);
  EXPECT_EQ(OffIce(1), OFFICE_HIDDEN_BENCH);
  EXPECT_FLOAT_EQ(Traj(9).Position().z, g_Seats.benchZ[0][1]);
}

// No operation in any order leaves a player in two seats of one row.
TEST_F(Seats, NoPlayerEverHoldsTwoSeatsOfARow) {
  // The fixed seed repeats the same sequence on each run, so the step printed on a failure can be
  // reached again.
  std::mt19937 random(80);
  for (int step = 0; step < 3000; ++step) {
    const int handle = int(random() % 40);
    // A skipped handle uses up its step, so fewer than 3000 operations are carried out.
    if (handle == 18 || handle == 19 || handle == 38 || handle == 39) continue;
    CAIObject* player = &Object(handle);
    g_AD.whistle = uint8_t(random() % 4 == 0);
    switch (random() % 8) {
      case 0: BENCH_Enter(player, random() % 2); break;
      case 1: BENCH_Leave(player, true); break;
      case 2: BENCH_MoveToVisibleSeat(player); break;
      case 3: BOX_Enter(player); break;
      case 4: BOX_Leave(player, true); break;
      case 5: BOX_MoveToFront(player); break;
      case 6: SEATS_Compact(); break;
      default: ACTOR_SetDesiredSlot(int(random() % 12), handle, 1); break;
    }
    for (int team = 0; team < 2; ++team) {
      // Each pair within a row is compared after each operation. Empty seats are left out, since
      // SEAT_EMPTY may repeat; bench and box are not compared with each other.
      for (int a = 0; a < SEATS_BENCH; ++a)
        for (int b = a + 1; b < SEATS_BENCH; ++b)
          if (g_Seats.bench[team][a] != SEAT_EMPTY) {
            ASSERT_NE(g_Seats.bench[team][a], g_Seats.bench[team][b]) << step;
          }
      for (int a = 0; a < SEATS_BOX; ++a)
        for (int b = a + 1; b < SEATS_BOX; ++b)
          if (g_Seats.box[team][a] != SEAT_EMPTY) {
            ASSERT_NE(g_Seats.box[team][a], g_Seats.box[team][b]) << step;
          }
    }
  }
  // The flag is global and the last step may have left it at 1.
  g_AD.whistle = 0;
}

}  // namespace

namespace {

// The control mode the seats give reaches the figure's animation part.
class SeatsWithFigures : public BenchWorld {
 protected:
  void SetUp() override {
    BenchWorld::SetUp();
    // The parts come from the animation heap, here the system's.
    ASSERT_TRUE(NSMEM_ensureinit());
    // The alias has to be in place before the part list is created, because the parts are
    // allocated from the animation category.
    MEM_aliasheap(MEMCAT_ANIMATION, MEMCAT_SYSTEM);
    ANIM_CreatePlayerPartList(nullptr, ACTOR_COUNT);
  }
  void TearDown() override {
    // Torn down in the reverse order of SetUp: the parts go before the world they were built on.
    ANIM_DestroyPlayerPartList();
      BenchWorld::TearDown();
  }
  // Reads the flag from the animation part itself, not from the seats' record, so a match shows
  // that the mode was passed on. Valid only while the part list exists.
  static int PartMode(int handle) { return ANIM_GetPlayerPartList()->GetPart(handle)->GetFlag(kFlagControlMode); }
};

TEST_F(SeatsWithFigures, SeatingAndLeavingSetTheFiguresControlMode) {
  g_AD.whistle = 0;
  // One case of each kind: a visible bench seat gives mode 1, a hidden one 0, and a visible box
  // seat 1.
  BENCH_Seat(0, &Object(1), 0, true);
  BENCH_Seat(12, &Object(2), 0, true);
  BOX_Seat(true, 0, &Object(3), 0);
  EXPECT_EQ(PartMode(1), 1);
  EXPECT_EQ(PartMode(2), 0);
  EXPECT_EQ(PartMode(3), 1);
  BENCH_Leave(&Object(1), false);
  // The last argument differs between the two leaves, yet both must end in mode 2.
  BOX_Leave(&Object(3), true);
  EXPECT_EQ(PartMode(1), 2);
  EXPECT_EQ(PartMode(3), 2);
  EXPECT_EQ(ACTOR_Figure(1)->controllerMode, 2);
}

}  // namespace
