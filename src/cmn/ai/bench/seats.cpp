/*
 * Keeps a table of bench and box rows for both teams in step with each player's off-ice state,
 * control mode, active flag and off-ice bytes. Seating writes the player's handle into a row and,
 * only when asked to place, also holds his body on the seat and sets how he is shown. It does not
 * search for an older entry of his, so whoever moves a player must empty or overwrite his old
 * seat. SEATS_Reset has to run before the rows are used, because zeroed rows would read as player
 * 0 on every seat.
 */
#include "cmn/ai/bench/seats.h"

#include <algorithm>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/runtime/print.h"

SeatTable g_Seats;

namespace {
constexpr float kBenchFirstZ = 324.0f;
constexpr float kBenchSpacing = 128.016f;
constexpr float kBoxFirstZ = 490.08f;
constexpr float kBoxSpacing = 135.0f;
constexpr int kSeatedAnimation = 226;
constexpr int kStandUpAnimation = 380;
constexpr int kSeatTiming = 16;
constexpr int kPlayers = 40;

// The mask keeps the result at 0 or 1, the two rows each table has.
int teamOf(const CAIObject* player) { return player->fields.teamIndex & 1; }

Skater* recordOf(const CAIObject* player) { return SKATER_Get(player->Handle()); }

// Handles from 40 up have no entry in controlMode, so they are turned away before the write.
// SEATS_GetControlMode answers from this copy, so the table and the actor must be set together.
void setControlMode(const CAIObject* player, int mode) {
  if (player->Handle() >= kPlayers) return;
  g_Seats.controlMode[player->Handle()] = uint8_t(mode);
  ACTOR_SetControlMode(player->Handle(), mode);
}

void setOffIceBytes(CAIObject* player, uint8_t on) { player->fields.offIce = player->fields.offIceCollisions = on; }

// Gives the lowest index that holds the handle, or -1. Handles are compared as bytes and 255 marks
// an empty seat, so the same search finds free seats: in a row of 7, 255, 12 the handle 12 gives 2
// and SEAT_EMPTY gives 1.
int findIn(const uint8_t* row, int count, int handle) {
  const uint8_t* at = std::find(row, row + count, uint8_t(handle));
  return at == row + count ? -1 : int(at - row);
}

int firstEmpty(const uint8_t* row, int count) { return findIn(row, count, SEAT_EMPTY); }

void sitDown(CAIObject* player) {
  AI_SetLocomotionStateTimed(player, kSeatedAnimation, kSeatTiming, nullptr, nullptr, 1.0f, 0.0f);
}

void standUp(CAIObject* player) {
  AI_SetLocomotionStateTimed(player, kStandUpAnimation, kSeatTiming, nullptr, nullptr, 1.0f, 0.0f);
}

CAIObject* objectOf(uint8_t handle) { return handle == SEAT_EMPTY ? nullptr : AI_GetObject(handle); }

bool anyoneInBox() {
  for (int handle = 0; handle < kPlayers; ++handle)
    if (SEATS_PlacementOf(SKATER_Get(handle)) == SEAT_IN_BOX) return true;
  return false;
}

// A changed-off player of the team who has no bench seat yet.
bool awaitingSeat(int team) {
  // Handles come in blocks of 20: team 0 has 0 to 19, team 1 has 20 to 39.
  for (int handle = team * 20; handle < team * 20 + 20; ++handle) {
    const Skater* record = SKATER_Get(handle);
    if (SEATS_PlacementOf(record) != SEAT_CHANGED_OFF) continue;
    if (record->offIceMovementState != OFFICE_ON_BENCH && record->offIceMovementState != OFFICE_HIDDEN_BENCH)
      return true;
  }
  return false;
}

// The first `visible` seats of a row take the next occupied seats after
// them (up to `last`); seat() places a player who came from a hidden seat.
template <typename SeatFn>
void compactRow(uint8_t* row, int visible, int last, SeatFn seat) {
  // Each gap takes the nearest occupant behind it, which keeps the sitters in order. With 3
  // visible seats and a row of A, empty, C, D, seat 1 takes C without placing him; seat 2 then
  // takes D, who came from index 3 and is placed.
  for (int k = 0; k < visible; ++k) {
    if (row[k] != SEAT_EMPTY) continue;
    int from = k + 1;
    while (from <= last && row[from] == SEAT_EMPTY) ++from;
    // Nobody sits behind this gap, so no later gap could be filled either.
    if (from > last) return;
    CAIObject* occupant = objectOf(row[from]);
    // The old seat is emptied before seat() writes the new one; otherwise the handle would stand
    // in the row twice.
    row[from] = SEAT_EMPTY;
    if (occupant) seat(k, occupant, from >= visible);
    else row[k] = SEAT_EMPTY;
  }
}
}  // namespace

