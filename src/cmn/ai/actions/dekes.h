#pragma once
// The deke tree of the match, read from data file 304 ("dekes.atr"): words
// only, no header. A start list (count S, at most 10, then S pairs), the node
// table (count N, then N nodes of 9 words), the link table (count L, then L
// pairs) and the release table (count M, then M entries of 8 words).

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int DEKETREE_MAX_STARTS = 10;
constexpr int DEKETREE_NODE_WORDS = 9;
constexpr int DEKETREE_LINK_WORDS = 2;
constexpr int DEKETREE_RELEASE_WORDS = 8;

struct DekeTreeTables {
  std::vector<int32_t> starts;
  std::vector<int32_t> nodes;
  std::vector<int32_t> links;
  std::vector<int32_t> releases;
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
