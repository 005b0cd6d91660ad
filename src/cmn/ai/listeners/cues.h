#pragma once
// The sound, crowd, music, overlay and lamp reactions to the match's game
// events, and the sound cues the match AI asks for outside them. Each
// listener takes the event as its sender built it; the requests go to the
// cue services (cue_services.h).

#include <cstdint>

#include "cmn/ai/world/vector3.h"

struct GameEvent;

// Installs the cue listeners behind the cue slots of the match's event
// registrations (the statistics ones run before them in each kind); called
// after the broadcaster exists, again at every match start.
void CUE_RegisterListeners();
// Leaves the cue slots without listeners.
void CUE_UnregisterListeners();
// The handler of every cue slot: the listeners of the event's kind that
// belong to the slot being called.
void CUE_OnGameEvent(const GameEvent& event);
// The listeners' own state (crowd zone, zone seconds, chant time and hold,
// crowd stream flag) back to its start.
void CUE_ResetState();

// The puck trajectory's speed in miles per hour, rounded.
int32_t CUE_PuckSpeedMph();
// The power-play music: 18 on seven draws of ten; otherwise 30 when team 1
// has fewer players with a penalty to serve, 28 when team 0 has, else 18.
int32_t CUE_ChoosePowerPlayMusic();
// The crowd command routines of codes 0x8000 to 0x8008: the sound event
// (4, 4, code) to the audio's dispatch, with the value as its one argument
// for 0x8001, 0x8003, 0x8005, 0x8006 and 0x8008, without for the others.
// Other codes do nothing.
void CUE_RunCrowdCommand(int32_t code, int32_t value);
// The goalie's recovery toward a loose puck: positional sound 77 at the puck.
void CUE_GoalieRecoverySound();

void CUE_OnPuckDrop(const GameEvent& event);          // 1
void CUE_OnFaceoffWon(const GameEvent& event);        // 2
void CUE_OnShotOnGoal(const GameEvent& event);        // 21
void CUE_OnGoal(const GameEvent& event);              // 22
void CUE_OnStoppage(const GameEvent& event);          // 25
void CUE_OnLineChange(const GameEvent& event);        // 27
void CUE_OnPassCompleted(const GameEvent& event);     // 29
void CUE_OnGameStart(const GameEvent& event);         // 32
void CUE_OnPuckTakenAway(const GameEvent& event);     // 34
void CUE_OnRuleEvent35(const GameEvent& event);       // 35
void CUE_OnZoneEntryRecord(const GameEvent& event);   // 36
void CUE_OnZoneEntryPressure(const GameEvent& event); // 37
void CUE_OnPossessionTick(const GameEvent& event);    // 39
void CUE_OnPuckHitPlayer(const GameEvent& event);     // 40
void CUE_OnClear(const GameEvent& event);             // 41
void CUE_OnShotRecord(const GameEvent& event);        // 41, 42, 57
void CUE_OnInjury(const GameEvent& event);            // 45
void CUE_OnFoulWhistle(const GameEvent& event);       // 47
void CUE_OnWhistleCause(const GameEvent& event);      // 48
void CUE_OnFoulStoppage(const GameEvent& event);      // 50
void CUE_OnClockExpired(const GameEvent& event);      // 53
void CUE_OnGameEndTied(const GameEvent& event);       // 54
void CUE_OnGameEndDecided(const GameEvent& event);    // 55
void CUE_OnPuckHitsNetFrame(const GameEvent& event);  // 59
void CUE_OnPenaltyEvent60(const GameEvent& event);    // 60
void CUE_OnRuleWarning(const GameEvent& event);       // 62, 64
void CUE_OnRuleWarningEnd(const GameEvent& event);    // 63, 65
void CUE_OnFight(const GameEvent& event);             // 67
void CUE_OnFightResult(const GameEvent& event);       // 69
void CUE_OnStarAnnounced(const GameEvent& event);     // 71
void CUE_OnLiveSecond(const GameEvent& event);        // 81
void CUE_OnZoneCrowd(const GameEvent& event);         // 82
void CUE_OnLineChangeHint(const GameEvent& event);    // 83
void CUE_OnStoppageMusic(const GameEvent& event);     // 86
void CUE_OnLivePlay(const GameEvent& event);          // 87
void CUE_OnBlockedShot(const GameEvent& event);       // 88
void CUE_OnHit(const GameEvent& event);               // 90
// A hit's sound by its class: strength, momentum code and flag.
struct CueHit {
  int32_t strength, code, flag;
};
constexpr int32_t CUE_HIT_SOUND = 144;
CueHit CUE_HitOfClass(int32_t checkClass);
// Audio event 144 of the hit at the point (on the ice): strength, level, pan, flag.
void CUE_HitSound(const CueHit& hit, const CFVector3& at);
void CUE_OnBoards(const GameEvent& event);            // 93
void CUE_OnMissedShot(const GameEvent& event);        // 95
void CUE_OnClockMinute(const GameEvent& event);       // 96
void CUE_OnPuckBounce(const GameEvent& event);        // 97
void CUE_OnNetInside(const GameEvent& event);         // 98
void CUE_OnBenchDoor(const GameEvent& event);         // 99
void CUE_OnReplayEnd(const GameEvent& event);         // 100
