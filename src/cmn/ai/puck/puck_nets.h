#pragma once
// The puck against a net: posts and crossbar, the mesh inside (a fast puck
// there is drawn toward the net's middle), the shell; a loose puck resting on
// top of the net stops play (cause 11).

class CAIObject;
class tPuck;

// Net part kinds of the collision geometry.
enum PuckNetPart : int {
  PUCK_NET_POST = 35,
  PUCK_NET_CROSSBAR = 36,
  PUCK_NET_INSIDE = 37,
  PUCK_NET_SHELL = 38,
};

// True when the puck's path this step met the net's group (the puck then
// bounced and was nudged off sloping parts); false and nothing else otherwise.
bool PUCK_CollideNet(tPuck* puck, CAIObject* net);
