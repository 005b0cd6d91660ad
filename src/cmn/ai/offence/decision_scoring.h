#pragma once
// The computer puck carrier's decision, made whenever a strategy runs him:
// shoot (or deke), pass to the best team-mate, hold the puck or skate it on.
// Each option is scored from the weight tables by his zone flags and the
// play index the strategy passes, plus terms for skill, pressure, manpower,
// the clock and an empty net; the highest score wins. Also the goalie's own
// puck decisions: pass, shoot it out or keep it.

#include <cstdint>

class CAIObject;
struct RoleRecord;
struct Skater;

// Acts for a computer-controlled, not script-controlled carrier who holds
// the puck and whose action flag 0x400 is clear: the option of
// PCAI_ChooseOption, carried out (a deke or else a shot; a pass; a hold,
// which winds up and leaves the moment of the shot to his shot machine,
// or beyond the attacked goal line only keeps the puck; a
// skate on, which holds in his own zone, shoots it away short of the far
// blue line and chips it into a corner beyond). The option; 0 and nothing
// done for anyone else.
int PCAI_Decide(int play, RoleRecord* position, Skater* record, CAIObject* carrier);
// The last decision PCAI_Decide made: the carrier's handle (-1 none), his
// option and, for a pass, the receiver's handle (-1 otherwise). Shown on the
// offence line of the general channel; play never reads it.
struct PcaiDecision {
  int carrier = -1;
  int option = -1;
  int receiver = -1;
};
const PcaiDecision& PCAI_LastDecision();
// The option's word on the general channel: "shoot", "pass", "hold", "skate".
const char* PCAI_OptionName(int option);
// The option 0-3 without acting; the receiver of a pass in *receiver (none
// when no team-mate was scored).
int PCAI_ChooseOption(int play, Skater* record, CAIObject* carrier, CAIObject** receiver);
// Every team-mate who can take a pass scored by the play's receiver scorer,
// less the penalty for one behind the carrier beyond the pass range, plus
// the pass base; the first best in *receiver and its score (0 and none
// without one).
float PCAI_BestReceiver(int play, CAIObject* carrier, CAIObject** receiver);

// The receiver scorers (plays 0-5, 6 and 7); each writes the team-mate's option score.
float PCAI_ScoreReceiver(int play, CAIObject* carrier, CAIObject* receiver);
float PCAI_ScoreReceiverWide(int play, CAIObject* carrier, CAIObject* receiver);
float PCAI_ScoreReceiverLate(int play, CAIObject* carrier, CAIObject* receiver);

// The shot scores nothing (PCAI_NO_SCORE) beyond the attacked goal line,
// where the net's mouth faces away from the carrier.
float PCAI_ShootScore(int play, CAIObject* carrier);
float PCAI_HoldScore(int play, CAIObject* carrier);
float PCAI_SkateScore(int play, CAIObject* carrier);
float PCAI_PassBase(int play, CAIObject* carrier);

// Which deke gate stands for the carrier before the chance draw: 0 none, 1
// gate A (the rush deke), 2 gate B (the deke in front of the net).
int PCAI_DekeGate(CAIObject* carrier);
// A deke through the gate that stands (a computer carrier also needs the
// deke chance); true when one was started.
bool PCAI_ShootOrDeke(CAIObject* carrier);
// The team-mate ahead of the carrier by more than 144 with the least lane
// pressure whose passing lane is clear (the last of equals); none.
CAIObject* PCAI_FindReceiver(const Skater* record);

// A goalie with the puck out of his crease, in stance 0: with no opponent
// near, a pass to an open team-mate (chance 2 x rating 10 in 1000) or else
// a dump-in (rating 10 in 1500); pressed, a clear (rating 10 in 1500).
void PCAI_DecideWithPuck(CAIObject* goalie);
// A goalie holding the puck in his crease: 0 to cover it (held too long), 1
// to keep it, 2 when a pass or dump-in was started.
int PCAI_DecideSupport(CAIObject* goalie);
