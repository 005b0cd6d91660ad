#include "cmn/league/records/league_free_agents_reader.h"

LeagueFreeAgentsReader::~LeagueFreeAgentsReader() { Free(); }
void LeagueFreeAgentsReader::ReadAll() {}
void LeagueFreeAgentsReader::ReadAllShipped() {}
bool LeagueFreeAgentsReader::GetRecord(int32_t, LeaguePlayerRecord*) const { return false; }
bool LeagueFreeAgentsReader::IsFreeAgent(int32_t) { return false; }
void LeagueFreeAgentsReader::Read(bool) {}
void LeagueFreeAgentsReader::Free() {}
LeaguePlayerMoveNotifier::~LeaguePlayerMoveNotifier() { delete[] list; }
