/*
 * Takes a networked set-up from its setting text to the launch or a failure. runSetUp opens a
 * hosting or a joined comm object, installs it, then pumps idle work, tasks and the role's own
 * session until status leaves -1. Progress arrives through callbacks: hostJoined builds the set-up
 * host, and runEvent raises the file-wide flags launched and aborted, so one run at a time can use
 * them. NETRUN_Run and NETRUN_SetUpMatch differ in the forMatch flag alone, which decides whether
 * the comm object and the online session outlive a successful call.
 */
#include "net/play/net_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/nil/nil.h"
#include "net/nil/session_connection.h"
#include "net/play/comm.h"
#include "net/play/con_client.h"
#include "net/play/data_cache.h"
#include "net/play/online_session.h"
#include "net/play/setup_host.h"
#include "net/play/setup_record.h"
#include "net/play/sync/match_checks.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"

namespace {

constexpr int kLingerMs = 1000;
constexpr int kStepMs = 2;
constexpr uint8_t kLockStepMode = 2;

// Raised by runEvent and read by the loop in runSetUp, which lowers both at its start so that an
// earlier run's outcome does not carry over.
bool launched = false;
bool aborted = false;

void runEvent(const char* name) {
  if (std::strcmp(name, "ExecuteGame") == 0) launched = true;
  if (std::strcmp(name, "AbortGame") == 0 || std::strcmp(name, "CheaterInGame") == 0) aborted = true;
  PRINT_print(PRINT_NET, "net - event %s\n", name);
}

bool parsePort(const char* text, int32_t* port) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (!*text || *end || value < 1 || value > 65535) return false;
  *port = static_cast<int32_t>(value);
  return true;
}

struct HostSide {
  CZYVComm* comm = nullptr;
  GameSetupBlock* block = nullptr;
  CSetupHost* host = nullptr;
};

// The context is the HostSide on runSetUp's stack, so this handler must not stay registered after
// that function returns. Filling side->host is what brings the host's branch of the loop to life.
void hostJoined(void* context, NILSession*) {
  auto* side = static_cast<HostSide*>(context);
  side->comm->CreateChat();
  side->host = new CSetupHost(side->comm, side->block);
}

}  // namespace

bool NETRUN_ParseSetting(const char* text, NetRunSetting* out) {
  *out = NetRunSetting{};
  const char* rest = nullptr;
  if (text && std::strncmp(text, "host:", 5) == 0) {
    out->host = true;
    rest = text + 5;
  } else if (text && std::strncmp(text, "join:", 5) == 0) {
    rest = text + 5;
  }
  // Splits at the last colon. "host:4000" has none behind the role, so the whole rest is the port
  // and the default address stays; "join:4000" is refused, as a joiner must name an address.
  const char* colon = rest ? std::strrchr(rest, ':') : nullptr;
  bool good = rest != nullptr;
  if (good && colon) {
    const size_t length = static_cast<size_t>(colon - rest);
    // An address has 1 to 15 characters, which leaves room for the terminating zero.
    good = length > 0 && length < sizeof out->address && parsePort(colon + 1, &out->port);
    if (good) {
      std::memcpy(out->address, rest, length);
      out->address[length] = 0;
    }
  } else if (good) {
    good = out->host && parsePort(rest, &out->port);
  }
  if (!good) PRINT_print(PRINT_NET, "NETRUN_ParseSetting - \"%s\" is neither host:[ADDRESS:]PORT nor join:ADDRESS:PORT\n",
                         text ? text : "");
  return good;
}

uint32_t NETRUN_RecordCheck(const GameData* record) {
  // The check value covers the record's raw bytes, so the fields to leave out are zeroed in a copy
  // and the caller's record stays untouched.
  GameData copy;
  std::memcpy(&copy, record, sizeof copy);
  copy.localPlayerId = 0;
  copy.canSelectSide[0] = copy.canSelectSide[1] = 0;
  return static_cast<uint32_t>(NETDATA_Id(&copy, sizeof copy));
}

