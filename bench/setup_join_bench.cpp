// The networked set-up's join, on the same two loopback sessions as the chat
// round trip (nil_chat_bench.cpp, its peer here): from the joining session's
// join request to its idle state, through the host's packed set-up record and
// the joiner's second message. Both records are checked equal (but for the
// peer byte and the local-team flags) after every join. The chat round trip
// of 200 bytes runs beside it on these sessions for the comparison.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "cmn/ai/game_setup.h"
#include "net/play/comm.h"
#include "net/play/con_client.h"
#include "net/play/net_run.h"
#include "net/play/setup_host.h"
#include "nil_session_pair.h"

namespace {

void noEvent(const char*) {}

// A set-up with the default exhibition's rules and texts in both team blocks.
void fillSetup(GameSetupBlock* block) {
  *block = GameSetupBlock{};
  GameData& record = block->data;
  for (int side = 0; side < 2; ++side) {
    GameSetupTeam& team = record.teams[side];
    team.teamId = 3 + side;
    std::strcpy(team.fullName, side ? "Harbour Gulls" : "Northfield Pikes");
    for (int p = 0; p < GAMESETUP_TEAM_PLAYERS; ++p) {
      std::snprintf(team.players[p].lastName, sizeof team.players[p].lastName, "Player%02d", p);
      team.players[p].playerId = 100 * side + p;
      team.players[p].ratings[1] = 0x12345678u * static_cast<uint32_t>(p + 1);
    }
  }
  record.rulesWord = 0x2811C2;
  record.homeTeamChoice = 3;
  record.awayTeamChoice = 4;
}

void BM_SetupJoin_NilSession(benchmark::State& state) {
  nilbench::SessionPair pair;
  if (!pair.Open()) {
    state.SkipWithError("the sessions did not link");
    return;
  }
  auto hostBlock = std::make_unique<GameSetupBlock>();
  auto joinBlock = std::make_unique<GameSetupBlock>();
  fillSetup(hostBlock.get());
  CZYVComm hostComm(COMM_HOSTING, pair.host.session->Session(), nullptr, nullptr);
  CZYVComm joinComm(COMM_JOINED, pair.guest->Session(), nullptr, nullptr);
  CZYVComm::Install(&joinComm);
  for (auto _ : state) {
    state.PauseTiming();
    *joinBlock = GameSetupBlock{};
    auto* host = new CSetupHost(&hostComm, hostBlock.get());
    const bool made = ConClient::Create(CONCLIENT_NETWORKED, joinBlock.get(), nullptr, noEvent);
    state.ResumeTiming();
    ConClient* client = ConClient::Instance();
    for (int pass = 0; made && client->State() != CONSTATE_IDLE && pass < 200000; ++pass) {
      client->Poll();
      pair.Ticks();
      host->Poll();
    }
    state.PauseTiming();
    const bool joined = made && client->State() == CONSTATE_IDLE && client->LocalPeer() == SETUPHOST_JOINER_PEER &&
                        NETRUN_RecordCheck(&joinBlock->data) == NETRUN_RecordCheck(&hostBlock->data);
    ConClient::Destroy();
    delete host;
    state.ResumeTiming();
    if (!joined) {
      state.SkipWithError("the joiner did not reach the idle state with the host's record");
      break;
    }
  }
  CZYVComm::Install(nullptr);
}
BENCHMARK(BM_SetupJoin_NilSession)->Unit(benchmark::kMicrosecond);

}  // namespace
