/*
 * Keeps an in-memory list of free agents in step with the free-agent table. The constructor loads
 * the list; each accepted add or remove changes the table through the writer and then reads the
 * whole list again. Lookups go to the loaded list, so an index from FindPlayer holds until the
 * next accepted add or remove.
 */
#include "cmn/leaguelogic/free_agent_pool.h"

#include <algorithm>
#include <cstdio>

#include "cmn/db_/db_file_ops.h"
#include "cmn/leaguelogic/player_rating_adjustment.h"
#include "cmn/leaguelogic/rated_roster.h"
#include "platform/runtime/print.h"

namespace {

constexpr int32_t RATING_CEILING = 49;

}  // namespace

FreeAgentPool::FreeAgentPool() { reader.ReadAll(); }

int32_t FreeAgentPool::AddFreeAgent(int32_t id) {
  if (!writer.Add(id)) {
    PRINT_print(PRINT_DATABASE, "FreeAgentPool::AddFreeAgent - player %d not added\n", int(id));
    return FREE_AGENT_ADD_REFUSED;
  }
  reader.ReadAll();
  return FREE_AGENT_OK;
}

int32_t FreeAgentPool::RemoveFreeAgent(int32_t id) {
  if (!writer.Remove(id)) {
    PRINT_print(PRINT_DATABASE, "FreeAgentPool::RemoveFreeAgent - player %d not removed\n", int(id));
    return FREE_AGENT_REMOVE_REFUSED;
  }
  reader.ReadAll();
  return FREE_AGENT_OK;
}

// The list loaded from the current free-agent table (the league's own inside
// a league); the reader's own question always looks in the shipped table.
bool FreeAgentPool::IsFreeAgent(int32_t id) { return FindPlayer(id) >= 0; }

// A linear search that ends when GetRecord refuses the index past the end; of duplicate ids the
// first is returned.
int32_t FreeAgentPool::FindPlayer(int32_t id) const {
  LeaguePlayerRecord record{};
  for (int32_t n = 0; reader.GetRecord(n, &record); ++n)
    if (record.playerIndex == id) return n;
  return -1;
}

void FreeAgentPool::GetPlayerField(int32_t n, int32_t which, int32_t* out) const {
  LeaguePlayerRecord p{};
  if (!out || !reader.GetRecord(n, &p)) return;
  switch (which) {
    case FREE_AGENT_JERSEY: *out = p.jersey; break;
    case FREE_AGENT_POSITION: *out = p.position; break;
    case FREE_AGENT_PLAYER_ID: *out = p.playerIndex; break;
    case FREE_AGENT_CREATED: *out = p.source != 0 ? 1 : 0; break;
    // The overall plus its position adjustment is held to 0..49: an overall of 47 with an
    // adjustment of 4 reads 49.
    case FREE_AGENT_ADJUSTED_OVERALL:
      *out = std::clamp(int32_t(p.overall) + PlayerRating_PositionAdjustment(p.position, RATING_OVERALL, p.modifiers[0],
                                                                             p.modifiers[1], p.modifiers[2],
                                                                             p.modifiers[3]),
                        0, RATING_CEILING);
      break;
    default: break;
  }
}

void FreeAgentPool::GetName(int32_t n, int32_t which, char* out, int32_t size) const {
  LeaguePlayerRecord p{};
  if (!out || size <= 0 || (which != 0 && which != 1) || !reader.GetRecord(n, &p)) return;
  // The precision stops either name at the size of the first-name field, and snprintf cuts to size
  // - 1 characters: with size 5, "Martin" becomes "Mart".
  std::snprintf(out, size_t(size), "%.*s", int(sizeof p.firstName), which == 0 ? p.firstName : p.lastName);
}

int32_t FreeAgentPool::GetRating(int32_t n, int32_t kind) const {
  LeaguePlayerRecord p{};
  if (!reader.GetRecord(n, &p)) return 0;
  return p.RatingElement(RatingKind_Element(p.position == LEAGUE_POSITION_GOALIE, kind));
}