void SEATS_SetOffIceState(const CAIObject* player, int state) {
  if (Skater* record = recordOf(player)) record->offIceMovementState = state;
}

int SEATS_GetOffIceState(const CAIObject* player) {
  const Skater* record = recordOf(player);
  return record ? record->offIceMovementState : OFFICE_IN_PLAY;
}

int SEATS_PlacementOf(const Skater* record) {
  if (!record) return SEAT_IN_PLAY;
  switch (record->placementStatus) {
    case 1:
    case 2: return SEAT_CHANGED_OFF;
    case 3: return SEAT_IN_BOX;
    case 4: return SEAT_OUT;
    default: return SEAT_IN_PLAY;
  }
}

int BENCH_FindSeat(int handle) {
  const int team = SKATER_TeamOf(handle);
  return team < 0 ? -1 : findIn(g_Seats.bench[team], SEATS_BENCH, handle);
}

int BOX_FindSeat(int handle) {
  const int team = SKATER_TeamOf(handle);
  return team < 0 ? -1 : findIn(g_Seats.box[team], SEATS_BOX, handle);
}

int SEATS_GetControlMode(int handle) {
  return handle >= 0 && handle < kPlayers ? int(g_Seats.controlMode[handle]) : int(SEAT_CONTROL_AI);
}

void SEATS_Reset() {
  std::fill(&g_Seats.bench[0][0], &g_Seats.bench[0][0] + 2 * SEATS_BENCH, SEAT_EMPTY);
  std::fill(&g_Seats.box[0][0], &g_Seats.box[0][0] + 2 * SEATS_BOX, SEAT_EMPTY);
  std::fill(std::begin(g_Seats.controlMode), std::end(g_Seats.controlMode), uint8_t(SEAT_CONTROL_AI));
  // Only visible seats have a stored z. Bench seats run away from z 0, from 324 and 452.016 up to
  // 1348.128 for seat 8, and team 1 has the same values negated.
  for (int j = 0; j < SEATS_BENCH_VISIBLE; ++j) {
    g_Seats.benchZ[0][j] = kBenchFirstZ + kBenchSpacing * float(j);
    g_Seats.benchZ[1][j] = -kBenchFirstZ - kBenchSpacing * float(j);
  }
  // Box seats run the other way, toward z 0: 490.08, 355.08 and 220.08, negated for team 1.
  for (int j = 0; j < SEATS_BOX_VISIBLE; ++j) {
    g_Seats.boxZ[0][j] = kBoxFirstZ - kBoxSpacing * float(j);
    g_Seats.boxZ[1][j] = -kBoxFirstZ + kBoxSpacing * float(j);
  }
}

