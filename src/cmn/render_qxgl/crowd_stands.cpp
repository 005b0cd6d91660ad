/*
 * Reads the stands' crowd file into a tree of boxes whose leaves hold runs of persons, and picks
 * for a view the leaves to draw and their level of detail. Parse counts the records, allocates,
 * reads the tree by recursion and then deals looks to the seats from a shuffled deck; Release
 * undoes it. Update hands the current view to Select, which lets Traverse refill the render
 * groups, one for each level. The persons' states and matrices live in InstanceArray's shared
 * storage, and CrowdPerson points into it. CrowdClipTable separately checks the clip records that
 * the animation plays.
 */
#include "cmn/render_qxgl/crowd_stands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

#include "cmn/render_qxgl/glass_reflection_group.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_tune.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"
#include "qxgl/effects/viewport.h"

namespace {

// The deepest tree the reader follows; far beyond what the walk's stack allows.
constexpr int kMostDepth = 32;
// Look categories of the weighted cards and their weights.
constexpr int kWeightedLooks = 5;
constexpr float kLookWeights[kWeightedLooks] = {0.40f, 0.35f, 0.15f, 0.05f, 0.05f};
constexpr int kOtherLooks = 13;

CrowdThresholds thresholds;

// Gives null both for a count of zero and for want of room, so callers check the count as well.
template <class T>
T* NewArray(const char* tag, int count) {
  if (count <= 0) return nullptr;
  void* block = RenderAllocator().Allocate(tag, static_cast<int32_t>(sizeof(T)) * count, 0);
  if (!block) return nullptr;
  T* array = static_cast<T*>(block);
  for (int i = 0; i < count; ++i) ::new (&array[i]) T();
  return array;
}

// The count must be the one given to NewArray, since each element is destroyed by hand before the
// block is freed.
template <class T>
void DeleteArray(T* array, int count) {
  if (!array) return;
  for (int i = 0; i < count; ++i) array[i].~T();
  RENDER_HeapFree(array);
}

}  // namespace

// The reader's position over the crowd file block.
struct CrowdReader {
  ByteCursor cursor;
  bool refused = false;
  const char* why = nullptr;
  size_t where = 0;

  void Refuse(const char* reason) {
    // The first reason and place are kept, so the message names where reading went wrong and not
    // what followed.
    if (refused) return;
    refused = true;
    why = reason;
    where = cursor.position();
  }
  float Float() {
    const uint32_t word = cursor.le32();
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
  }
  // Corner A and corner B (B's y raised), as the box of both.
  CrowdBox Box() {
    float a[3], b[3];
    for (float& v : a) v = Float();
    for (float& v : b) v = Float();
    // Raised before the minimum and maximum are taken, so either corner may be the higher one.
    b[1] += CROWD_BOX_RAISE;
    CrowdBox box;
    box.min = {std::min(a[0], b[0]), std::min(a[1], b[1]), std::min(a[2], b[2])};
    box.max = {std::max(a[0], b[0]), std::max(a[1], b[1]), std::max(a[2], b[2])};
    return box;
  }
};

const CrowdThresholds& CROWD_Thresholds() { return thresholds; }

void CROWD_ApplyTuning(int32_t, int32_t, int32_t) {
  auto value = [](const char* name, float fallback) {
    const TunerEntry* entry = TUNER_Find(TUNER_GROUP_CROWD, name);
    return entry ? entry->value.real : fallback;
  };
  const TunerEntry* force = TUNER_Find(TUNER_GROUP_CROWD, "Force Everyone High");
  if (force && force->value.integer != 0) {
    thresholds = CrowdThresholds{};
    return;
  }
  const float two = value("LOD 1 To 2(Pixels)", 100.0f);
  const float broadcast = value("LOD 0 To 1(Broadcast)", 50.0f);
  const float one = value("LOD 0 To 1(Pixels)", 50.0f);
  // Stored squared, 100 pixels as 10000, because ClassifyLod compares squared sizes and so needs
  // no root.
  thresholds = {two * two, broadcast * broadcast, one * one};
}

int CROWD_DetailLevel(int arenaDetail) {
  if (arenaDetail > 204) return 3;
  if (arenaDetail > 153) return 2;
  if (arenaDetail > 102) return 1;
  return 0;
}

