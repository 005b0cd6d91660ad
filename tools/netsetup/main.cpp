// gelvaro-netsetup: the networked match set-up between two copies of the
// program, without the match: one hosts, the other joins; both walk the set-up
// to the launch, print the set-up record's check value and the settings
// fingerprint, leave the session and print the network layer's live
// allocations.
//
//   gelvaro-netsetup host:[ADDRESS:]PORT | join:ADDRESS:PORT [--name NAME] [--timeout SECONDS]
//
// The host's set-up is a fixed exhibition (teams 3 and 5, level 2, clock
// speed 4, penalties 3, offsides and icing on).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/executor_manager.h"
#include "net/nil/handshake.h"
#include "net/nil/nil.h"
#include "net/nil/nil_alloc.h"
#include "net/play/net_run.h"
#include "platform/runtime/print.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: gelvaro-netsetup host:[ADDRESS:]PORT | join:ADDRESS:PORT [--name NAME] [--timeout SECONDS]\n");
  return 2;
}

void reportError(const char* format, ...) { std::fprintf(stderr, "gelvaro-netsetup: error: %s", format); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  NetRunSetting setting;
  if (!NETRUN_ParseSetting(argv[1], &setting)) return usage();
  std::string name = setting.host ? "host" : "guest";
  int timeout = 30;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--name") == 0)
      name = argv[i + 1];
    else if (std::strcmp(argv[i], "--timeout") == 0)
      timeout = std::atoi(argv[i + 1]);
    else
      return usage();
  }
  PRINT_seterroroutput(reportError);
  NILStartUp();
  if (!NILIsStarted()) {
    std::fprintf(stderr, "gelvaro-netsetup: the network layer did not start\n");
    return 1;
  }
  NILInstallHandshakeCheck();
  // The executor reads the set-up the settings fingerprint digests.
  GameSetupBlock* block = &g_GameSetup;
  CGameExecutorManager::CreateInstance();
  CGameExecutorManager::Get()->CreateExecutor(GAMEEXEC_MATCH);
  if (setting.host) {
    GameData& record = block->data;
    record.homeTeamChoice = 3;
    record.awayTeamChoice = 5;
    record.rulesWord = 2u | 4u << 2 | 3u << 6 | 1u << 9 | 1u << 10;
    record.networkSessionKind = 2;
  }
  const int status = NETRUN_Run(setting, name.c_str(), block, timeout);
  CGameExecutorManager::DestroyInstance();
  NILShutDown();
  std::printf("%d live allocations\n", NILAllocCount.load());
  return status == 0 && NILAllocCount.load() != 0 ? 4 : status;
}
