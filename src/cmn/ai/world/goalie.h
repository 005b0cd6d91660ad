#pragma once
// The goalie's predicates: whether he may act, is committed to a save,
// stands in his crease or net zone, on which post side the puck lies, where
// the puck's path meets his net, which move he plays; and the skate-out
// allowance a penalty countdown gives all four.

#include "cmn/ai/world/ai_object.h"

struct GameEvent;
struct Skater;

// The stance of the record's goalie is neither 0, 7 nor 8.
bool GOALIE_IsCommitted(const Skater* record);
// A user's goalie by his control word (2 in, 1 out); else the net zone with
// margins (96, 0, 144).
bool GOALIE_IsInCrease(const tGoalie* goalie);
// Within mx + 192 across, on the defended net's side (0 counts for both),
// from goal line - 288 - mz to goal line + 16 along.
bool AI_IsInNetZone(const CAIObject* object, float mx, float my, float mz);
// The puck's straight path meets the goal line's vertical plane at the
// goalie's defended net within 160 of its centre; the point where it does.
bool AI_NetPositionTest(const CAIObject* goalie, CFVector3* point);
// 1 or 2 for the puck beside the near or far post (by octant from the net),
// 0 otherwise; kept as the goalie's post side.
int GOALIE_PostTest(tGoalie* goalie);
bool GOALIE_IsPositiveSideMove(int animation);
bool GOALIE_IsNegativeSideMove(int animation);
bool GOALIE_IsInPlaceMove(int animation);
// The goalie's animation is one of the three move sets.
bool GOALIE_IsPlayingMove(const CAIObject* goalie);
// Each goalie's collision body (the goalie group: body, stick, the blocker
// and trapper of his hands) on his pose slot, replacing the one he had.
void GOALIE_CreateCollisionBodies();
// A penalty countdown: all four goalies may skate out.
void GOALIE_AllowSkateOut();
// The goalies' listener group: event 60 allows the skate-out.
void GOALIE_OnGameEvent(const GameEvent& event);