void CROWD_LookCell(int look, float* u, float* v) {
  *u = static_cast<float>(look % 6) / 6.0f;
  // Rows are shifted by one and the last wraps to 0: look 0 has v 1/3, look 17 has u 5/6 and v 0.
  float row = static_cast<float>(look / 6) / 3.0f + 1.0f / 3.0f;
  if (row >= 1.0f) row -= 1.0f;
  *v = row;
}

CrowdSeatDeck::CrowdSeatDeck(float fill) {
  const float f = !(fill >= 0.5f) ? 0.5f : std::min(fill, 1.0f);
  occupied = std::min(static_cast<int>(f * CROWD_DECK_CARDS + 0.5f), CROWD_DECK_CARDS);
  weighted = std::min(static_cast<int>(static_cast<float>(occupied) * 0.25f + 0.5f), CROWD_DECK_CARDS);
  for (int j = 0; j < CROWD_DECK_CARDS; ++j) {
    if (j < weighted) {
      int category = 0;
      if (weighted > 1) {
        // Positions run from 0 to 1 and take the first category whose running sum exceeds them.
        // With 20 weighted cards the five looks get 8, 7, 3, 1 and 1. The last position is 1,
        // which the sum may not exceed, hence the preset last category.
        const float at = static_cast<float>(j) / static_cast<float>(weighted - 1);
        float sum = 0.0f;
        category = kWeightedLooks - 1;
        for (int c = 0; c < kWeightedLooks; ++c) {
          sum += kLookWeights[c];
          if (sum > at) {
            category = c;
            break;
          }
        }
      }
      cards[j] = category;
    } else if (j < occupied) {
      cards[j] = kWeightedLooks + (j - weighted) % kOtherLooks;
    } else {
      cards[j] = kEmpty;
    }
  }
  Shuffle();
}

void CrowdSeatDeck::Shuffle() {
  for (int j = 0; j < CROWD_DECK_CARDS; ++j) std::swap(cards[j], cards[RUNTIME_rand() % CROWD_DECK_CARDS]);
  next = 0;
}

int CrowdSeatDeck::Deal() {
  // A spent deck is shuffled and dealt again, so the shares of looks and empty seats hold exactly
  // over each full deck.
  if (next >= CROWD_DECK_CARDS) Shuffle();
  return cards[next++];
}

// The order is that of CrowdClipIndex, whose values index clips.
const char* const CrowdClipTable::kNames[CROWD_CLIPS] = {
    "CDM04_SITIDL", "CDM04_WAVE1",  "CDM04_CLAP1",  "CDM04_STCLP2", "CDM04_STCHR1", "CDM04_CLPSIT",
    "CDM04_CLPSI2", "CDM04_SITST3", "CDM04_STSIT1", "CDM04_STCLP1", "CDM04_STCLP3"};

bool CrowdClipTable::Bind(void* block, int32_t size) {
  *this = CrowdClipTable{};
  // The table keeps pointers into the block and changes its records below, so the block must stay
  // alive and writable, and binding it again would move the frames once more.
  ByteCursor cursor(block, size > 0 ? static_cast<size_t>(size) : 0);
  firstWord = cursor.le32();
  const int32_t claimed = static_cast<int32_t>(cursor.le32());
  // Dividing the space left, rather than multiplying the count, keeps a huge count from
  // overflowing.
  if (!cursor.ok() || claimed < 0 || static_cast<size_t>(claimed) > cursor.remaining() / CROWD_CLIP_RECORD_BYTES) {
    PRINT_print(PRINT_GRAPHICS, "CrowdClipTable::Bind - %d clips do not fit in %d bytes\n", claimed, size);
    return false;
  }
  count = claimed;
  records = count > 0 ? reinterpret_cast<CrowdClip*>(static_cast<uint8_t*>(block) + 8) : nullptr;
  for (int name = 0; name < CROWD_CLIPS; ++name) {
    for (int r = 0; r < count; ++r) {
      CrowdClip& clip = records[r];
      if (strncasecmp(clip.name, kNames[name], CROWD_CLIP_NAME_CHARS) != 0) continue;
      if (clip.last <= clip.first) {
        PRINT_print(PRINT_GRAPHICS, "CrowdClipTable::Bind - clip %s ends at %d, not after its start %d\n",
                    kNames[name], clip.last, clip.first);
        // Leaving the inner loop here means that a later record of the same name is not tried.
        break;
      }
      // A person's frame and end frame are kept in 16 bits.
      if (clip.first < 0 || clip.last >= INT16_MAX) {
        PRINT_print(PRINT_GRAPHICS, "CrowdClipTable::Bind - clip %s's frames %d-%d are outside 0-%d\n", kNames[name],
                    clip.first, clip.last, INT16_MAX - 1);
        break;
      }
      ++clip.first;
      ++clip.last;
      clips[name] = &clip;
      break;
    }
  }
  // The idle clip is the fallback for the others, so without it the whole table is given up.
  if (!clips[0]) {
    PRINT_print(PRINT_GRAPHICS, "CrowdClipTable::Bind - no clip %s: the crowd stands still\n", kNames[0]);
    *this = CrowdClipTable{};
    return false;
  }
  for (int name = 1; name < CROWD_CLIPS; ++name) {
    if (clips[name]) continue;
    PRINT_print(PRINT_GRAPHICS, "CrowdClipTable::Bind - no clip %s: %s plays instead\n", kNames[name], kNames[0]);
    clips[name] = clips[0];
  }
  return true;
}