// A seat of -1, the answer of a search in a full row, is refused and changes nothing. With place
// false only the row entry is written, while position, control mode and off-ice state stay as they
// were. The off-ice bytes are left to the caller.
void BENCH_Seat(int seat, CAIObject* player, int team, bool place) {
  if (!player || seat < 0 || seat >= SEATS_BENCH || team < 0 || team > 1) return;
  g_Seats.bench[team][seat] = uint8_t(player->Handle());
  if (!place) return;
  const bool visible = seat < SEATS_BENCH_VISIBLE;
  BENCH_HoldOnSeat(BENCH_GetLineDistance(), visible ? g_Seats.benchZ[team][seat] : 0.0f, BENCH_GetFacing(), player);
  // A hidden seat has no z of its own, so the player is held at z 0 and made inactive instead of
  // being shown sitting.
  if (!visible) {
    setControlMode(player, SEAT_CONTROL_HIDDEN);
    SEATS_SetOffIceState(player, OFFICE_HIDDEN_BENCH);
    player->fields.active = 0;
    return;
  }
  setControlMode(player, SEAT_CONTROL_IN_PLACE);
  SEATS_SetOffIceState(player, OFFICE_ON_BENCH);
  player->fields.active = 1;
  sitDown(player);
}

void BENCH_SendOff(CAIObject* player) {
  if (!player) return;
  // No row is touched here: the player is put out of sight without taking a seat.
  BENCH_HoldOnSeat(BENCH_GetLineDistance(), 0.0f, BENCH_GetFacing(), player);
  setControlMode(player, SEAT_CONTROL_HIDDEN);
  SEATS_SetOffIceState(player, OFFICE_SENT_AWAY);
  player->fields.active = 0;
}

void BENCH_Enter(CAIObject* player, bool place) {
  if (!player) return;
  if (SEATS_PlacementOf(recordOf(player)) == SEAT_OUT) {
    BENCH_SendOff(player);
    return;
  }
  const int team = teamOf(player);
  int seat = findIn(g_Seats.bench[team], SEATS_BENCH, player->Handle());
  // A player who already has a seat keeps it, so entering twice does not use up a second one.
  if (seat < 0) seat = firstEmpty(g_Seats.bench[team], SEATS_BENCH);
  if (seat < 0) {
    PRINT_print(PRINT_GENERAL, "BENCH_Enter - no free seat for %d\n", player->Handle());
    return;
  }
  BENCH_Seat(seat, player, team, place);
  setOffIceBytes(player, 1);
  PRINT_print(PRINT_GENERAL, "BENCH_Enter - player %d sits on team %d's bench seat %d\n", player->Handle(), team,
              seat);
}

void BENCH_Leave(CAIObject* player, bool animate) {
  if (!player) return;
  const int seat = BENCH_FindSeat(player->Handle());
  if (seat >= 0) g_Seats.bench[teamOf(player)][seat] = SEAT_EMPTY;
  setControlMode(player, SEAT_CONTROL_AI);
  // A player from a hidden seat is back in play, seen and updated again.
  player->fields.active = 1;
  // At other times the off-ice bytes stay set; SEATS_SortForFaceoff clears them for an on-ice
  // player whose record still has a bench state.
  if (AI_IsPlayLive() || GAME_IsShootout()) setOffIceBytes(player, 0);
  if (animate) standUp(player);
  else BENCH_StepOntoIce(player);
}

void BENCH_MoveToVisibleSeat(CAIObject* player) {
  if (!player || GAME_IsWhistleBlown()) return;
  const int team = teamOf(player);
  uint8_t* row = g_Seats.bench[team];
  const int own = findIn(row, SEATS_BENCH, player->Handle());
  // Covers a player without a seat (-1) as well as one who already sits on a visible seat.
  if (own < SEATS_BENCH_VISIBLE) return;
  for (int seat = 0; seat < SEATS_BENCH_VISIBLE; ++seat) {
    if (row[seat] != SEAT_EMPTY && ACTOR_IsInDesiredSlot(row[seat])) continue;
    CAIObject* occupant = objectOf(row[seat]);
    // The two trade seats. If the player holds 12 and a staying team-mate holds 1, the team-mate
    // is written over entry 12 and then the player over entry 1, so each handle stands in the row
    // once.
    if (occupant) BENCH_Seat(own, occupant, team, true);
    else row[own] = SEAT_EMPTY;
    BENCH_Seat(seat, player, team, true);
    return;
  }
  // Everyone on the visible seats is on the move: he takes the first empty
  // seat, and leaves his hidden one so that he holds only one.
  const int empty = firstEmpty(row, SEATS_BENCH);
  // Visible seats are all taken at this point, so a free seat can only be a hidden one. He moves
  // forward only: from 12 to 10, but not to 15.
  if (empty < 0 || empty > own) return;
  row[own] = SEAT_EMPTY;
  BENCH_Seat(empty, player, team, true);
}

