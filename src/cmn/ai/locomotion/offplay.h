#pragma once
// Off-play idles: short animations the team strategies give players away
// from the play (a look around, a stick tap, a stretch), each refused while
// the player is scripted, plays an action or an animation already.

class CAIObject;
struct LocoAnimNode;

// 570 or 571.
void OFFPLAY_StartIdle2(CAIObject* player);
// 229, 230 or 231.
void OFFPLAY_StartIdle3(CAIObject* player);
// 233 with room around the player, else 232.
void OFFPLAY_StartIdleBySpace(CAIObject* player);
// Every step of the idle: the body follows its animation, slowing while
// faster than it.
void OFFPLAY_IdleStep(CAIObject* player);
// At the idle's end the player is free again.
void OFFPLAY_IdleEnd(LocoAnimNode* node);