const CrowdClip* CrowdClipTable::Clip(int index) const {
  return index >= 0 && index < CROWD_CLIPS ? clips[index] : nullptr;
}

int CrowdLeaf::ClassifyLod(const CRenderProjector& projector, const float squaredThresholds[CROWD_LEVELS],
                           int detail) const {
  const Vector3 c = box.Centre();
  // Projects the centre and points one radius away along the three axes, so that the widest spread
  // counts whichever way the camera looks.
  const float points[16] = {c.x, c.y, c.z, 1, c.x + radius, c.y, c.z, 1, c.x, c.y + radius, c.z, 1,
                            c.x, c.y, c.z + radius, 1};
  float screen[16];
  projector.Project(1, points, screen, nullptr, 4, false);
  float dx = 0.0f, dy = 0.0f;
  for (int i = 1; i < 4; ++i) {
    dx = std::max(dx, (screen[4 * i] - screen[0]) * (screen[4 * i] - screen[0]));
    dy = std::max(dy, (screen[4 * i + 1] - screen[1]) * (screen[4 * i + 1] - screen[1]));
  }
  // Squared size on screen: offsets of 60 across and 30 down give 4500, which passes a threshold
  // of 2500 but not one of 10000. Level 2 also needs detail 3, and level 1 detail 2 or more;
  // detail 0 gives -1, not drawn.
  const float size = dx + dy;
  if (size > squaredThresholds[2] && detail > 2) return 2;
  if (size > squaredThresholds[1] && detail > 1) return 1;
  return detail >= 1 ? 0 : -1;
}

// Each node taken off can put four on, so a level adds at most three: a full tree six levels below
// its root peaks at 19. Parse uses this to turn down trees that Traverse's fixed stack could not
// hold.
int CROWD_WalkDepth(const CrowdNode* root) {
  // The walk's own order, on a stack as deep as the tree can make it.
  constexpr int kRoom = 3 * kMostDepth + 2;
  const CrowdNode* stack[kRoom];
  int pending = 0, most = 0;
  if (root) stack[pending++] = root;
  most = pending;
  while (pending > 0) {
    const CrowdNode* node = stack[--pending];
    for (int i = 0; i < 4; ++i)
      if (const CrowdNode* child = node->Child(i); child && pending < kRoom) stack[pending++] = child;
    most = std::max(most, pending);
  }
  return most;
}

CrowdTreeContainer::~CrowdTreeContainer() { Release(); }

void CrowdTreeContainer::Release() {
  // The arrays go before the counters that give their lengths are cleared, and the leaves before
  // the users of the shared storage are checked.
  DeleteArray(persons, personTotal);
  DeleteArray(trees, treeCount);
  DeleteArray(leaves, leafCount);
  // Shared arrays that no run took (a file refused before its first leaf)
  // go with a run of none.
  if (ownsStorage && InstanceArray::GetStorage().users == 0 && InstanceArray::GetStorage().capacity > 0) {
    InstanceArray none;
    none.BeginInstances(0);
  }
  ownsStorage = false;
  persons = nullptr;
  trees = nullptr;
  leaves = nullptr;
  root = nullptr;
  treeCount = leafCount = treesRead = leavesRead = personsRead = personTotal = 0;
}

