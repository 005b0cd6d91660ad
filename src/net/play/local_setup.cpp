#include "net/play/local_setup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cmn/ai/setup/setup_file.h"
#include "cmn/league/league_holder.h"
#include "host/system/system.h"
#include "net/nil/nil.h"
#include "net/nil/nil_alloc.h"
#include "net/play/net_run.h"
#include "net/play/setup_record.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/runtime/print.h"

namespace {

// Reads one decimal 32-bit value; false for anything else.
bool parseValue(const std::string& token, int32_t* value) {
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(token.c_str(), &end, 10);
  if (errno != 0 || end == token.c_str() || *end != 0 || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

// The run setting's file is the user's own: opened as given, like the set-up image.
bool readText(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  *text = bytes.str();
  return true;
}

bool namesTeam(const std::vector<SetupChangeLine>& changes) {
  for (const SetupChangeLine& change : changes)
    if (change.type >= SETUPCHANGE_HOME_TEAM && change.type <= SETUPCHANGE_SWAP_TEAMS) return true;
  return false;
}

// Said on the general channel and on stderr, so a run without debug channels
// still learns that its set-up was not played.
void refuseSetup(const char* path) {
  PRINT_print(PRINT_GENERAL,
              "NETSETUP_SetUpHeadlessMatch - %s is neither a set-up nor a change list: refused, the default "
              "exhibition is played\n",
              path);
  std::fprintf(stderr, "%s is neither a set-up nor a change list: refused, the default exhibition is played\n", path);
}

}  // namespace

namespace {

// One change a line; report says why a list is refused.
bool parseChangeList(const std::string& text, std::vector<SetupChangeLine>* out, bool report) {
  out->clear();
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const size_t comment = line.find('#');
    if (comment != std::string::npos) line.erase(comment);
    std::istringstream words(line);
    std::vector<std::string> tokens;
    for (std::string token; words >> token;) tokens.push_back(token);
    if (tokens.empty()) continue;
    SetupChangeLine change{};
    bool valid = tokens.size() <= 1 + SETUPCHANGE_ARGUMENTS && parseValue(tokens[0], &change.type);
    for (size_t i = 1; valid && i < tokens.size(); ++i) valid = parseValue(tokens[i], &change.args[i - 1]);
    if (!valid) {
      if (report)
        PRINT_print(PRINT_GENERAL, "NETSETUP_ParseChangeList - line %d is not a change: %s\n", number, line.c_str());
      out->clear();
      return false;
    }
    out->push_back(change);
  }
  return true;
}

// The networked set-up GELVARO_NET names, over the set-up made so far (the
// host's; a joiner takes the host's); the match then plays over its session.
// A set-up that does not reach the launch leaves the network layer and ends
// the run here.
void runNetworked(const char* text, GameSetupBlock* block) {
  NetRunSetting setting;
  const char* name = host::environment(NETRUN_NAME_SETTING);
  int status = 1;
  if (NETRUN_ParseSetting(text, &setting))
    status = NETRUN_SetUpMatch(setting, name && *name ? name : "player", block, 0);
  if (status == 0) return;
  NILShutDown();
  std::printf("%d live allocations\n", NILAllocCount.load());
  std::fflush(stdout);
  exitprogram(status);
}

}  // namespace

bool NETSETUP_ParseChangeList(const std::string& text, std::vector<SetupChangeLine>* out) {
  return parseChangeList(text, out, true);
}

bool NETSETUP_SetUpHeadlessMatch(GameSetupBlock* block) {
  NETSETUP_NameChannel();
  std::vector<SetupChangeLine> changes;
  const char* named = host::environment(SETUPFILE_SETTING);
  std::string text;
  // The named file is told by its content: a change list when it parses as
  // one, else a set-up image when it passes the image's checks (which leave
  // the block as it was when they refuse it).
  if (named && *named && readText(named, &text)) {
    if (parseChangeList(text, &changes, false)) {
      if (block->data.teams[0].fullName[0] == 0 && !SETUPFILE_Load(SETUPFILE_DEFAULT, block)) return false;
      PRINT_print(PRINT_SETUP, "setup - %zu changes from %s\n", changes.size(), named);
    } else if (SETUPFILE_Read(reinterpret_cast<const uint8_t*>(text.data()), text.size(), block)) {
      PRINT_print(PRINT_SETUP, "setup - the set-up image %s\n", named);
    } else {
      parseChangeList(text, &changes, true);
      refuseSetup(named);
      if (block->data.teams[0].fullName[0] == 0) SETUPFILE_Load(SETUPFILE_DEFAULT, block);
      return false;
    }
  } else if (!SETUPFILE_LoadForMatch(block)) {
    const bool refused = named && *named;
    if (refused) refuseSetup(named);
    if (block->data.teams[0].fullName[0] == 0 && !(refused && SETUPFILE_Load(SETUPFILE_DEFAULT, block))) return false;
    if (refused) return false;
  }
  const uint8_t creator[CONCLIENT_CREATOR_BYTES] = {block->data.homeTeamChoice, block->data.awayTeamChoice, 1, 0};
  ConClient::AttachExecutor(block, 0);
  if (!ConClient::Create(CONCLIENT_LOCAL, block, creator)) return false;
  // Team changes build their records through a league: the exhibition's, for the set-up only.
  LeagueHolder* holder = League_GetCurrent();
  const bool borrowLeague = holder && !holder->league && namesTeam(changes);
  if (borrowLeague) League_Create(holder, LEAGUE_TYPE_CREATED_DATA);
  ConClient* session = ConClient::Instance();
  for (const SetupChangeLine& change : changes) session->ChangeSetting(change.type, change.args);
  session->ChangeSetting(SETUPCHANGE_START, {0, 0, 0});
  if (borrowLeague) League_DestroyCurrent(holder);
  ConClient::Destroy();
  if (const char* net = host::environment(NETRUN_SETTING); net && *net) runNetworked(net, block);
  return true;
}
