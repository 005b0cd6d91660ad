#pragma once
// Who connects for a networked set-up: the run setting GELVARO_NET names the
// role, "host:[ADDRESS:]PORT" (on 127.0.0.1 unless an address is given) or
// "join:ADDRESS:PORT", over the UDP module alone; GELVARO_NET_NAME is the
// player id. The host keeps its local set-up session and the set-up host;
// the joiner runs the networked session. Both walk the set-up to the launch
// and print the settings fingerprint and the set-up record's check value;
// then either they leave the session (the set-up alone) or the match plays
// over it with the in-game peer the launch made, and its end leaves it.

#include <cstdint>

#include "cmn/ai/game_setup.h"

constexpr const char* NETRUN_SETTING = "GELVARO_NET";
constexpr const char* NETRUN_NAME_SETTING = "GELVARO_NET_NAME";

struct NetRunSetting {
  bool host = false;
  char address[16] = "127.0.0.1";
  int32_t port = 0;
};

// The setting's text; false (reported) when it is malformed.
bool NETRUN_ParseSetting(const char* text, NetRunSetting* out);
// The set-up record's check value with the peer byte and the two local-team
// flags left out (they differ between the machines by design).
uint32_t NETRUN_RecordCheck(const GameData* record);
// Walks the networked set-up on block with the started network layer; 0 when
// it reached the launch, else 1 (refused, aborted or timed out). The session
// is left before it returns.
int NETRUN_Run(const NetRunSetting& setting, const char* name, GameSetupBlock* block, int timeoutSeconds);
// The same for the match that follows: on reaching the launch the comm
// object stays installed with its match link, and the online session with
// the two player ids and the match result, for the match's loading steps to
// start and its end to report and leave; else as NETRUN_Run.
int NETRUN_SetUpMatch(const NetRunSetting& setting, const char* name, GameSetupBlock* block, int timeoutSeconds);
