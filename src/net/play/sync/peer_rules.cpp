/*
 * Counts send results to set the send interval, and packs and applies pad-slot claims held in one
 * word. NetSendInterval counts first and then runs only the rate test that fits the result, which
 * may also scale the counts. The pad-slot functions keep no state; the caller owns the slot bytes.
 */
#include "net/play/sync/peer_rules.h"

#include "net/play/comm.h"
#include "platform/runtime/print.h"

void NetLossStats::Count(bool success) {
  (success ? successes : failures) += 1;
  total += 1;
}

void NetLossStats::scaleDown() {
  if (total <= 128) return;
  failures >>= 3;
  successes >>= 3;
  // The total is summed again so that it matches the rounded parts: 20 failures and 110 successes
  // become 2 and 13, total 15.
  total = failures + successes;
}

bool NetLossStats::GoodRate() {
  // The division drops the remainder, so one failure in 101 sends still counts as none.
  const bool holds = total >= 96 && failures * 100 / total == 0;
  if (!holds) scaleDown();
  return holds;
}

bool NetLossStats::BadRate() {
  const bool holds = total >= 32 && failures * 100 / total >= 10;
  if (!holds) scaleDown();
  return holds;
}

int NetSendInterval(NetLossStats* stats, bool success, int interval, int floor, int ceiling, bool resetOnChange) {
  stats->Count(success);
  int next = interval;
  if (success) {
    if (stats->GoodRate() && interval > floor) next = interval / 2;
  } else if (stats->BadRate() && interval < ceiling) {
    next = interval * 2;
  }
  if (next != interval && resetOnChange) *stats = NetLossStats{};
  return next;
}

// Slot 2, claim, side 1, player 5 gives 0x1702.
uint32_t NetPadSlots_Word(int slot, bool claim, int side, int player) {
  return static_cast<uint32_t>(slot & 0xFF) | (claim ? 0x100u : 0u) | (static_cast<uint32_t>(side & 1) << 9) |
         (static_cast<uint32_t>(player & 0xFF) << 10);
}

bool NetPadSlots_Toggle(uint8_t* slots, uint32_t word, uint8_t* notice) {
  const int slot = static_cast<int>(word & 0xFF);
  const bool claim = word & 0x100;
  const int side = static_cast<int>(word >> 9 & 1);
  const int player = static_cast<int>(word >> 10 & 0xFF);
  // With slot below 3 and a one-bit side, the index below stays within 0 to 5.
  if (slot >= 3 || player < 1 || player > 13 || word >> 18) {
    PRINT_print(PRINT_NET, "NetPadSlots_Toggle - word %08x refused\n", word);
    return false;
  }
  uint8_t& held = slots[side * 3 + slot];
  if (!claim) {
    if (held == player) held = 0;
    return false;
  }
  if (held == player) return false;
  const bool granted = held == 0;
  if (granted) held = static_cast<uint8_t>(player);
  notice[0] = granted ? 1 : 0;
  notice[1] = static_cast<uint8_t>(slot);
  notice[2] = static_cast<uint8_t>(player);
  notice[3] = static_cast<uint8_t>(side);
  return true;
}
