// Least trade brain: exists between a league's load and close; it never trades.
#include "cmn/leaguelogic/trade_brain.h"

#include <new>

namespace {

TradeBrain* brain = nullptr;

}  // namespace

TradeBrain* TradeBrain_Get() {
  if (!brain) brain = new (std::nothrow) TradeBrain;
  return brain;
}

void TradeBrain_Destroy() {
  delete brain;
  brain = nullptr;
}

TradeBrain* TradeBrain_Peek() { return brain; }
