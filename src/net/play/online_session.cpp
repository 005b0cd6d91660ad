/*
 * Reports a match between two players to an online-service client, either as a text of keys and
 * quoted values or as two bare scores. The installed session supplies the ids and the role, while
 * the match result, the client and the score counter are file-wide, set through static methods,
 * and outlast a session. ReportResult lets BuildReport collect the pairs, closing with a digest of
 * the game settings; score events go through OnGameEvent to ReportScore. SetPlayerIds has to come
 * before either report, as both carry the ids.
 */
#include "net/play/online_session.h"

#include <md5.h>

#include <cstdio>
#include <cstring>

#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/game_executor.h"
#include "host/components/online_client.h"
#include "net/nil/nil.h"
#include "net/play/comm.h"
#include "platform/app/frontend.h"
#include "platform/runtime/debug_break.h"
#include "platform/runtime/print.h"

namespace {

// The session is owned through this pointer once installed, as Destroy deletes it. The client and
// the match result below are borrowed: nothing here deletes them.
COnlineSession* installedSession = nullptr;
COnlineServiceClient* chosenClient = nullptr;
COnlineMatchResult* matchResult = nullptr;
int16_t scoreCounter = 0;

// The front-end host's client: the report text as one value, the score as the final score.
class HostClient final : public COnlineServiceClient {
 public:
  // The host object is fetched anew at each call, so one that has gone away gives -1, which the
  // callers treat as a refusal.
  int32_t ReportResult(const char* text, const char* empty) override {
    host::IOnlineClient* client = FEHOST_getobject();
    return client ? client->ReportResult(text, empty) : -1;
  }
  int32_t ReportScore(const char* localId, int32_t localScore, const char* opponentId, int32_t opponentScore,
                      int16_t) override {
    host::IOnlineClient* client = FEHOST_getobject();
    return client ? client->ReportMatch(localId, localScore, opponentId, opponentScore) : -1;
  }
};

// A client chosen through SetClient wins over the front-end host's. Null when neither is there, so
// callers must test the result.
COnlineServiceClient* client() {
  static HostClient hostClient;
  if (chosenClient) return chosenClient;
  return FEHOST_getobject() ? &hostClient : nullptr;
}

void addPair(char* report, const char* key, const char* value) { COnlineSession::AddPair(report, key, value); }

void scoreEvent(const GameEvent& event) { COnlineSession::OnGameEvent(event.kind); }

void addNumber(char* report, const char* key, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  addPair(report, key, text);
}

// A statistics key: a base of fewer than 30 characters and the player number.
void addStatistic(char* report, const char* base, int player, int32_t value) {
  // The limit keeps the key whole in its 40 bytes: at most 29 characters, the player number and
  // the zero. "SH" for player 1 becomes "SH1".
  if (std::strlen(base) >= 30) return;
  char key[40];
  std::snprintf(key, sizeof key, "%s%d", base, player);
  addNumber(report, key, value);
}

// Ids end up between single quotes in the report, so a quote inside one would end its value early.
// The length limit is what lets SetPlayerIds use strcpy.
bool acceptableId(const char* text) {
  if (!text || std::strlen(text) > ONLINE_ID_CHARS) return false;
  // The unsigned cast lets bytes from 0x80 up pass; as negative chars they would count as control
  // characters.
  for (const char* c = text; *c; ++c)
    if (*c == '\'' || static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return false;
  return true;
}

}  // namespace

COnlineSession* COnlineSession::Instance() { return installedSession; }

void COnlineSession::Install(COnlineSession* session) { installedSession = session; }

void COnlineSession::Destroy() {
  COnlineSession* session = installedSession;
  // Cleared before the delete, so Instance() no longer returns the session while its destructor
  // runs.
  installedSession = nullptr;
  delete session;
}

void COnlineSession::SetClient(COnlineServiceClient* next) { chosenClient = next; }

void COnlineSession::SetMatchResult(COnlineMatchResult* result) { matchResult = result; }

void COnlineSession::SetScoreCounter(int16_t counter) { scoreCounter = counter; }

COnlineSession::~COnlineSession() {
  if (started && NILIdleTaskObject && NILIdleTaskObject->Contains(this)) NILIdleTaskObject->RemoveIdleItem(this);
  // Covers a session deleted directly instead of through Destroy, which would otherwise leave the
  // pointer dangling.
  if (installedSession == this) installedSession = nullptr;
}

bool COnlineSession::SetPlayerIds(const char* local, const char* opponent) {
  // Both ids are tested before either is copied, so a refusal leaves the earlier pair in place.
  if (!acceptableId(local) || !acceptableId(opponent)) {
    PRINT_print(PRINT_NET, "COnlineSession::SetPlayerIds - an id with a quote, a control character or over %d "
                           "characters refused\n", ONLINE_ID_CHARS);
    return false;
  }
  std::strcpy(localId, local);
  std::strcpy(opponentId, opponent);
  return true;
}

void COnlineSession::StartIdle() {
  // Only a debugging aid: a session that does not host is started all the same.
  if (!hostFlag) DebugBreakIfDebugged("COnlineSession::StartIdle - the local user does not host\n");
  if (NILIdleTaskObject) NILIdleTaskObject->AddIdleItem(this);
  started = true;
}

void COnlineSession::StopIdle() {
  if (!started) {
    DebugBreakIfDebugged("COnlineSession::StopIdle - not started\n");
    return;
  }
  started = false;
  if (NILIdleTaskObject && NILIdleTaskObject->Contains(this)) NILIdleTaskObject->RemoveIdleItem(this);
}

void COnlineSession::FingerprintText(char* out, int size) {
  CGameExecutorManager* manager = CGameExecutorManager::Get();
  IGameExecutor* executor = manager ? manager->GetExecutor() : nullptr;
  IGameSettings* settings = executor ? executor->GetSettings() : nullptr;
  IGameTeams* teams = executor ? executor->GetTeams() : nullptr;
  if (!settings || !teams) {
    // Without settings or teams this fixed word is digested instead, so a fingerprint still comes
    // out.
    std::snprintf(out, static_cast<size_t>(size), "nosettings");
    return;
  }
  // The digest depends on the order of these values and on the + 5, so changing either gives
  // another fingerprint for the same settings.
  const int32_t values[ONLINE_FINGERPRINT_VALUES] = {
      teams->GetTeamOption(0, 0),    teams->GetTeamOption(1, 0),    settings->GetRuleOption(0),
      settings->GetRuleOption(1) + 5, settings->GetRuleOption(2),   settings->GetRuleOption(4),
      settings->GetRuleOption(5),    settings->GetRuleOption(12),   settings->GetRuleOption(6),
      settings->GetRuleOption(11),   settings->GetSlider(0),        settings->GetSlider(1),
      settings->GetSlider(3),        settings->GetSlider(13),       settings->GetSlider(14),
      settings->GetSlider(2),        settings->GetSlider(6),        settings->GetSlider(15)};
  FormatValues(values, out, size);
}

// Each value is followed by a dash, the last one too: 1 and 10 give "1-10-". Writing stops at the
// first value that does not fit.
void COnlineSession::FormatValues(const int32_t (&values)[ONLINE_FINGERPRINT_VALUES], char* out, int size) {
  int used = 0;
  out[0] = 0;
  for (int32_t value : values) {
    const int wrote = std::snprintf(out + used, static_cast<size_t>(size - used), "%d-", value);
    if (wrote < 0 || wrote >= size - used) break;
    used += wrote;
  }
}

void COnlineSession::DigestText(const char* text, char* out) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &context);
  // Each step writes two hex digits and a zero that the next step overwrites, so out needs 2 x
  // MD5_DIGEST_LENGTH + 1 bytes.
  for (int i = 0; i < MD5_DIGEST_LENGTH; ++i) std::snprintf(out + 2 * i, 3, "%02x", digest[i]);
}

