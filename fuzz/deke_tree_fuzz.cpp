// Feeds deke-tree files to the tree reader: a file is taken whole or
// refused whole (the tree then stays empty); a taken tree answers a lookup
// for every node's key and move through its cache, its releases and links.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cmn/ai/dekes/deke_tree.h"

volatile int32_t g_Sink = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size % sizeof(int32_t) != 0) return 0;
  std::vector<int32_t> words(size / sizeof(int32_t));
  if (size) std::memcpy(words.data(), data, size);
  DekeTreeTables tables;
  if (!DEKETREE_Parse(words, &tables)) {
    if (!tables.nodes.empty() || !tables.starts.empty() || !tables.links.empty() || !tables.releases.empty())
      __builtin_trap();
    return 0;
  }
  DEKETREE_Use(tables);
  int32_t sum = 0;
  for (const DekeNode& node : DEKETREE_Nodes()) {
    DekeRequest request;
    request.key = node.key;
    request.move = node.move;
    request.frame = node.windowStart;
    request.rating = node.minRating;
    sum += DEKETREE_FindNode(&request) ? request.next : 0;
    sum += DEKETREE_FindRelease(&request) ? request.releaseKind : 0;
    sum += DEKETREE_FindLink(&request);
  }
  g_Sink = sum;
  DEKETREE_Free();
  return 0;
}
