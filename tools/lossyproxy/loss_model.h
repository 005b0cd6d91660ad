#pragma once
// The fault model of the lossy datagram proxies: each datagram is dropped,
// duplicated, held back behind the next one (reordered) or delivered, drawn
// from one seeded generator so that a run repeats, and delayed by a draw
// between the least and the most delay. The test proxy and
// gelvaro-lossyproxy both decide with it.

#include <cstdint>
#include <random>
#include <string>

struct LossRates {
  // Percentages of the datagrams.
  int drop = 0;
  int duplicate = 0;
  int reorder = 0;
  // Milliseconds.
  int delayMin = 0;
  int delayMax = 0;
};

// Parses "drop=5,dup=1,reorder=2,delay=0-40" (any of the keys, any order);
// false with the reason in error for an unknown key, a rate outside 0-100,
// rates that add past 100 or a delay range that is reversed or past 10,000 ms.
bool LossRates_Parse(const std::string& text, LossRates* rates, std::string* error);

class LossModel {
 public:
  enum Action { DELIVER, DROP, DUPLICATE, HOLD };

  LossModel(const LossRates& rates, uint32_t seed) : rates(rates), random(seed) {}
  // The fate of the next datagram; holding says a datagram is held already
  // (then none is held back).
  Action Next(bool holding);
  // Its delay in milliseconds (no draw when the range is a single value).
  int Delay();

 private:
  LossRates rates;
  std::mt19937 random;
};