// Appends key 'value' and a space, as in status '0'. The report must be a buffer of
// ONLINE_REPORT_BYTES, since the room left is worked out from that size. A pair that does not fit
// is taken back whole, so the text never ends in half a pair.
void COnlineSession::AddPair(char* report, const char* key, const char* value) {
  const size_t used = std::strlen(report);
  const int room = ONLINE_REPORT_BYTES - static_cast<int>(used);
  const int wrote = std::snprintf(report + used, static_cast<size_t>(room), "%s '%s' ", key, value);
  if (wrote < 0 || wrote >= room) report[used] = 0;
}

void COnlineSession::ListenForScores(EventBroadcaster* broadcaster) {
  if (!broadcaster) return;
  // The listener is a plain function that looks up the installed session at each event, so no
  // pointer to a session is left with the broadcaster.
  for (int kind : ONLINE_SCORE_EVENTS) broadcaster->AddListener(kind, scoreEvent, -1);
}

bool COnlineSession::SettingsFingerprint(char* out, int size) {
  if (!out || size < MD5_DIGEST_STRING_LENGTH) return false;
  // A 32-bit value takes at most 12 characters with its dash, as in "-2147483648-"; the extra byte
  // holds the zero.
  char text[ONLINE_FINGERPRINT_VALUES * 12 + 1];
  FingerprintText(text, sizeof text);
  DigestText(text, out);
  PRINT_print(PRINT_NET, "net - settings fingerprint %s\n", out);
  return true;
}

