#pragma once
// Bench and penalty-box seats: which player sits where, where each seat is,
// and the moves that put a player on a seat, take him off it, bring him
// forward when a seat frees up and swap him with a seated team-mate. A
// player holds at most one seat of a row; his seat is the lowest index that
// holds his handle.

#include <cstdint>

class CAIObject;
struct Skater;

constexpr int SEATS_BENCH = 20;
constexpr int SEATS_BENCH_VISIBLE = 9;
constexpr int SEATS_BOX = 14;
constexpr int SEATS_BOX_VISIBLE = 3;
constexpr uint8_t SEAT_EMPTY = 255;

// Where a player is, as the seats read it (see SEATS_PlacementOf).
enum SeatPlacement { SEAT_IN_PLAY = 0, SEAT_CHANGED_OFF = 1, SEAT_IN_BOX = 2, SEAT_OUT = 3 };

// The off-ice movement state of a Skater record.
enum OffIceState {
  OFFICE_IN_PLAY = 0,
  OFFICE_ON_BENCH = 1,
  OFFICE_HIDDEN_BENCH = 2,
  OFFICE_IN_BOX = 3,
  OFFICE_SENT_AWAY = 4,
  OFFICE_STEPPING_OFF = 5,
};

// Control modes of a player's animation part.
enum SeatControlMode { SEAT_CONTROL_HIDDEN = 0, SEAT_CONTROL_IN_PLACE = 1, SEAT_CONTROL_AI = 2 };

// The seat table of the match.
struct SeatTable {
  uint8_t bench[2][SEATS_BENCH];
  uint8_t box[2][SEATS_BOX];
  float benchZ[2][SEATS_BENCH_VISIBLE];
  float boxZ[2][SEATS_BOX_VISIBLE];
  // The control mode each player's animation part was last given.
  uint8_t controlMode[40];
};
extern SeatTable g_Seats;

// The actors keep finer placement codes (two bench codes, on the ice at the
// start or in play); this folds them onto the four the seats use.
int SEATS_PlacementOf(const Skater* record);
// The off-ice movement state of the player's Skater record.
void SEATS_SetOffIceState(const CAIObject* player, int state);
int SEATS_GetOffIceState(const CAIObject* player);
// -1 when the player holds no seat of that row.
int BENCH_FindSeat(int handle);
int BOX_FindSeat(int handle);
int SEATS_GetControlMode(int handle);

void SEATS_Reset();
void BENCH_Seat(int seat, CAIObject* player, int team, bool place);
void BENCH_SendOff(CAIObject* player);
void BENCH_Enter(CAIObject* player, bool place);
void BENCH_Leave(CAIObject* player, bool animate);
void BENCH_MoveToVisibleSeat(CAIObject* player);
void BOX_Seat(bool place, int team, CAIObject* player, int seat);
void BOX_Enter(CAIObject* player);
void BOX_Leave(CAIObject* player, bool animate);
void BOX_MoveToFront(CAIObject* player);
void SEATS_Compact();
// After a snapshot restore, which holds no seats: the rows are filled again
// from the players' restored off-ice states, in handle order, bench sitters
// on the visible seats first, hidden ones after them, box sitters in the box.
// A hidden sitter is put out of sight at once; the restart places the
// visible ones. Players due on the ice take no seat.
void SEATS_RebuildFromRecords();
// The match start: every dressed player still in the match who holds no
// on-ice slot sits on his team's bench.
void SEATS_SeatEveryone();
// Players who hold an on-ice slot leave their seats at once (they are put
// on the ice); every other player of the teams who is in play and holds no
// seat sits down on his bench.
void SEATS_SortForFaceoff();