bool CrowdTreeContainer::Parse(const void* block, int32_t size, float fill) {
  Release();
  const size_t bytes = block && size > 0 ? static_cast<size_t>(size) : 0;
  // Counting pass: a tag word at a time, each record's fixed part skipped.
  int persons = 0;
  {
    ByteCursor count(block, bytes);
    while (count.remaining() >= 4) {
      switch (count.le32()) {
        case CROWD_TAG_TREE:
          ++treeCount;
          // Near the end the skip is cut to what is left; the reading pass can then refuse the
          // short record.
          count.skip(std::min<size_t>(CROWD_TREE_BYTES, count.remaining()));
          break;
        case CROWD_TAG_LEAF:
          ++leafCount;
          count.skip(std::min<size_t>(CROWD_LEAF_BYTES, count.remaining()));
          break;
        case CROWD_TAG_PERSON:
          ++persons;
          count.skip(std::min<size_t>(CROWD_PERSON_BYTES, count.remaining()));
          break;
        default:
          break;
      }
    }
  }
  trees = NewArray<CrowdTree>("CrowdTree", treeCount);
  leaves = NewArray<CrowdLeaf>("CrowdLeaf", leafCount);
  if ((treeCount > 0 && !trees) || (leafCount > 0 && !leaves) || (persons > 0 && !InstanceArray::InitStorage(persons))) {
    PRINT_print(PRINT_GRAPHICS, "CrowdTreeContainer::Parse - no room for %d nodes, %d leaves, %d persons\n",
                treeCount, leafCount, persons);
    Release();
    return false;
  }
  // Set once InitStorage has succeeded, so Release gives back just storage taken here.
  ownsStorage = persons > 0;
  CrowdReader reader{ByteCursor(block, bytes)};
  personsRead = persons;
  root = ReadNode(reader, 0);
  if (!reader.refused && CROWD_WalkDepth(root) > CROWD_WALK_STACK) reader.Refuse("a walk deeper than 20 nodes");
  if (reader.refused) {
    PRINT_print(PRINT_GRAPHICS, "CrowdTreeContainer::Parse - refused at byte %zu of %d: %s\n", reader.where, size,
                reader.why);
    Release();
    return false;
  }
  // Sized by the persons read inside leaves, which can be fewer than the tags counted.
  this->persons = NewArray<CrowdPerson>("CrowdPerson", personTotal);
  if (personTotal > 0 && !this->persons) {
    Release();
    return false;
  }
  const InstanceArray::Storage& storage = InstanceArray::GetStorage();
  int j = 0;
  for (int k = 0; k < leavesRead; ++k)
    for (int i = 0; i < leaves[k].run.count; ++i, ++j) {
      this->persons[j].state = &storage.states[leaves[k].run.first + i];
      this->persons[j].placement = &storage.matrices[leaves[k].run.first + i];
    }
  DealLooks(fill);
  return true;
}

CrowdNode* CrowdTreeContainer::ReadNode(CrowdReader& reader, int depth) {
  if (reader.refused) return nullptr;
  if (depth > kMostDepth) {
    reader.Refuse("a tree deeper than 32 levels");
    return nullptr;
  }
  if (reader.cursor.remaining() < 4) {
    reader.Refuse("a node past the end");
    return nullptr;
  }
  const uint32_t tag = reader.cursor.le32();
  if (tag == CROWD_TAG_TREE) {
    // The two passes can disagree on damaged data, so the array bound is tested besides the bytes
    // left.
    if (treesRead >= treeCount || reader.cursor.remaining() < CROWD_TREE_BYTES) {
      reader.Refuse("a tree record past the end");
      return nullptr;
    }
    CrowdTree* tree = &trees[treesRead++];
    tree->box = reader.Box();
    // Children follow in file order, depth first; a word that is neither tag takes four bytes and
    // leaves that child null.
    for (CrowdNode*& child : tree->children) child = ReadNode(reader, depth + 1);
    return tree;
  }
  if (tag == CROWD_TAG_LEAF) {
    if (leavesRead >= leafCount || reader.cursor.remaining() < CROWD_LEAF_BYTES) {
      reader.Refuse("a leaf record past the end");
      return nullptr;
    }
    CrowdLeaf* leaf = &leaves[leavesRead++];
    leaf->box = reader.Box();
    return ReadPersons(reader, leaf) ? leaf : nullptr;
  }
  return nullptr;
}