void BOX_Seat(bool place, int team, CAIObject* player, int seat) {
  if (!player || seat < 0 || seat >= SEATS_BOX || team < 0 || team > 1) return;
  g_Seats.box[team][seat] = uint8_t(player->Handle());
  if (!place) return;
  const bool visible = seat < SEATS_BOX_VISIBLE;
  // The box lies across the rink from the bench, hence the negated line distance. Visible and
  // hidden box sitters share one off-ice state, where the bench has two.
  BENCH_HoldOnSeat(-BENCH_GetLineDistance(), visible ? g_Seats.boxZ[team][seat] : 0.0f, BOX_GetFacing(), player);
  SEATS_SetOffIceState(player, OFFICE_IN_BOX);
  if (!visible) {
    setControlMode(player, SEAT_CONTROL_HIDDEN);
    player->fields.active = 0;
    return;
  }
  setControlMode(player, SEAT_CONTROL_IN_PLACE);
  player->fields.active = 1;
  sitDown(player);
}

void BOX_Enter(CAIObject* player) {
  if (!player) return;
  // Set before the search, so the record says he is in the box even when the row turns out to be
  // full.
  SEATS_SetOffIceState(player, OFFICE_IN_BOX);
  const int team = teamOf(player);
  int seat = findIn(g_Seats.box[team], SEATS_BOX, player->Handle());
  if (seat < 0) seat = firstEmpty(g_Seats.box[team], SEATS_BOX);
  if (seat < 0) {
    PRINT_print(PRINT_GENERAL, "BOX_Enter - no free seat for %d\n", player->Handle());
    return;
  }
  BOX_Seat(true, team, player, seat);
  setOffIceBytes(player, 1);
}

void BOX_Leave(CAIObject* player, bool animate) {
  if (!player) return;
  const int seat = BOX_FindSeat(player->Handle());
  if (seat >= 0) g_Seats.box[teamOf(player)][seat] = SEAT_EMPTY;
  setControlMode(player, SEAT_CONTROL_AI);
  player->fields.active = 1;
  if (AI_IsPlayLive()) setOffIceBytes(player, 0);
  if (animate) {
    standUp(player);
    return;
  }
  SEATS_SetOffIceState(player, OFFICE_IN_PLAY);
  BOX_StepOntoIce(player);
}

void BOX_MoveToFront(CAIObject* player) {
  if (!player) return;
  const int team = teamOf(player);
  const int seat = BOX_FindSeat(player->Handle());
  // Covers both no seat (-1) and the front seat (0).
  if (seat < 1) return;
  uint8_t* row = g_Seats.box[team];
  // The front sitter overwrites the mover's old entry. With nobody in front that entry must be
  // emptied, or the mover would hold two seats.
  if (CAIObject* front = objectOf(row[0])) BOX_Seat(true, team, front, seat);
  else row[seat] = SEAT_EMPTY;
  BOX_Seat(true, team, player, 0);
}

void SEATS_SeatEveryone() {
  for (int handle = 0; handle < kPlayers; ++handle) {
    CAIObject* player = AI_GetObject(handle);
    if (player && !ACTOR_IsInOnIceSlot(handle) && SEATS_PlacementOf(SKATER_Get(handle)) != SEAT_OUT)
      BENCH_Enter(player, true);
  }
}

