#pragma once
// Fouls a contact may draw: whether the referee sees the foul (a chance from
// the foul type, the offender's rating, the situation and the penalty
// setting), which penalty it is, whether it is a penalty shot, and the
// referee's call that makes it a pending stoppage.

#include <cstdint>

struct CheckRecord;
struct Skater;
class CAIObject;

constexpr int FOUL_PENALTY_SHOT_KIND = 33;
constexpr int FOUL_PENALTY_SHOT_EVENT = 108;

// The three flags of the latest body check's announcement (event 90) that the fouls read.
struct FoulLastHit {
  bool fromBehind;
  bool boarding;
  bool charging;
};
FoulLastHit FOUL_GetLastHit();

// The penalty setting, 0 (no calls) to 7: bits 6-8 of the match settings word.
int FOUL_PenaltySetting();
// The chance must reach this to be called: 1 - setting x 0.006 - 0.711.
float FOUL_Threshold(int setting);
// True when a call was made (a penalty shot or a penalty).
bool FOUL_Attempt(CAIObject* offender, const CheckRecord& record, int injured);
bool FOUL_PenaltyShot(CAIObject* offender, CAIObject* victim, const CheckRecord& record, const FoulLastHit& lastHit);
// The award itself, whatever the situation (the practice controls' penalty shot).
bool FOUL_AwardPenaltyShot(CAIObject* offender, CAIObject* victim);
bool FOUL_IsBreakaway(const CAIObject* offender, const CAIObject* victim);
float FOUL_Chance(const CheckRecord& record, const FoulLastHit& lastHit, int injured);
// Picks kind and severity and hands them to REFCALL_MakeCall; true when called.
bool FOUL_ChoosePenaltyKind(const CheckRecord& record, const FoulLastHit& lastHit);
void FOUL_AnnouncePenaltyShot(const CAIObject* victim);
// The referee's decision; true when the call was recorded.
bool REFCALL_MakeCall(Skater* offender, int kind, int severity);
