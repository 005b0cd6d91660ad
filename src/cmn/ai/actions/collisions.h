#pragma once
// Player collisions: once an AI frame, after the tacticians have moved the
// skating figures, players in reach are pushed apart and bounce off each
// other by their masses, off the rounded boards and off the nets; an
// opponent's bump disturbs the carrier, a hard crash into a goal mouth may
// knock the net loose. The board geometry is shared with the loose helmets.
// The pair table is the presentation's record of players in contact.

#include "cmn/ai/world/vector3.h"
#include "physics/box_tests.h"

class CAIObject;

constexpr int PCLD_PAIR_SLOTS = 3;

// Creates the table with its slots empty.
void PCLD_CreatePairs();
void PCLD_FreePairs();
bool PCLD_PairsExist();
// The pairs' update (each simulation step) and presentation step (presented frames).
void PCLD_UpdatePairs();
void PCLD_PresentPairs();
// Slots in use.
int PCLD_PairCount();

// The whole pass, once an AI frame.
void PCLD_Update();
// 0-8: the 3 x 3 grid of corners, end and side boards around the clear
// middle (4) for a sphere of the radius at the point.
int PCLD_BoardRegion(const CFVector3& point, float radius);
// The clearance from the sphere to the region's board, negative when it
// reaches through; normal takes the board's inward unit normal.
float PCLD_BoardDistance(CFVector3* normal, const CFVector3& point, int region, float radius);
// 168 beside the benches (region 3, 120 <= |z| <= 1440), else 552.
float PCLD_WallHeight(const CFVector3& point, int region);
// The player's pose stands where he skates (a figure the animation does not
// drive keeps a rest pose at centre ice).
bool PCLD_IsPosePlaced(const CAIObject* player);
// The nearer net within the radius (the +z net only when strictly nearer); none.
CAIObject* AI_NetWithinRange(const CFVector3& point, float radius);
// The velocity exchange along the unit normal from a toward b (a wall when
// b is none) with restitution e, keeping the share k of the sliding speed;
// nothing unless the two close along it. No bounce beats a tactician's maximum.
void PCLD_ApplyImpulse(CAIObject* a, CAIObject* b, const CFVector3& n, float e, float k);
// Pushed back inside the boards with a 1% bounce; true when it touched them.
bool PCLD_CollideBoards(CAIObject* player);
// A point and an outward normal in the ground plane.
struct PCLD_Side {
  CFVector3 point;
  CFVector3 normal;
};
// Every point lies in front of (or on) the side.
bool PCLD_AllInFront(const PCLD_Side& side, const CFVector3* points, int count);
// The least (q - p) . n over the points, from 1000000, with its index.
float PCLD_MinSeparation(const PCLD_Side& side, const CFVector3* points, int* index, int count);
// The player's stick triangle against the net's footprint, by the side that
// separated them last: true, with a push out and a bounce, when they overlap.
bool PCLD_CollideNet(CAIObject* player, CAIObject* net);
// The side of a net remembered for the player: -1 none, 0-2 a side of his
// triangle, 3-8 side 0-5 of the net (8 the goal mouth).
int PCLD_RememberedNetSide(int handle);
// A player crashing into the goal mouth may knock the net loose: a whistle.
void PCLD_TryDislodgeNet(CAIObject* player);
// The player's body box placed by his lower-back bone (centre at least 48
// high); without a pose, about his position, turned with his facing.
void PCLD_RefreshBody(const CAIObject* object);
// The body box the pass last refreshed or pushed for the handle (0-40).
const tCollideBox& PCLD_Body(int handle);
// The two players' bodies touch: a bounce and a push apart by their masses.
void PCLD_CollidePair(CAIObject* b, CAIObject* a);
