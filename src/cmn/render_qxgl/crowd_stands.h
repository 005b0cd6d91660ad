#pragma once
// The spectators in the stands: the seats of the crowd file, a quadtree of
// blocks of seats, drawn as instanced copies of one small person model at
// three levels of detail. Every frame the tree is walked against the view:
// blocks outside it are skipped, visible ones go to one of three render
// groups by their size on the screen. The excitement controller (crowd.h)
// animates the persons through the handles kept here.

#include <cstdint>

#include "lib/cmn/render_qxgl/instance_array.h"
#include "lib/cmn/render_qxgl/render_obj.h"
#include "platform/math/vecmath.h"

namespace QXGL::ViewPort {
struct ClipData;
}
class CRenderProjector;

constexpr int CROWD_LEVELS = 3;
constexpr int CROWD_CLIPS = 11;
constexpr int CROWD_WALK_STACK = 20;
constexpr int CROWD_DECK_CARDS = 512;
constexpr int CROWD_LOOKS = 18;
constexpr int CROWD_CLIP_NAME_CHARS = 16;
constexpr int CROWD_CLIP_RECORD_BYTES = 24;
// Record tags of the crowd file, read as little-endian words.
constexpr uint32_t CROWD_TAG_TREE = 0x54524545u;
constexpr uint32_t CROWD_TAG_LEAF = 0x4C454146u;
constexpr uint32_t CROWD_TAG_PERSON = 0x50455253u;
// Bytes after each tag: two corners; two corners and the count; a person.
constexpr int CROWD_TREE_BYTES = 24;
constexpr int CROWD_LEAF_BYTES = 28;
constexpr int CROWD_PERSON_BYTES = 24;
// A box's corner B is raised by this much (a seated person's height).
constexpr float CROWD_BOX_RAISE = 48.0f;
// The persons' model height the size variation is measured against.
constexpr float CROWD_PERSON_HEIGHT = 288.0f;

// A person's instance state: visible flag in the low 16 bits, animation
// frame in the high 16.
inline int16_t CROWD_Frame(uint32_t state) { return static_cast<int16_t>(state >> 16); }
inline void CROWD_SetFrame(uint32_t* state, int frame) {
  *state = (*state & 0xFFFFu) | static_cast<uint32_t>(static_cast<uint16_t>(frame)) << 16;
}

struct CrowdBox {
  Vector3 min{0, 0, 0};
  Vector3 max{0, 0, 0};
  Vector3 Centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f}; }
  bool Contains(const Vector3& p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
  }
};

class CrowdNode {
 public:
  virtual ~CrowdNode() = default;
  virtual bool IsLeaf() const = 0;
  virtual CrowdNode* Child(int index) const = 0;
  CrowdBox box;
};

class CrowdTree final : public CrowdNode {
 public:
  bool IsLeaf() const override { return false; }
  CrowdNode* Child(int index) const override { return index >= 0 && index < 4 ? children[index] : nullptr; }
  CrowdNode* children[4] = {};
};

class CrowdLeaf final : public CrowdNode {
 public:
  bool IsLeaf() const override { return true; }
  CrowdNode* Child(int) const override { return nullptr; }
  // The level from the size on the screen of the box's radius round its
  // centre: 2 past threshold 2 at detail above 2, else 1 past threshold 1 at
  // detail above 1, else 0, or -1 (hidden) at detail 0.
  int ClassifyLod(const CRenderProjector& projector, const float squaredThresholds[CROWD_LEVELS], int detail) const;

  float radius = 0.0f;
  // The leaf's persons in the shared instance arrays; its draw set is the
  // level of this frame (-1 hidden).
  InstanceArray run;
};

// The excitement controller owns the meaning of most fields.
struct CrowdPerson {
  int16_t endFrame = 0;
  int16_t phase = 0;
  Matrix4* placement = nullptr;
  uint32_t* state = nullptr;
  uint8_t clip = 0;
  uint8_t randomByte = 0;
  uint8_t unused = 0;
  int8_t waveCounter = 0;
};

// The looks dealt to the seats: 512 cards, a card a look (0-17) or an empty
// seat (-1), shuffled with the runtime's rand.
class CrowdSeatDeck {
 public:
  static constexpr int kEmpty = -1;
  // The deck for the fill fraction (held to 0.5..1; anything not at least
  // 0.5, NaN too, is 0.5), shuffled once.
  explicit CrowdSeatDeck(float fill);
  // The next card; after the last, the deck is shuffled again and dealt from the top.
  int Deal();
  void Shuffle();
  int Card(int i) const { return cards[i]; }
  int Occupied() const { return occupied; }
  int Weighted() const { return weighted; }

 private:
  int cards[CROWD_DECK_CARDS];
  int occupied = 0;
  int weighted = 0;
  int next = 0;
};

