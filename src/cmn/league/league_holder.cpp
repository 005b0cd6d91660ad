// Least league holder: creates no league by type yet.
#include "cmn/league/league_holder.h"

#include <new>

namespace {

LeagueHolder* holder = nullptr;

}  // namespace

bool League_CreateHolder() {
  if (holder) return false;
  holder = new (std::nothrow) LeagueHolder;
  return holder != nullptr;
}

void League_DestroyHolder() {
  delete holder;
  holder = nullptr;
}

LeagueHolder* League_GetCurrent() { return holder; }
