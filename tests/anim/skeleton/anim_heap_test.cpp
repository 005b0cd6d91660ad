#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "anim/anim_fixture.h"
#include "anim/objects/animation_bank.h"
#include "anim/player/body_parts.h"
#include "anim/player/player_request.h"
#include "anim/skeleton/anim_buffer.h"

namespace {

namespace enc = modgen::anim;

constexpr int kBodyBones = 34;
constexpr int kKeys = 16;
// Bones of the face and of each hand in the data set's skeletons.
constexpr int kBodyPartBones[kBodyPartKinds] = {3, 5, 5};

enc::Block RotationStream(int bones) {
  std::vector<uint8_t> tracks;
  for (int b = 0; b < bones; ++b) tracks.push_back(static_cast<uint8_t>(b));
  std::vector<std::vector<enc::Quaternion>> keys(kKeys);
  for (int k = 0; k < kKeys; ++k)
    for (int b = 0; b < bones; ++b) {
      const float half = 0.02f * static_cast<float>(k + b);
      keys[k].push_back({std::sin(half), 0.0f, 0.0f, std::cos(half)});
    }
  return enc::QuatStream(18, {3, {}}, tracks, keys);
}

enc::Block RootTrack() {
  std::vector<std::vector<std::array<float, 3>>> keys(kKeys);
  for (int k = 0; k < kKeys; ++k) keys[k].push_back({0.0f, 0.0f, 2.0f * static_cast<float>(k)});
  return enc::VectorStream({3, {}}, {8}, keys);
}

// What one queued item plays: its animation's blocks, the first ones
// sampled into its pose (the last of a body animation is its event track).
struct Animation {
  std::vector<PlacedBlock> blocks;
  size_t sampled = 1;
};


// Plays the items of a full match in a pool: the 65 figures' two player
// request managers with all their items in four-item blends, each item a
// 34-track rotation stream with its root-motion and event tracks; the faces'
// and the hands' items all playing; every pose sampled, so that every decode
// buffer exists.
class FullMatch {
 public:
  explicit FullMatch(QXGLAnim::Pool* pool) : pool(pool), pose(kBodyBones) {
    body.blocks.emplace_back(RotationStream(kBodyBones));
    body.blocks.emplace_back(RootTrack());
    body.blocks.emplace_back(enc::EventTrack({{"event.SFX", 2.0f, 1.0f, 0}, {"event.SFX", 9.0f, 2.0f, 0}}));
    body.sampled = 2;
    for (int kind = 0; kind < kBodyPartKinds; ++kind) {
      parts[kind].blocks.emplace_back(RotationStream(kBodyPartBones[kind]));
    }
    for (int item = 0; item < 2 * kPlayerItemsPerManager; ++item) kinds.push_back(&body);
    for (int kind = 0; kind < kBodyPartKinds; ++kind) {
      for (int item = 0; item < kBodyPartItems; ++item) kinds.push_back(&parts[kind]);
    }
  }
  ~FullMatch() {
    for (const Item& item : items) Stop(item);
  }

  // Starts every item; false when an object was refused.
  bool PlayAll() {
    bool all = true;
    for (const Animation* animation : kinds) {
      items.push_back(Play(*animation));
      all = all && Complete(items.back());
    }
    return all;
  }
  // Blends end and start again all match long: every other item starts anew.
  bool Replay() {
    bool all = true;
    for (size_t i = 0; i < kinds.size(); i += 2) {
      Stop(items[i]);
      items[i] = Play(*kinds[i]);
      all = all && Complete(items[i]);
    }
    return all;
  }
  // Starts one more body item; false when it was refused.
  bool PlayMore() {
    items.push_back(Play(body));
    return Complete(items.back());
  }

 private:
  using Item = std::vector<QXGLAnim::AnimObject*>;

  Item Play(const Animation& animation) {
    Item item;
    for (const PlacedBlock& placed : animation.blocks) {
      const QXGLAnim::SpanBounds bounds = placed.Bounds();
      QXGLAnim::AnimObject* object = pool->CreateFromData(placed.block, &bounds);
      // An object whose decode buffers found no room cannot sample: refused as well.
      if (object && item.size() < animation.sampled && !object->Sample(3.5f, pose.pose(), nullptr)) {
        pool->DestroyObject(object);
        object = nullptr;
      }
      item.push_back(object);
    }
    return item;
  }
  void Stop(const Item& item) {
    for (QXGLAnim::AnimObject* object : item) {
      if (object) pool->DestroyObject(object);
    }
  }
  static bool Complete(const Item& item) {
    for (QXGLAnim::AnimObject* object : item) {
      if (!object) return false;
    }
    return true;
  }

  QXGLAnim::Pool* pool;
  TestPose pose;
  Animation body;
  Animation parts[kBodyPartKinds];
  std::vector<const Animation*> kinds;
  std::vector<Item> items;
};

}  // namespace

// The pool's size comes from the peak of a full match, measured here in a
// pool with room to spare, with a quarter more; the library's own pool then
// plays the match, and past it creation is refused, never served.
TEST(AnimationHeap, HoldsAFullMatchAndRefusesBeyondIt) {
  int32_t peak = 0;
  {
    QXGLAnim::Pool roomy;
    ASSERT_TRUE(roomy.Create(4 * kAnimHeapBytes));
    FullMatch match(&roomy);
    ASSERT_TRUE(match.PlayAll());
    peak = roomy.BytesUsed();
    EXPECT_TRUE(match.Replay());
    EXPECT_EQ(roomy.BytesUsed(), peak) << "freed blocks serve again";
  }
  RecordProperty("PeakBytes", peak);
  std::printf("animation pool: %d bytes at the peak of a full match, %d reserved\n", peak, kAnimHeapBytes);
  EXPECT_LE(peak + peak / 4, kAnimHeapBytes);

  ASSERT_TRUE(ANIM_HeapInit());
  QXGLAnim::Pool* pool = QXGLAnim::ThePool();
  ASSERT_NE(pool, nullptr);
  {
    FullMatch match(pool);
    EXPECT_TRUE(match.PlayAll());
    bool refused = false;
    for (int more = 0; more < 10000 && !refused; ++more) refused = !match.PlayMore();
    EXPECT_TRUE(refused);
    EXPECT_LE(pool->BytesUsed(), kAnimHeapBytes);
  }
  ANIM_HeapShutdown();
}
