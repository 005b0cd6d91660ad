/*
 * Makes one computer trade attempt when there are teams and the stored switch is on; an unreadable
 * switch counts as off.
 */
#include "cmn/league/league_cpu_trades.h"

#include "cmn/league/records/league_state_values.h"
#include "cmn/leaguelogic/trade_brain.h"

bool LeagueSeason_RunCpuTrades(const LeagueTeamStructure* tree, int32_t teamCount) {
  int32_t enabled = 0;
  if (!tree || teamCount <= 0 || !LeagueStateValueReader().Read(LEAGUE_STATE_CPU_TRADES, &enabled) || !enabled)
    return false;
  return TradeBrain_Get()->TryCpuTrade() != 0;
}
