// The deke tree's tables, its typed nodes, releases and links, and the
// lookups with their node cache.
#include "cmn/ai/dekes/deke_tree.h"

#include <cstring>

#include "cmn/ai/actions/ai_data_files.h"
#include "platform/runtime/print.h"

namespace {

// Set as soon as a load is tried, even if the file is then refused; whether the tree was read is
// told by DEKETREE_Load's result.
bool loaded = false;
DekeTreeTables tree;
std::vector<DekeNode> nodes;
std::vector<DekeRelease> releases;
std::vector<DekeLink> links;
DekeNodeCache cache;
// Beside each slot, its node's key and move (-1 for an empty slot), and the
// count of slots in use: slots fill in order and are never emptied before a
// reset, so the used slots are a prefix. Each slot also sits in the chain of
// its key's bucket, in slot order, so that a lookup visits only the slots
// whose key can match, still in slot order.
constexpr int kBuckets = 256;
int32_t slotKey[DEKETREE_CACHE_SLOTS];
int32_t slotMove[DEKETREE_CACHE_SLOTS];
int16_t slotNext[DEKETREE_CACHE_SLOTS];
int16_t bucketFirst[kBuckets];
int usedSlots = 0;

// The unsigned cast keeps a negative key in range: -1 falls in bucket 255. Keys 69 and 325 share
// bucket 69, so lookups still compare the key.
int bucketOf(int32_t key) { return static_cast<int>(static_cast<uint32_t>(key) % kBuckets); }

// Finds the chain through slotKey, so it must run before the slot's key is overwritten. Walking
// the links themselves lets the first slot of a chain be removed like a later one.
void unlinkSlot(int slot) {
  int16_t* link = &bucketFirst[bucketOf(slotKey[slot])];
  while (*link >= 0 && *link != slot) link = &slotNext[*link];
  if (*link == slot) *link = slotNext[slot];
  slotNext[slot] = -1;
}

// Needs the slot's new key in place. Inserting 5 into the chain 2, 9 gives 2, 5, 9, which keeps
// the slot order.
void linkSlot(int slot) {
  int16_t* link = &bucketFirst[bucketOf(slotKey[slot])];
  while (*link >= 0 && *link < slot) link = &slotNext[*link];
  slotNext[slot] = *link;
  *link = static_cast<int16_t>(slot);
}

// One counted table: its count word, then count entries of width words.
bool takeTable(const std::vector<int32_t>& words, size_t* at, int width, int maxCount, std::vector<int32_t>* table) {
  if (*at >= words.size()) return false;
  int32_t count = words[*at];
  size_t left = words.size() - *at - 1;
  // Dividing the words left by the width avoids a product that could overflow: 20 words left hold
  // at most two nodes of 9. On refusal the position stays at the count word, which is the word the
  // log names.
  if (count < 0 || count > maxCount || static_cast<size_t>(count) > left / static_cast<size_t>(width)) return false;
  size_t first = *at + 1;
  table->assign(words.begin() + first, words.begin() + first + static_cast<size_t>(count) * width);
  *at = first + static_cast<size_t>(count) * width;
  return true;
}

template <typename Entry>
void typed(const std::vector<int32_t>& words, std::vector<Entry>* out) {
  // A tail too short for a whole entry is dropped. The copy relies on the entry types being plain
  // 4-byte words in file order.
  out->resize(words.size() * sizeof(int32_t) / sizeof(Entry));
  if (!out->empty()) std::memcpy(out->data(), words.data(), out->size() * sizeof(Entry));
}

// The same ranges as DEKE_IsSpecialMove and DEKE_IsDirectionalMove; they must change together, or
// windows would shift for moves that should be answered on time.
bool isSpecialOrDirectional(int32_t move) { return (move >= 30 && move <= 80) || (move >= 90 && move <= 97); }

}  // namespace

bool DEKETREE_Parse(const std::vector<int32_t>& words, DekeTreeTables* tables) {
  constexpr int kAny = 1 << 24;
  size_t at = 0;
  // The tables follow each other in the file, so the order of these calls is the file format; a
  // refusal stops the chain, and the tables already taken are cleared below.
  bool ok = takeTable(words, &at, 2, DEKETREE_MAX_STARTS, &tables->starts) &&
            takeTable(words, &at, DEKETREE_NODE_WORDS, kAny, &tables->nodes) &&
            takeTable(words, &at, DEKETREE_LINK_WORDS, kAny, &tables->links) &&
            takeTable(words, &at, DEKETREE_RELEASE_WORDS, kAny, &tables->releases) && at == words.size();
  if (!ok) {
    PRINT_print(PRINT_GENERAL, "DEKETREE_Parse - the deke tree is refused at word %zu of %zu\n", at, words.size());
    *tables = DekeTreeTables{};
  }
  return ok;
}

void DEKETREE_Use(const DekeTreeTables& tables) {
  tree = tables;
  typed(tree.nodes, &nodes);
  typed(tree.releases, &releases);
  typed(tree.links, &links);
  // Cached values are indices into the node table just replaced, so they must not outlive it.
  DEKETREE_ResetCache();
}

