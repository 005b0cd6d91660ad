#pragma once
// The holder's puck control: set when he receives the puck, recovered every
// frame, drained by nearby opponents and by hits; when it runs out he loses
// the puck. The class CPuckReceive is declared with the puck services; here
// are its control tuning and the count of the hits it took.

#include <cstdint>

// Its values (receive base, maximum, recovery, pressure range, floor and
// factor, loss countdown) are the match tuning record's.

// The pressure 0 to 100 an opponent at the puck distance exerts.
float PUCKCTL_Pressure(float distance);
// The control a hit of the type takes before the hit multiplier M (0 for an
// unknown type), for the holder's rating 7 fraction.
float PUCKCTL_HitLoss(int type, float rating7);
// The hit sensitivity K and multiplier M of slider P (bits 4-7 of the first slider word).
float PUCKCTL_HitSensitivity();
float PUCKCTL_HitMultiplier();

struct Skater;
// The control a player starts with when he receives the puck.
void PUCKCTL_SetReceived(Skater* holder);
// The frame's recovery and the opponents' pressure on the holder.
void PUCKCTL_Recover(Skater* holder);

int32_t PUCK_GetHitCount();
int32_t PUCK_GetLastHitType();
