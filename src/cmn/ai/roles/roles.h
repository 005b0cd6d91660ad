#pragma once
// Roles: every player and the referee carry a role list, a chain of nodes
// from one node table. The root picks a child each frame and each child may
// descend further, so the chain is a path down a decision tree; the deepest
// node runs every frame, nodes marked always-run run on the way down. A node
// leaves the chain when its handler marks it, or when its condition flags
// clash with this frame's world flags or exclude its player. Chain elements
// come from a fixed ring, lists from a fixed pool; nothing is allocated
// after ROLE_Init. Also here: the per-player task that replaces the role list
// for a while (leaving the ice, holding position) and the three sorted
// player lists each team rebuilds every frame.

#include <cstdint>

#include "cmn/ai/teams/team_on_ice.h"

struct RoleRecord;
struct Skater;
class CAIObject;
class Coach;
struct RoleList;

constexpr int ROLE_NODE_ROWS = 109;
constexpr int ROLE_ELEMENTS = 360;
constexpr int ROLE_LIST_COUNT = 41;

// World flags (ROLE_WorldFlags) and the condition flags of a node row.
constexpr uint32_t ROLE_WORLD_STOPPED = 0x2;
constexpr uint32_t ROLE_WORLD_PUCK_BELOW_BLUE = 0x8;
constexpr uint32_t ROLE_WORLD_PUCK_PAST_OWN_BLUE = 0x10;
constexpr uint32_t ROLE_WORLD_POSSESSION = 0x2000;
constexpr uint32_t ROLE_WORLD_PUCK_IN_END_ZONE = 0x8000;
constexpr uint32_t ROLE_WORLD_LIVE = 0x10000;
// Exclusion flags (ROLE_IsExcluded).
constexpr uint32_t ROLE_EXCLUDE_NOT_ATTACKING = 0x1;
constexpr uint32_t ROLE_EXCLUDE_NOT_DEFENDING = 0x200;
constexpr uint32_t ROLE_EXCLUDE_NOT_COVERAGE_4_5 = 0x400;
constexpr uint32_t ROLE_EXCLUDE_NOT_COVERAGE_1236 = 0x800;
constexpr uint32_t ROLE_EXCLUDE_OTHER_CARRIER = 0x1000;
constexpr uint32_t ROLE_EXCLUDE_CARRIER = 0x4000;
constexpr uint32_t ROLE_EXCLUDE_NOT_IN_CHAIN = 0x20000;

// Node ids the framework and the team object name.
enum RoleNodeId {
  ROLE_NODE_ROOT = 0,
  ROLE_NODE_OFF_ICE = 1,
  ROLE_NODE_ON_ICE = 2,
  ROLE_NODE_STOPPAGE = 3,
  ROLE_NODE_FIGHT = 4,
  ROLE_NODE_FIGHTER = 5,
  ROLE_NODE_FIGHT_WATCHER = 6,
  ROLE_NODE_SHOOTOUT_SHOOTER = 15,
  ROLE_NODE_CHASE_PUCK = 16,
  ROLE_NODE_DEFENCE = 17,
  ROLE_NODE_ATTACK = 18,
  ROLE_NODE_DEFENSIVE_EXIT = 19,
  ROLE_NODE_NEUTRAL_RUSH = 26,
  ROLE_NODE_ZONE_ENTRY = 32,
  ROLE_NODE_STRATEGY = 104,
  ROLE_NODE_GOALIE = 105,
  ROLE_NODE_REFEREE = 106,
  ROLE_NODE_PUCK_DRILL = 107,
  ROLE_NODE_NOTHING = 108,
};

// Tasks of a position record.
enum RoleTaskIndex { ROLE_TASK_NONE = 0, ROLE_TASK_LEAVE_ICE = 1, ROLE_TASK_HOLD = 3 };

using RoleHandler = void (*)(RoleList* list);
using RoleEnterHandler = int32_t (*)(RoleList* list);
using RoleWorldFlagsFn = uint32_t (*)();
using RoleExclusionFn = bool (*)(RoleList* list, uint32_t flags, int32_t id);

// One row of the node table.
struct RoleNodeDef {
  int32_t id;
  uint32_t flags;
  RoleHandler handler;
  RoleEnterHandler enter;
  int32_t always;
  int32_t inUse;
};

// A chain element; elements and lists are linked by index (-1 none).
struct RoleElement {
  int32_t owner;
  int32_t id;
  const RoleNodeDef* row;
  bool inUse;
  bool endMark;
  int32_t runCount;
  int32_t previous;
  int32_t next;
};

struct RoleList {
  RoleRecord* context;
  bool used;
  int32_t first;
  int32_t current;
  int32_t last;
};

// Allocates and zeroes the table, the sorted index, the element ring and the
// lists; false (nothing allocated) for counts below 1.
bool ROLE_Init(int rows, int elements, int lists, RoleWorldFlagsFn worldFlags, RoleExclusionFn exclusion);
bool ROLE_IsInitialised();
// Registers the 109 static rows in table order.
void ROLE_RegisterAll();
// Copies the row into the first free slot and keeps the index sorted by id;
// false when the table is full or the id is already there.
bool ROLE_RegisterNode(const RoleNodeDef& row);
void ROLE_FreeAll();
// The first free list with its context, its chain the root alone; null when
// every list is taken.
RoleList* ROLE_NewList(RoleRecord* context, int rootId);
// Descends to node id below the current element: the element after the
// current one when it has the id, an element of the chain with the id, else
// a new element appended after the current one (releasing what followed it).
// A new node's enter handler runs with the element current; its result is
// kept in *enterResult when asked for. Null when the id has no row or the
// ring has no free element (refused with a debug print).
RoleElement* ROLE_FindNode(RoleList* list, int id, int32_t* enterResult = nullptr);
void ROLE_MarkNode(RoleList* list);
bool ROLE_IsInChain(const RoleList* list, int id);
void ROLE_TruncateAfterFirst(RoleList* list);
// World flags of the frame, then every list in use pruned.
void ROLE_UpdateAll();
void ROLE_RunList(RoleList* list);
void ROLE_PruneList(RoleList* list);
// False when the record has no task; else runs it and answers its result.
bool ROLE_RunTask(RoleRecord* record, Skater* skater, CAIObject* object);
// Rebuilds the team's three sorted lists from its occupied slots.
void ROLE_SortTeamLists(Coach* team);
void ROLE_InitListHead(SortedPlayerList* list);
float AI_Sign(float value);

uint32_t ROLE_WorldFlags();
bool ROLE_IsExcluded(RoleList* list, uint32_t flags, int32_t id);
// The flags of this frame (as the last ROLE_UpdateAll computed them).
uint32_t ROLE_CurrentWorldFlags();

// Access for the nodes, the team object and the tests.
RoleList* ROLE_GetList(int index);
int ROLE_ListIndex(const RoleList* list);
RoleElement* ROLE_GetElement(int index);
const RoleNodeDef* ROLE_GetRow(int id);
// The node ids of a chain from the root, into ids (at most capacity); the length.
int ROLE_ChainIds(const RoleList* list, int32_t* ids, int capacity);
// The number of ring elements in use.
int ROLE_ElementsInUse();
// The static node table (ROLE_NODE_ROWS rows, ids in order).
const RoleNodeDef* ROLE_StaticRows();