// A look's atlas cell: u = (a mod 6) / 6, v = (a div 6) / 3 + 1/3 (1 taken
// off at 1: rows 0, 1, 2 at v 1/3, 2/3, 0).
void CROWD_LookCell(int look, float* u, float* v);

// The clips of "anims.cam": offset 0 a word (not read), 4 the clip count,
// then count records of 24 bytes: name (16 characters, zero-padded, maybe
// unterminated), first frame, last frame (int32, little-endian).
struct CrowdClip {
  char name[CROWD_CLIP_NAME_CHARS];
  int32_t first;
  int32_t last;
};
static_assert(sizeof(CrowdClip) == CROWD_CLIP_RECORD_BYTES);

class CrowdClipTable {
 public:
  // The clip names in the controller's order.
  static const char* const kNames[CROWD_CLIPS];

  // Resolves the eleven names over the file block (kept, and changed: a
  // matched record's frames each grow by 1). A count that does not fit the
  // size binds nothing; a record whose last frame is not above its first is
  // refused; a missing clip takes clip 0's record. False (debug print) when
  // clip 0 itself is missing: the crowd then does not animate.
  bool Bind(void* block, int32_t size);
  // Null when the table is not bound.
  const CrowdClip* Clip(int index) const;
  bool Bound() const { return clips[0] != nullptr; }

  uint32_t firstWord = 0;
  int32_t count = 0;
  CrowdClip* records = nullptr;
  CrowdClip* clips[CROWD_CLIPS] = {};
};

// The squared level thresholds of the "Crowd" tuners: level 2, level 1
// (broadcast view), level 1 (other views).
struct CrowdThresholds {
  float level2 = 0, level1Broadcast = 0, level1 = 0;
};
const CrowdThresholds& CROWD_Thresholds();
// Reads the "Crowd" tuner group (all zero with "Force Everyone High").
void CROWD_ApplyTuning(int32_t, int32_t, int32_t);

// What one walk looks through: the clip data and view for the box test, the
// projector for the levels.
struct CrowdView {
  const QXGL::ViewPort::ClipData* clip = nullptr;
  const CRenderProjector* projector = nullptr;
  float squaredThresholds[CROWD_LEVELS] = {};  // index 1 and 2 used
  int detail = 0;                              // W, 0 to 3
};

// The detail level from the arena detail (0-255).
int CROWD_DetailLevel(int arenaDetail);

class CrowdTreeContainer final : public CRenderObj {
 public:
  CrowdTreeContainer() = default;
  ~CrowdTreeContainer() override;

  // Reads the crowd file (layout beside CROWD_TAG_*), then deals the looks
  // from a deck of the fill fraction. The file is outside input: tags and
  // sizes are checked against the block, leaf counts against the person
  // records found, and a tree whose walk would need more than 20 pending
  // nodes is refused. False (debug print naming where): no persons.
  bool Parse(const void* block, int32_t size, float fill);

  // Draws nothing; the selection runs in the update.
  void Render() override {}
  int GetType() const override { return 0; }
  // The per-frame selection at the arena detail of the play state.
  void Update() override;
  // The selection at a detail level (0 to 3) through a view; false when
  // nothing was done (detail 0 after detail 0).
  bool Select(int detail, const CrowdView& view);
  // The walk: groups emptied, visible leaves to the front of their level's group.
  void Traverse(const CrowdView& view);

  int TreeCount() const { return treeCount; }
  int LeafCount() const { return leafCount; }
  CrowdTree* Tree(int i) { return i >= 0 && i < treeCount ? &trees[i] : nullptr; }
  CrowdLeaf* Leaf(int i) { return i >= 0 && i < leafCount ? &leaves[i] : nullptr; }
  CrowdNode* Root() const { return root; }
  CrowdPerson* Persons() { return persons; }
  int PersonCount() const { return personTotal; }

  CRenderObjGroup* groups[CROWD_LEVELS] = {};

 private:
  CrowdNode* ReadNode(struct CrowdReader& reader, int depth);
  bool ReadPersons(struct CrowdReader& reader, CrowdLeaf* leaf);
  void DealLooks(float fill);
  void Release();

  CrowdTree* trees = nullptr;
  int treeCount = 0;
  CrowdLeaf* leaves = nullptr;
  int leafCount = 0;
  int leavesRead = 0;
  int treesRead = 0;
  int personsRead = 0;
  int personTotal = 0;
  CrowdPerson* persons = nullptr;
  CrowdNode* root = nullptr;
  int previousDetail = -1;
  bool ownsStorage = false;
};

// The largest number of pending nodes the walk of the tree needs.
int CROWD_WalkDepth(const CrowdNode* root);
