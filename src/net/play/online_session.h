#pragma once
// The online session: reports a finished online match to the online-service
// client. The report is a key/value text (each pair "key 'value' ", at most
// 500 bytes; a pair that would not fit is left out and later ones are still
// tried) with both player ids, the outcome, each player's statistics, the
// period the match ended in and the settings fingerprint: the MD5 digest, as
// 32 lowercase hexadecimal digits, of 18 set-up values each written in
// decimal and followed by "-" ("nosettings" without an active executor).
// Player 1 is the host and plays side 0.

#include <cstdint>

#include "net/nil/idle.h"
#include "net/nil/nil_alloc.h"

// The finished match as the report reads it.
class COnlineMatchResult {
 public:
  // The first query: the opponent disconnected.
  virtual bool OpponentDisconnected() = 0;
  // The period query (the report asks with 3): true when the match went past it.
  virtual bool PeriodQuery(int argument) = 0;
  // Statistic number of side (0 home, 1 away).
  virtual int32_t Statistic(int side, int number) = 0;

 protected:
  ~COnlineMatchResult() = default;
};

// The online-service client's two calls; negative answers are failures.
class COnlineServiceClient {
 public:
  // The report text and an empty text.
  virtual int32_t ReportResult(const char* text, const char* empty) = 0;
  virtual int32_t ReportScore(const char* localId, int32_t localScore, const char* opponentId, int32_t opponentScore,
                              int16_t count) = 0;

 protected:
  ~COnlineServiceClient() = default;
};

constexpr int ONLINE_ID_CHARS = 62;
constexpr int ONLINE_REPORT_BYTES = 500;
constexpr int ONLINE_FINGERPRINT_BYTES = 128;
constexpr int ONLINE_FINGERPRINT_VALUES = 18;
// Game events after which the scores go to the client.
constexpr int ONLINE_SCORE_EVENTS[] = {14, 22, 110};

class COnlineSession : public NILIdleItem, public NILCounted<COnlineSession> {
 public:
  static constexpr const char* kTag = "COnlineSession";

  static COnlineSession* Instance();
  // Makes session the online session (null: none).
  static void Install(COnlineSession* session);
  // Deletes the installed session (made with new) and clears it.
  static void Destroy();
  // The client the calls go to; null: the front-end host's online-service
  // client, when it could be created (else the calls are not made).
  static void SetClient(COnlineServiceClient* client);
  // The finished match's result object (not owned); null: none.
  static void SetMatchResult(COnlineMatchResult* result);
  // The match's counter that the score call carries plus one.
  static void SetScoreCounter(int16_t counter);
  // The settings fingerprint into out (size bytes, 33 needed); false when it does not fit.
  static bool SettingsFingerprint(char* out, int size);
  // The text the fingerprint digests: 18 values, each "%d-", or "nosettings".
  static void FingerprintText(char* out, int size);
  // The 18 values as the fingerprint's text, each "%d-".
  static void FormatValues(const int32_t (&values)[ONLINE_FINGERPRINT_VALUES], char* out, int size);
  // The MD5 digest of text as 32 lowercase hexadecimal digits (out: 33 bytes).
  static void DigestText(const char* text, char* out);
  // Appends "key 'value' " to the report (ONLINE_REPORT_BYTES) when it fits;
  // else the report stays as it was.
  static void AddPair(char* report, const char* key, const char* value);
  // Game events 14, 22 and 110 send the scores of the started online session.
  static void OnGameEvent(int kind);
  // Listens to those events on the match's broadcaster.
  static void ListenForScores(class EventBroadcaster* broadcaster);

  COnlineSession() = default;
  ~COnlineSession() override;

  // Player ids of up to 62 characters; one holding "'" or a control
  // character is refused (false, reported), as it would break the report.
  bool SetPlayerIds(const char* local, const char* opponent);
  // The local user hosts: player 1, side 0.
  void SetHostFlag(bool host) { hostFlag = host; }
  virtual bool GetSideFlag() { return hostFlag; }
  // Registers with the network layer's idle task; the host flag must be set.
  virtual void StartIdle();
  void StopIdle();
  bool Started() const { return started; }
  void Tick() override {}

  // Builds the report into out (ONLINE_REPORT_BYTES); status 3 with noResult.
  // False (reported) when a result is expected and no result object exists.
  bool BuildReport(bool noResult, char* out);
  // Builds the report and hands it to the client; a refusal is reported and
  // the match ends as usual. False when nothing was handed over.
  bool ReportResult(bool noResult);
  // The two ids and the two sides' scores, local first.
  bool ReportScore();

 private:
  bool started = false;
  char localId[ONLINE_ID_CHARS + 1] = {};
  char opponentId[ONLINE_ID_CHARS + 1] = {};
  bool hostFlag = false;
};
