// Least league holder: holds no league until the league records exist.
#include "cmn/league/league_holder.h"

#include <new>

namespace {

struct Holder {
  League* league = nullptr;
};

Holder* holder = nullptr;

}  // namespace

bool League_CreateHolder() {
  if (holder) return false;
  holder = new (std::nothrow) Holder;
  return holder != nullptr;
}

void League_DestroyHolder() {
  delete holder;
  holder = nullptr;
}

League* League_GetCurrent() { return holder ? holder->league : nullptr; }
