#pragma once
// The deke tree of the match, read from data file 304 ("dekes.atr"): words
// only, no header. A start list (count S, at most 10, then S pairs), the node
// table (count N, then N nodes of 9 words), the link table (count L, then L
// pairs) and the release table (count M, then M entries of 8 words).
// The tree answers, for the animation a deke plays, the move asked for, the
// frame reached and the player's rating, which animation comes next; a
// 128-slot cache of node indices keeps the nodes found last.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int DEKETREE_MAX_STARTS = 10;
constexpr int DEKETREE_NODE_WORDS = 9;
constexpr int DEKETREE_LINK_WORDS = 2;
constexpr int DEKETREE_RELEASE_WORDS = 8;
constexpr int DEKETREE_CACHE_SLOTS = 128;
// Frames by which a node's window and commit frame come earlier, unless it
// answers a special or directional move.
constexpr int DEKETREE_MARGIN = 4;

struct DekeTreeTables {
  std::vector<int32_t> starts;
  std::vector<int32_t> nodes;
  std::vector<int32_t> links;
  std::vector<int32_t> releases;
};

struct DekeNode {
  int32_t key;  // the animation now playing
  int32_t windowStart;
  int32_t windowEnd;
  int32_t openEnded;  // a finished animation skips the window test
  int32_t move;       // 0 answers any move
  int32_t minRating;
  int32_t next;
  int32_t handedOn;
  int32_t commitFrame;
};
static_assert(sizeof(DekeNode) == DEKETREE_NODE_WORDS * 4);

struct DekeRelease {
  int32_t animation;
  int32_t values[4];  // the third and fourth hold floats
  int32_t reported;   // sent with event 16 when the animation starts
  int32_t frameMinus2;
  int32_t kind;       // 1, 3 a shot, 2 a pass, 21 wait for the end
};
static_assert(sizeof(DekeRelease) == DEKETREE_RELEASE_WORDS * 4);

struct DekeLink {
  int32_t animation;
  int32_t linked;
};

// One lookup's question and answers.
struct DekeRequest {
  int32_t key = 0;
  uint8_t finished = 0;
  int32_t move = 0;
  int32_t rating = 0;
  int32_t frame = -1;
  uint8_t ready = 0;
  int32_t next = -1;
  int32_t handedOn = 0;
  int32_t commit = -1;
  int32_t linked = -1;
  int32_t value0 = 0;
  int32_t value1 = 0;
  float value2 = 1.0f;
  float value3 = 1.0f;
  int32_t reported = 0;
  uint8_t releaseFlag = 0;
  uint8_t releaseKind = 0;
};

struct DekeNodeCache {
  int32_t index[DEKETREE_CACHE_SLOTS];
  int32_t stamp[DEKETREE_CACHE_SLOTS];
  int32_t hits;
  int32_t misses;
  int32_t stampCounter;
};

// Loads the deke tree (mode 1: the match's); true when the file was read
// whole. A missing or refused file leaves the tree empty (every deke then
// plays its first animation and ends).
bool DEKETREE_Load(int mode);
bool DEKETREE_IsLoaded();
void DEKETREE_Free();
const DekeTreeTables& DEKETREE_Tables();
// The tables of a file's words; false, tables emptied, when a count is
// negative (or S above 10) or a table runs past the words or words are left over.
bool DEKETREE_Parse(const std::vector<int32_t>& words, DekeTreeTables* tables);
// Puts parsed tables in force (as a load does) with an empty cache.
void DEKETREE_Use(const DekeTreeTables& tables);

const std::vector<DekeNode>& DEKETREE_Nodes();
const DekeNodeCache& DEKETREE_Cache();
void DEKETREE_ResetCache();

// Whether the node answers the request; on a match the next animation,
// handed-on value, commit frame and ready flag are written.
bool DEKETREE_Match(const DekeNode& node, DekeRequest* request);
// The cache first, then every node in file order; the first match wins,
// ready or not. False (ready cleared) without a match.
bool DEKETREE_FindNode(DekeRequest* request);
// The release entry of the key: values and reported word, ready; at its
// release frame (or for frame -1) the release flag and kind.
bool DEKETREE_FindRelease(DekeRequest* request);
// The animation linked to the key, -1 none (also written to the request).
int DEKETREE_FindLink(DekeRequest* request);
