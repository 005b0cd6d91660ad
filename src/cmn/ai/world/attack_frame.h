#pragma once
// The two attack frames in which the rules and the AI see the rink from one
// team's side, +z' toward the opponent's goal: frame A maps a world (x, z) to
// (-x, z), frame B to (x, -z). A team uses frame A when its index differs from
// the match's ends flag.

struct AttackPoint {
  float x;
  float z;
};

AttackPoint ATTACK_FrameA(float x, float z);
AttackPoint ATTACK_FrameB(float x, float z);
// True when the team (0 or 1) looks at the rink through frame A.
bool ATTACK_UsesFrameA(int team);
// The team (0 or 1) that attacks the net at the end of the rink where z lies
// (the +z net is frame A's).
int ATTACK_TeamAttackingEnd(float z);

// A player's position in his own attack frame and in the opponent's, by the
// end flag of his AI object (set: frame A).
void ATTACK_PlayerPosition(float x, float z, bool endFlag, AttackPoint* own, AttackPoint* opponent);

// Refreshes the puck's attack points A and B in the play record and, when an
// attacking team (0 or 1) is set there, points the attacking-side and
// defending-side references at them.
void ATTACK_UpdatePuckPoints(float x, float z);
// The points the play record's references name (null when none is set).
const float* ATTACK_AttackingPuckPoint();
// The puck's along-coordinate in the attacking team's frame; centre ice (0)
// when no team attacks.
float ATTACK_AttackingPuckAlong();
const float* ATTACK_DefendingPuckPoint();
