#pragma once
// The free agents: every player who belongs to no team, loaded through the
// free-agent reader (the league's free agents while a league is active, the
// shipped ones otherwise) in the reader's order, and signed out or entered
// through the free-agent writer.

#include <cstdint>

#include "cmn/league/records/league_free_agents_reader.h"
#include "cmn/league/records/league_roster_writer.h"

// Answers of AddFreeAgent and RemoveFreeAgent.
constexpr int32_t FREE_AGENT_OK = 0;
constexpr int32_t FREE_AGENT_ADD_REFUSED = 1;
constexpr int32_t FREE_AGENT_REMOVE_REFUSED = 2;

// Fields of GetPlayerField.
enum FreeAgentField : int32_t {
  FREE_AGENT_JERSEY = 2,
  FREE_AGENT_POSITION = 3,
  FREE_AGENT_PLAYER_ID = 4,
  FREE_AGENT_CREATED = 5,
  FREE_AGENT_ADJUSTED_OVERALL = 6,
};

class FreeAgentPool {
 public:
  // Loads every free agent.
  FreeAgentPool();
  FreeAgentPool(const FreeAgentPool&) = delete;
  FreeAgentPool& operator=(const FreeAgentPool&) = delete;

  // Inserts the player into the free-agent table and reloads the list; 1
  // when the table refuses (the list stays as it was).
  int32_t AddFreeAgent(int32_t id);
  // Deletes the player from the free-agent table and reloads the list; 2
  // when the table refuses.
  int32_t RemoveFreeAgent(int32_t id);
  bool IsFreeAgent(int32_t id);
  // The player's index in the loaded list, -1 when absent.
  int32_t FindPlayer(int32_t id) const;
  int32_t Count() const { return reader.Count(); }
  // Free agent n's record; false when n is outside the list.
  bool GetRecord(int32_t n, LeaguePlayerRecord* out) const { return reader.GetRecord(n, out); }

  // Free agent n's field (see FreeAgentField); another field, or n outside
  // the list, leaves out unchanged.
  void GetPlayerField(int32_t n, int32_t which, int32_t* out) const;
  // which 0 the first name, 1 the last name into out (size bytes, always
  // terminated); another which, or n outside the list, copies nothing.
  void GetName(int32_t n, int32_t which, char* out, int32_t size) const;
  // The stored rating element of a rating kind (the skater or goalie table by
  // the player's position; kinds past the table give the overall), without
  // effects or clamping; 0 when n is outside the list.
  int32_t GetRating(int32_t n, int32_t kind) const;

 private:
  LeagueFreeAgentsReader reader;
  LeagueFreeAgentWriter writer;
};