void SEATS_SortForFaceoff() {
  for (int handle = 0; handle < kPlayers; ++handle) {
    CAIObject* player = AI_GetObject(handle);
    if (!player) continue;
    const int placement = SEATS_PlacementOf(SKATER_Get(handle));
    if (ACTOR_IsInOnIceSlot(handle)) {
      const int seat = BENCH_FindSeat(handle);
      if (seat >= 0) g_Seats.bench[teamOf(player)][seat] = SEAT_EMPTY;
      // The state is tested besides the row because a player can have given up his seat while his
      // record still has a bench state.
      if (seat >= 0 || SEATS_GetOffIceState(player) == OFFICE_ON_BENCH ||
          SEATS_GetOffIceState(player) == OFFICE_HIDDEN_BENCH) {
        SEATS_SetOffIceState(player, OFFICE_IN_PLAY);
        setControlMode(player, SEAT_CONTROL_AI);
        setOffIceBytes(player, 0);
        player->fields.active = 1;
      }
    } else if ((placement == SEAT_IN_PLAY || placement == SEAT_CHANGED_OFF) && BENCH_FindSeat(handle) < 0 &&
               BOX_FindSeat(handle) < 0) {
      BENCH_Enter(player, true);
    }
  }
}

void SEATS_Compact() {
  for (int team = 0; team < 2; ++team) {
    // While a changed-off player is still on his way, only seats 0 to 8 close up. Hidden sitters
    // then stay back and leave the free visible seat to him.
    const int last = awaitingSeat(team) ? SEATS_BENCH_VISIBLE - 1 : SEATS_BENCH - 1;
    compactRow(g_Seats.bench[team], SEATS_BENCH_VISIBLE, last,
               [team](int seat, CAIObject* occupant, bool place) { BENCH_Seat(seat, occupant, team, place); });
  }
  // One player in the box of either team holds up the closing of both box rows.
  if (anyoneInBox()) return;
  for (int team = 0; team < 2; ++team)
    compactRow(g_Seats.box[team], SEATS_BOX_VISIBLE, SEATS_BOX - 1,
               [team](int seat, CAIObject* occupant, bool place) { BOX_Seat(place, team, occupant, seat); });
}

namespace {
// A visible sitter is placed by the restart; a hidden one is put out of sight now.
void seatOnBench(int seat, CAIObject* player, int team) {
  BENCH_Seat(seat, player, team, seat >= SEATS_BENCH_VISIBLE);
}
}  // namespace

void SEATS_RebuildFromRecords() {
  SEATS_Reset();
  // Players due on the ice at the faceoff take no seat: the faceoff's sort
  // puts them in play whatever their state says.
  auto seatable = [](int handle) -> CAIObject* {
    CAIObject* player = AI_GetObject(handle);
    return player && !ACTOR_IsInOnIceSlot(handle) && !ACTOR_IsInDesiredSlot(handle) ? player : nullptr;
  };
  for (int handle = 0; handle < kPlayers; ++handle) {
    CAIObject* player = seatable(handle);
    if (!player) continue;
    const int team = teamOf(player);
    switch (SEATS_GetOffIceState(player)) {
      case OFFICE_ON_BENCH: seatOnBench(firstEmpty(g_Seats.bench[team], SEATS_BENCH), player, team); break;
      case OFFICE_IN_BOX: BOX_Seat(false, team, player, firstEmpty(g_Seats.box[team], SEATS_BOX)); break;
      // This moves on to the next player, so the off-ice bytes below are set for bench and box
      // sitters only.
      default: continue;
    }
    setOffIceBytes(player, 1);
  }
  // The hidden seats follow the visible ones, so a visible sitter keeps his place.
  for (int handle = 0; handle < kPlayers; ++handle) {
    CAIObject* player = seatable(handle);
    if (!player || SEATS_GetOffIceState(player) != OFFICE_HIDDEN_BENCH) continue;
    const int team = teamOf(player);
    uint8_t* row = g_Seats.bench[team];
    const int hidden = findIn(row + SEATS_BENCH_VISIBLE, SEATS_BENCH - SEATS_BENCH_VISIBLE, SEAT_EMPTY);
    // The search began at the first hidden seat, so its result is shifted by 9: a result of 2 is
    // seat 11. With the hidden seats full he takes any free seat of the row.
    seatOnBench(hidden < 0 ? firstEmpty(row, SEATS_BENCH) : SEATS_BENCH_VISIBLE + hidden, player, team);
    setOffIceBytes(player, 1);
  }
}
