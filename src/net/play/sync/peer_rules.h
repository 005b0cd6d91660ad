#pragma once
// Small rules the in-game peers share: the loss statistics of their sends,
// the send-interval changes they allow, and the pad-slot claims of the
// in-game menus.

#include <cstdint>

// {failures, successes, total} of the send attempts. The good-rate test holds
// from 96 attempts on with no failure in a hundred; the bad-rate test from 32
// on with at least ten failures in a hundred. A test that does not hold
// scales the statistics down by 8 once the total passes 128.
struct NetLossStats {
  int32_t failures = 0;
  int32_t successes = 0;
  int32_t total = 0;

  void Count(bool success);
  bool GoodRate();
  bool BadRate();

 private:
  void scaleDown();
};

// Counts one send and answers the next send interval: after a success the
// good-rate test halves an interval above floor, after a failure the bad-rate
// test doubles an interval below ceiling. resetOnChange restarts the
// statistics when the interval changes (the lock-step peer, whose floor and
// ceiling of 1 keep its interval at 1; the paced peer moves between 1 and 2
// and keeps its statistics).
int NetSendInterval(NetLossStats* stats, bool success, int interval, int floor, int ceiling, bool resetOnChange);

// The six pad-slot bytes (side x 3 + slot): the number of the player holding
// each, 0 when free.
constexpr int NETPAD_SLOTS = 6;
// The packed word: bits 0-7 the slot (below 3), bit 8 claim (1) or release
// (0), bit 9 the side, bits 10-17 the player (1..13). A release clears the
// slot when that player holds it; a claim of a free slot grants it, a claim
// of a slot another player holds is refused; either fills the 4-byte notice
// {granted, slot, player, side in bit 0} and answers true. Everything else
// (a bad word, a release, a claim of one's own slot) answers false.
bool NetPadSlots_Toggle(uint8_t* slots, uint32_t word, uint8_t* notice);
uint32_t NetPadSlots_Word(int slot, bool claim, int side, int player);