namespace {

int runSetUp(const NetRunSetting& setting, const char* name, GameSetupBlock* block, int timeoutSeconds,
             bool forMatch) {
  NET_NameChannel();
  launched = aborted = false;
  if (!NILIsStarted() || !block) {
    PRINT_print(PRINT_NET, "NETRUN_Run - the network layer is not started\n");
    return 1;
  }
  // A set-up that names no network game mode plays in lock-step, hosted by the host.
  if (setting.host && block->data.networkSessionKind == 0) block->data.networkSessionKind = kLockStepMode;
  HostSide side;
  side.block = block;
  CZYVComm* comm = nullptr;
  NILConnectionSession* joined = nullptr;
  {
    NILLockHold hold;
    if (setting.host) {
      CZYVHostingPart* part = CZYVHostingPart::Listen(setting.port, name);
      if (part) {
        comm = new CZYVComm(COMM_HOSTING, nullptr, nullptr, part);
        side.comm = comm;
        part->SetJoinedHandler(hostJoined, &side);
      }
    } else if (NILConnection* connection = NILConfig->CreateConnection()) {
      joined = new NILConnectionSession(connection, false, name);
      comm = new CZYVComm(COMM_JOINED, joined ? joined->Session() : nullptr, joined, nullptr);
      // A failed connect leaves comm null and ends the run below. Past that point a joiner's
      // joined is set, which the loop relies on.
      if (!joined || !connection->Connect(setting.address, setting.port)) {
        delete comm;
        comm = nullptr;
      }
    }
  }
  if (!comm) {
    PRINT_print(PRINT_NET, "NETRUN_Run - the session cannot be opened\n");
    return 1;
  }
  CZYVComm::Install(comm);
  // The last two bytes tell the role: 1, 0 on the host and 0, 1 on the joiner.
  const uint8_t creator[CONCLIENT_CREATOR_BYTES] = {block->data.homeTeamChoice, block->data.awayTeamChoice,
                                                    static_cast<uint8_t>(setting.host ? 1 : 0),
                                                    static_cast<uint8_t>(setting.host ? 0 : 1)};
  // The host has its session from the start; the joiner's is made in the loop, once the remote
  // side is present.
  if (setting.host) ConClient::Create(CONCLIENT_LOCAL, block, creator, runEvent);
  const uint32_t begin = NILTime();
  uint32_t doneAt = 0;
  char opponent[16] = {};
  int status = -1;
  while (status < 0) {
    PollIdle();
    SYNCTASK_run(0);
    if (setting.host) {
      if (side.host) {
        side.host->Poll();
        if (side.host->State() == CSetupHost::kJoined) side.host->Start();
        if (side.host->State() == CSetupHost::kLeft) status = 1;
      }
    } else if (!ConClient::Instance() && joined->RemotePresent()) {
      comm->CreateChat();
      if (!ConClient::Create(CONCLIENT_NETWORKED, block, creator, runEvent)) status = 1;
    } else if (ConClient* session = ConClient::Instance(); session && !launched) {
      session->Poll();
    }
    if (aborted) status = 1;
    // Taken once, on the first pass that sees the launch; doneAt then times the linger.
    if (launched && doneAt == 0) {
      doneAt = NILTime();
      // The opponent's player id, while the opponent is still there.
      int32_t id = 0;
      char names[1][16] = {};
      if (comm->GetChatUsers(&id, names, nullptr, 1) == 1 || comm->Kind() == COMM_JOINED) {
        NILSession* session = comm->Session();
        // A joiner takes the host's name from the session when it has one; otherwise the chat
        // user's name serves. The copy is cut to 15 characters.
        const char* other = comm->Kind() == COMM_JOINED && session && session->hostAddress ? session->hostAddress->Name()
                                                                                           : names[0];
        std::snprintf(opponent, sizeof opponent, "%s", other);
      }
    }
    // The loop runs on for kLingerMs after the launch, so idle work, tasks and the set-up host are
    // still served meanwhile.
    if (doneAt != 0 && NILTime() - doneAt >= kLingerMs) status = 0;
    // A limit of 0 means none. The linger counts towards the limit, and as this test comes last a
    // timeout overrides a success found on the same pass.
    if (timeoutSeconds > 0 && NILTime() - begin > static_cast<uint32_t>(timeoutSeconds) * 1000u) {
      PRINT_print(PRINT_NET, "NETRUN_Run - timed out\n");
      status = 1;
    }
    NILSleep(kStepMs);
  }
  if (status == 0) {
    std::printf("set-up record %08x\n", NETRUN_RecordCheck(&block->data));
    char fingerprint[ONLINE_FINGERPRINT_BYTES];
    COnlineSession::SettingsFingerprint(fingerprint, sizeof fingerprint);
    // The online session of the match, which reports its result at the match end.
    auto* online = new COnlineSession();
    // Once installed, the object belongs to COnlineSession, whose Destroy deletes it; with refused
    // ids it is never installed and is deleted here.
    if (online && online->SetPlayerIds(name, opponent)) {
      online->SetHostFlag(setting.host);
      COnlineSession::Install(online);
      if (forMatch) {
        COnlineSession::SetMatchResult(NETSYNC_MatchResult());
      } else {
        // Without the game the match does not start: it ends without a result.
        comm->GetMatchLink();
        online->ReportResult(true);
        COnlineSession::Destroy();
      }
    } else {
      delete online;
      if (!forMatch) comm->GetMatchLink();
    }
  }
  NILLockHold hold;
  // The set-up host was built on the comm object, so it goes first. On a joiner, or when nobody
  // joined, the pointer is null and the delete does nothing.
  delete side.host;
  ConClient::Destroy();
  // The match plays over the session: the comm object and its match link stay until the match end.
  if (status != 0 || !forMatch) CZYVComm::Destroy();
  else if (CZYVHostingPart* part = comm->Hosting()) part->SetJoinedHandler(nullptr, nullptr);
  return status;
}

}  // namespace

int NETRUN_Run(const NetRunSetting& setting, const char* name, GameSetupBlock* block, int timeoutSeconds) {
  return runSetUp(setting, name, block, timeoutSeconds, false);
}

int NETRUN_SetUpMatch(const NetRunSetting& setting, const char* name, GameSetupBlock* block, int timeoutSeconds) {
  return runSetUp(setting, name, block, timeoutSeconds, true);
}