bool CrowdTreeContainer::ReadPersons(CrowdReader& reader, CrowdLeaf* leaf) {
  const int32_t n = static_cast<int32_t>(reader.cursor.le32());
  if (n < 0 || n > personsRead - personTotal ||
      static_cast<size_t>(n) > reader.cursor.remaining() / (4 + CROWD_PERSON_BYTES)) {
    reader.Refuse("a leaf counting more persons than its records");
    return false;
  }
  leaf->run.BeginInstances(n);
  const Vector3 d = leaf->box.max - leaf->box.min;
  // Half the box's diagonal: sides 6, 8 and 0 give 5.
  leaf->radius = std::sqrt((d.x * d.x + d.y * d.y + d.z * d.z) * 0.25f);
  for (int i = 0; i < n; ++i) {
    if (reader.cursor.le32() != CROWD_TAG_PERSON) {
      reader.Refuse("a person record without its tag");
      return false;
    }
    // Separate declarators are evaluated from left to right, which the reading order relies on.
    const float x = reader.Float(), y = reader.Float(), z = reader.Float(), heading = reader.Float();
    reader.cursor.le32();
    reader.cursor.le32();  // the colour: not drawn
    const float scale = 0.9f + static_cast<float>(RUNTIME_rand() % 1000) * 0.0002f;
    leaf->run.SetTransform(i, x, y, z, heading, scale, CROWD_PERSON_HEIGHT);
    leaf->run.SetInstanceColour(i, Vector4{1, 1, 1, 1});
    leaf->run.SetUVOffset(i, 0.0f, 0.0f);
  }
  personTotal += n;
  return true;
}

void CrowdTreeContainer::DealLooks(float fill) {
  // One deck serves all the leaves, so the mix holds across the stands and not within each leaf.
  CrowdSeatDeck deck(fill);
  const InstanceArray::Storage& storage = InstanceArray::GetStorage();
  for (int k = 0; k < leavesRead; ++k) {
    InstanceArray& run = leaves[k].run;
    for (int i = 0; i < run.count; ++i) {
      const int look = deck.Deal();
      if (look == CrowdSeatDeck::kEmpty) {
        // An empty seat keeps its place in the run and in the person array; just the low half of
        // its state is cleared.
        storage.states[run.first + i] &= 0xFFFF0000u;
        continue;
      }
      float u, v;
      CROWD_LookCell(look, &u, &v);
      run.SetUVOffset(i, u, v);
    }
  }
}

void CrowdTreeContainer::Update() {
  CrowdView view;
  QXGL::ViewPort::ClipData clip;
  const bool hasView = QXGL::ViewPort::ComputeClipData(clip);
  // Traverse takes a null clip as no culling; the pointer is to a local and holds just for this
  // call.
  view.clip = hasView ? &clip : nullptr;
  view.projector = CRenderViewPort::GetProjector();
  view.squaredThresholds[1] = thresholds.level1;
  view.squaredThresholds[2] = thresholds.level2;
  Select(CROWD_DetailLevel(GLASSREFL_ArenaDetail()), view);
}

bool CrowdTreeContainer::Select(int detail, const CrowdView& view) {
  if (previousDetail < 0) previousDetail = detail;
  // A change to detail 0 still passes once, so that Traverse can empty the groups; later calls at
  // 0 stop here.
  if (detail == 0 && previousDetail == 0) return false;
  previousDetail = detail;
  if (CRenderViewPort::CurrentIsTexture()) return true;
  CrowdView at = view;
  at.detail = detail;
  Traverse(at);
  return true;
}

void CrowdTreeContainer::Traverse(const CrowdView& view) {
  for (CRenderObjGroup* group : groups)
    if (group) group->RemoveAll();
  if (!root) return;
  CrowdNode* stack[CROWD_WALK_STACK];
  int pending = 0;
  stack[pending++] = root;
  while (pending > 0) {
    CrowdNode* node = stack[--pending];
    // Dropping a node drops its whole subtree, so a box must enclose those of its children.
    if (view.clip && !QXGL::ViewPort::BoxInView(*view.clip, node->box.min, node->box.max)) continue;
    if (!node->IsLeaf()) {
      for (int i = 0; i < 4; ++i)
        if (CrowdNode* child = node->Child(i); child && pending < CROWD_WALK_STACK) stack[pending++] = child;
      continue;
    }
    auto* leaf = static_cast<CrowdLeaf*>(node);
    const int level = view.projector ? leaf->ClassifyLod(*view.projector, view.squaredThresholds, view.detail)
                                     : (view.detail >= 1 ? 0 : -1);
    leaf->run.drawSet = level;
    // Children come off the stack last first, and inserting at the front turns that round, so a
    // group lists its leaves in file order.
    if (level >= 0 && groups[level]) groups[level]->InsertBefore(groups[level]->FirstChild(), &leaf->run);
  }
}
