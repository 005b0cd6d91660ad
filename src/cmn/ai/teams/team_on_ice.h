#pragma once
// The on-ice record beside each team object: the seven slots (0 goalie, 1 to
// 5 skaters, 6 extra attacker) and the seven coverage positions, the three
// sorted player lists the roles rebuild each frame, the puck chaser, the
// shift timer and the attack, defence, frozen and set-up flags. Players are
// named by handle (-1 none), so the record streams as it stands.

#include <cstdint>

#include "cmn/ai/state/state_stream.h"

struct Skater;

constexpr int ONICE_SLOTS = 7;
constexpr int ONICE_GOALIE_SLOT = 0;
constexpr int ONICE_EXTRA_ATTACKER_SLOT = 6;
constexpr int ONICE_SORTED_LISTS = 3;

// Flags byte.
constexpr uint8_t ONICE_DEFENDING = 0x1;
constexpr uint8_t ONICE_ATTACKING = 0x2;
constexpr uint8_t ONICE_FROZEN = 0x8;
constexpr uint8_t ONICE_SETTING_UP = 0x10;

// A sorted player list: first and last player (handles) and three words
// (0: the reference net of list 2, 1: the count).
struct SortedPlayerList {
  int32_t head;
  int32_t tail;
  int32_t words[3];
};

class TeamOnIce {
 public:
  TeamOnIce();

  // Puts the player into the slot. The count grows when the slot was empty
  // and is not slot 0, or when it is slot 6 and held a goalie.
  void PutInSlot(Skater* skater, int slot);
  // Empties the slot; any slot but 0 lowers the count.
  void FreeSlot(int slot);
  void ClearSlots();
  // Everything back to empty except the desync descriptor.
  void Clear();
  // The occupant of a slot or coverage position, null for none or a bad index.
  Skater* SlotPlayer(int slot) const;
  Skater* CoveragePlayer(int position) const;
  bool DumpDesync(CDesyncChecker* checker);

  // Which attack frame the team and its opponent see (true: frame A).
  bool ownFrameA = false;
  int32_t slots[ONICE_SLOTS];
  int32_t coverage[ONICE_SLOTS];
  // The head of the list of slot occupants whose on-ice status is 2.
  int32_t inPositionHead = -1;
  SortedPlayerList lists[ONICE_SORTED_LISTS];
  int32_t puckChaser = -1;
  int16_t shiftFrames = 0;
  uint8_t flags = 0;
  uint8_t skaterCount = 0;
  uint8_t goalieAway = 0;
  CStateBlock block;
};
