#pragma once
// Situation reports: once a second of game clock during live play the match
// tells its listeners who carries the puck, the period and clock, how tired
// each team's line has become, whether the carrier has open ice and whether a
// user-controlled defender is closing on him. Game events go out with four
// values; the records with payloads of their own:
//   kind 3   3 bytes: tracked object's |z| below 3312, carrier's team, carrier's handle (255 none)
//   kind 4-8 1 byte:  the handle of the player the report is about
//   kind 82  no payload: the second's tick
//   kind 83  48 bytes: shootout flag, clock seconds, colour commentary, both teams' energy crossings

#include <cstdint>

// What each team's line energy crossed since the previous report.
constexpr int32_t SITUATION_FRESH = 4096;
constexpr int32_t SITUATION_TIRED = 3072;
constexpr int32_t SITUATION_WEARY = 2048;
constexpr int32_t SITUATION_SPENT = 819;

struct SituationClockRecord {
  uint8_t shootout;
  uint8_t zero;
  int16_t clockSeconds;
  int32_t colourCommentary;
  int32_t energyCrossing[2];
  uint8_t unused[32];
};
static_assert(sizeof(SituationClockRecord) == 48);

struct SituationPuckRecord {
  uint8_t nearCentre;  // 1 when |z| < 3312 for the tracked object
  uint8_t carrierTeam;
  uint8_t carrierHandle;
};
static_assert(sizeof(SituationPuckRecord) == 3);

// The record kinds about one player.
enum SituationPlayerReport {
  SITUATION_USER_DEFENDER_NEAR = 4,
  SITUATION_OPEN_ICE_AHEAD = 5,
  SITUATION_USER_DEFENDER_CLOSEST = 6,
  SITUATION_OPEN_ICE = 7,
  SITUATION_USER_DEFENDER_AHEAD = 8,
};

// Every simulation step from the team step: the reports when the clock's
// ticks of the second are 0 and play is live.
void SITUATION_Update();
void SITUATION_SendTick();
void SITUATION_SendClockReport();
// Each team's crossing (4096, 3072, 2048, 819 or 0); the energy memory moves on.
void SITUATION_EnergyCrossings(int32_t out[2]);
void SITUATION_SendPuckReport();
void SITUATION_CheckCarrierSpace();
void SITUATION_CheckUserDefender();
// The one-byte record of kind 4 to 8 about the player (a handle).
void SITUATION_SendPlayerReport(int kind, int player);
// The energy memory as the program starts it (4096 and line 0 for each team).
void SITUATION_ResetEnergyMemory();
