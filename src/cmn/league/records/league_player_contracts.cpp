#include "cmn/league/records/league_player_contracts.h"

void LeaguePlayerContractReader::ClearMoneyHistory() {}
void LeaguePlayerContractReader::ReadMoneyHistory() {}
bool LeaguePlayerContractReader::LookupMoney(int32_t, LeagueContract*) { return false; }
int32_t LeaguePlayerContractReader::MoneyHistoryCount() { return 0; }
void LeagueContract_Assign(LeaguePlayerContractReader*, LeaguePlayerRecord*, int32_t, bool) {}
LeaguePlayerContractWriter::LeaguePlayerContractWriter() {}
LeaguePlayerContractWriter::~LeaguePlayerContractWriter() {}
bool LeaguePlayerContractWriter::ReadMoneyAndYears(int32_t, LeagueContract*) { return false; }
bool LeaguePlayerContractWriter::SetMoneyAndYears(const LeagueContract&) { return false; }
void LeaguePlayerContractWriter::RaiseTopSalary(int32_t) {}
bool LeaguePlayerContractWriter::SetCondition(int32_t, int32_t, int32_t) { return false; }
bool LeaguePlayerContractWriter::SetModifiers(const LeaguePlayerRecord&) { return true; }
bool LeaguePlayerContractWriter::InsertLeaguePlayer(LeaguePlayerRecord*, int32_t, int32_t, bool) { return false; }
bool LeaguePlayerContractWriter::AddPlayer(LeaguePlayerRecord*) { return false; }
bool LeaguePlayerContractWriter::AddCreatedPlayer(LeaguePlayerRecord*) { return false; }
int LeaguePlayerContractWriter::DeletePlayer(int32_t) { return 0; }
bool LeaguePlayerContractWriter::InsertCreatedBio(const LeaguePlayerRecord&, int32_t) { return false; }
int LeaguePlayer_InsertRatings(const char*, const LeaguePlayerRecord&, int32_t) { return 0; }