bool DEKETREE_Load(int) {
  std::vector<int32_t> words;
  DekeTreeTables tables;
  loaded = true;
  const bool ok = AIDATA_LoadWords(AIDATA_DEKES, &words) && DEKETREE_Parse(words, &tables);
  // Runs after a failure too, so the tree of an earlier load does not stay in force.
  DEKETREE_Use(ok ? tables : DekeTreeTables{});
  return ok;
}

bool DEKETREE_IsLoaded() { return loaded; }

void DEKETREE_Free() {
  DEKETREE_Use(DekeTreeTables{});
  loaded = false;
}

const DekeTreeTables& DEKETREE_Tables() { return tree; }

const std::vector<DekeNode>& DEKETREE_Nodes() { return nodes; }

const DekeNodeCache& DEKETREE_Cache() { return cache; }

void DEKETREE_ResetCache() {
  for (int i = 0; i < DEKETREE_CACHE_SLOTS; ++i) {
    cache.index[i] = cache.stamp[i] = slotKey[i] = slotMove[i] = -1;
    slotNext[i] = -1;
  }
  for (int16_t& first : bucketFirst) first = -1;
  cache.hits = cache.misses = cache.stampCounter = 0;
  usedSlots = 0;
}

// Tests the key, rating, move and frame window, and writes to the request only once all have
// passed. For an ordinary move, a window of 10 to 20 with commit frame 16 accepts frames 6 to 16
// and is ready from 12; for special move 40 it is 10 to 20 and 16. A negative commit frame is
// ready at once.
bool DEKETREE_Match(const DekeNode& node, DekeRequest* request) {
  if (node.key != request->key || request->rating < node.minRating) return false;
  if (node.move != 0 && node.move != request->move) return false;
  const int32_t b = isSpecialOrDirectional(node.move) ? 0 : DEKETREE_MARGIN;
  if (!(request->finished && node.openEnded) &&
      (request->frame < node.windowStart - b || request->frame > node.windowEnd - b))
    return false;
  request->next = node.next;
  request->handedOn = node.handedOn;
  request->commit = node.commitFrame - b;
  request->ready = request->commit < 0 || request->frame >= request->commit;
  return true;
}

bool DEKETREE_FindNode(DekeRequest* request) {
  const int32_t count = static_cast<int32_t>(nodes.size());
  const int32_t key = request->key, move = request->move;
  int32_t found = -1;
  int target = -1;
  for (int slot = bucketFirst[bucketOf(key)]; slot >= 0; slot = slotNext[slot]) {
    // Repeats the cheap tests of DEKETREE_Match on the slot's own copies, so most misses are
    // settled without reading the node.
    if (slotKey[slot] != key || (slotMove[slot] != 0 && slotMove[slot] != move)) continue;
    const int32_t index = cache.index[slot];
    if (index < count && DEKETREE_Match(nodes[index], request)) {
      found = index;
      target = slot;
      ++cache.hits;
      break;
    }
  }
  for (int32_t index = 0; index < count && found < 0; ++index) {
    if (DEKETREE_Match(nodes[index], request)) {
      found = index;
      ++cache.misses;
    }
  }
  if (found < 0) {
    // Only ready is cleared; the other answers keep what they held, so callers must check the
    // result before using next.
    request->ready = 0;
    return false;
  }
  // A node found by the scan is in no slot (a slot holding it would have
  // matched first): it takes the first empty slot, else the oldest stamp.
  if (target < 0 && usedSlots < DEKETREE_CACHE_SLOTS) target = usedSlots++;
  if (target < 0) {
    target = 0;
    for (int slot = 1; slot < DEKETREE_CACHE_SLOTS; ++slot)
      if (cache.stamp[slot] < cache.stamp[target]) target = slot;
  }
  if (cache.index[target] != found) {
    // A slot being reused leaves its old key's chain before the key changes; a fresh slot is in no
    // chain yet.
    if (cache.index[target] >= 0) unlinkSlot(target);
    cache.index[target] = found;
    slotKey[target] = nodes[found].key;
    slotMove[target] = nodes[found].move;
    linkSlot(target);
  }
  cache.stamp[target] = cache.stampCounter++;
  return true;
}

// An animation may have several entries, so the search goes on past those for other frames. True
// can mean only that an entry exists, with the values of the last one seen; releaseFlag tells
// whether this is its frame. It is not cleared here, so each lookup needs a fresh request.
bool DEKETREE_FindRelease(DekeRequest* request) {
  request->ready = 0;
  for (const DekeRelease& entry : releases) {
    if (entry.animation != request->key) continue;
    request->value0 = entry.values[0];
    request->value1 = entry.values[1];
    std::memcpy(&request->value2, &entry.values[2], sizeof(float));
    std::memcpy(&request->value3, &entry.values[3], sizeof(float));
    request->reported = entry.reported;
    request->ready = 1;
    // The file stores the release frame less 2: a stored 18 releases at frame 20.
    if (request->frame == -1 || request->frame == entry.frameMinus2 + 2) {
      request->releaseFlag = 1;
      request->releaseKind = static_cast<uint8_t>(entry.kind);
      return true;
    }
  }
  return request->ready != 0;
}

int DEKETREE_FindLink(DekeRequest* request) {
  request->linked = -1;
  for (const DekeLink& link : links) {
    if (link.animation == request->key) {
      request->linked = link.linked;
      break;
    }
  }
  return request->linked;
}