bool COnlineSession::BuildReport(bool noResult, char* out) {
  out[0] = 0;
  if (!noResult && !matchResult) {
    DebugBreakIfDebugged("COnlineSession::ReportResult - no match result\n");
    return false;
  }
  // Status 3 stands for no result, 2 for an opponent who disconnected and 0 for a match with
  // statistics. The noResult test comes first because matchResult may be null in that case.
  int status = 0;
  if (noResult) {
    status = 3;
  } else if (matchResult->OpponentDisconnected()) {
    status = 2;
    addPair(out, "discID", opponentId);
  }
  addNumber(out, "status", status);
  static const struct {
    const char* key;
    int number;
  } kStatistics[] = {{"score", 0}, {"SH", 9}, {"EG", 8}, {"PIM", 25}, {"PP", 5}, {"PPG", 6}, {"SHG", 7}};
  for (int player = 1; player <= 2; ++player) {
    char key[24];
    std::snprintf(key, sizeof key, "playerId%d", player);
    // Player 1 is the host on both machines. On the joiner hostFlag is false, so player 1 gets
    // opponentId and player 2 localId.
    addPair(out, key, (player == 1) == hostFlag ? localId : opponentId);
    // Without a full result the report names the players but carries no statistics.
    if (status != 0) continue;
    for (const auto& statistic : kStatistics) {
      int32_t value = matchResult->Statistic(player - 1, statistic.number);
      // Whole division drops the remainder: 150 is reported as 2.
      if (statistic.number == 25) value /= 60;
      addStatistic(out, statistic.key, player, value);
    }
  }
  if (status == 0) addNumber(out, "period", matchResult->PeriodQuery(3) ? 4 : 3);
  char fingerprint[ONLINE_FINGERPRINT_BYTES];
  SettingsFingerprint(fingerprint, sizeof fingerprint);
  addPair(out, "atime", fingerprint);
  return true;
}

bool COnlineSession::ReportResult(bool noResult) {
  char report[ONLINE_REPORT_BYTES];
  if (!BuildReport(noResult, report)) return false;
  PRINT_print(PRINT_NET, "net - report %s\n", report);
  // Looked up after the report is built and printed, so the text reaches the debug channel even
  // when no client is there to take it.
  COnlineServiceClient* target = client();
  if (!target) return false;
  const int32_t answer = target->ReportResult(report, "");
  if (answer < 0) {
    PRINT_print(PRINT_NET, "COnlineSession::ReportResult - the online-service client refused the report (%d)\n",
                answer);
    return false;
  }
  return true;
}

bool COnlineSession::ReportScore() {
  if (!matchResult) {
    DebugBreakIfDebugged("COnlineSession::ReportScore - no match result\n");
    return false;
  }
  // Side 0 is the host's, matching player 1 in BuildReport, so a joiner reads its own score from
  // side 1.
  const int localSide = hostFlag ? 0 : 1;
  const int32_t localScore = matchResult->Statistic(localSide, 0);
  const int32_t opponentScore = matchResult->Statistic(1 - localSide, 0);
  COnlineServiceClient* target = client();
  if (!target) return false;
  const int32_t answer =
      target->ReportScore(localId, localScore, opponentId, opponentScore, static_cast<int16_t>(scoreCounter + 1));
  if (answer < 0) {
    PRINT_print(PRINT_NET, "COnlineSession::ReportScore - the online-service client refused the score (%d)\n", answer);
    return false;
  }
  return true;
}

void COnlineSession::OnGameEvent(int kind) {
  COnlineSession* session = Instance();
  // Events can arrive with no session installed or before StartIdle; they are ignored then.
  if (!session || !session->Started()) return;
  for (int event : ONLINE_SCORE_EVENTS)
    if (event == kind) session->ReportScore();
}
