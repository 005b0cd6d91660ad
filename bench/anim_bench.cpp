// Animation sampling: poses of a 34-bone skeleton per second from each
// channel type, played forward at two poses a frame, beside a plain sampler
// that interpolates the same keys held as floats (normalising rotations where
// the channel does). Both sides are checked against each other after the run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "anim/pool/pool.h"
#include "anim/pose/pose_math.h"
#include "modgen/anim_encoder.h"

namespace {

namespace enc = modgen::anim;

// A pose is kBones * 12 floats. Bone b has its angle at 12 * b + 3, its quaternion from 12 * b + 4
// and its translation from 12 * b + 8, and Build, both samplers and Check all rely on these
// offsets.
constexpr int kBones = 34;
constexpr int kKeys = 120;

// The same keys two ways: encoded blocks, and plain floats per key with their
// pose destinations.
struct Workload {
  std::vector<enc::Block> blocks;
  // Backing memory of the blocks, in 64-bit words so that each starts 8-byte aligned. It lives as
  // long as the workload, and so do the objects made from it.
  std::vector<std::vector<uint64_t>> storage;
  std::vector<QXGLAnim::AnimObject*> objects;
  bool evaluate = false;  // the channel writes through Evaluate (float tracks, angles)
  int floats = 0;         // per key
  // Row by row: float i of key k is keys[k * floats + i], and it goes to destinations[i] of the
  // pose.
  std::vector<float> keys;
  std::vector<uint16_t> destinations;
  std::vector<int> rotations;  // key floats that start a quaternion to normalise
  float tolerance = 0.02f;
};

// A unit quaternion, x y z w. The angle stays within 1 radian either way, so w is at least
// cos(0.5), about 0.88: neighbouring keys lie in the same hemisphere and a plain lerp between them
// needs no sign flip. The axis length is at least 1.1, so the division is sound.
enc::Quaternion BoneRotation(int bone, int key) {
  const float angle = std::sin(0.05f * key + bone);
  const float axis[3] = {std::sin(1.0f * bone), std::cos(1.0f * bone), 0.5f};
  const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  const float s = std::sin(angle / 2) / length;
  return {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2)};
}

std::array<float, 3> BoneTranslation(int bone, int key) {
  return {3 * std::sin(0.1f * key + bone), 2 * std::cos(0.07f * key), 0.05f * key};
}

// Makes both forms of one channel type in a single pass over keys and bones. The first switch
// fills the plain keys, the second encodes the same values; types 20 and 21 share the default of
// the first.
std::unique_ptr<Workload> Build(int type) {
  auto w = std::make_unique<Workload>();
  // Destinations are recorded at key 0 alone, so each later key must add its floats in the same
  // order.
  auto addFloat = [&](int key, uint16_t destination, float value) {
    if (key == 0) w->destinations.push_back(destination);
    w->keys.push_back(value);
  };
  std::vector<std::vector<float>> frames(kKeys);
  std::vector<std::vector<std::array<float, 3>>> translations(kKeys);
  std::vector<std::vector<enc::Quaternion>> rotations(kKeys);
  std::vector<uint16_t> indexes, scalarIndexes;
  std::vector<uint8_t> bones;
  for (int b = 0; b < kBones; ++b) {
    indexes.push_back(static_cast<uint16_t>(12 * b + 8));
    bones.push_back(static_cast<uint8_t>(b));
    for (int c = 0; c < 3; ++c) scalarIndexes.push_back(static_cast<uint16_t>(12 * b + 8 + c));
  }
  std::vector<enc::AxisTrack> axes(kBones);
  for (int k = 0; k < kKeys; ++k) {
    for (int b = 0; b < kBones; ++b) {
      const enc::Quaternion q = BoneRotation(b, k);
      const std::array<float, 3> t = BoneTranslation(b, k);
      rotations[k].push_back(q);
      translations[k].push_back(t);
      axes[b].bone = static_cast<uint8_t>(b);
      axes[b].mode = b % 3;
      axes[b].a0 = 0.1f * b - 1;
      axes[b].a1 = 0.5f - 0.02f * b;
      axes[b].angles.push_back(std::sin(0.05f * k + b));
      switch (type) {
        case 0:
        case 2:
          // The index is taken before the four floats are added, so it names the quaternion's x.
          // For type 0, with 7 floats a bone, bone 2 gives 14.
          if (type == 0 && k == 0) w->rotations.push_back(static_cast<int>(w->destinations.size()));
          for (int c = 0; c < 4; ++c) addFloat(k, static_cast<uint16_t>(12 * b + 4 + c), q[c]);
          for (int c = 0; c < 3; ++c) addFloat(k, static_cast<uint16_t>(12 * b + 8 + c), t[c]);
          frames[k].insert(frames[k].end(), q.begin(), q.end());
          frames[k].insert(frames[k].end(), t.begin(), t.end());
          break;
        case 14:
          // The angle stays within 150 degrees either way, so interpolating never has to cross the
          // 180 degree wrap.
          addFloat(k, static_cast<uint16_t>(12 * b + 3), 150.0f * std::sin(0.05f * k + b));
          break;
        case 17:
        case 18:
          if (k == 0 && type == 17) w->rotations.push_back(static_cast<int>(w->destinations.size()));
          for (int c = 0; c < 4; ++c) addFloat(k, static_cast<uint16_t>(12 * b + 4 + c), q[c]);
          break;
        case 19: {
          float e[4];
          const float a = axes[b].angles.back();
          // Mode b % 3 picks which of the three angles varies with the key; the other two stay at
          // a0 and a1. The plain side holds the resulting quaternions and lerps those.
          if (b % 3 == 0) EULER_ToQuatRadians(a, axes[b].a0, axes[b].a1, e);
          if (b % 3 == 1) EULER_ToQuatRadians(axes[b].a0, a, axes[b].a1, e);
          if (b % 3 == 2) EULER_ToQuatRadians(axes[b].a0, axes[b].a1, a, e);
          if (k == 0) w->rotations.push_back(static_cast<int>(w->destinations.size()));
          for (int c = 0; c < 4; ++c) addFloat(k, static_cast<uint16_t>(12 * b + 4 + c), e[c]);
          break;
        }
        default:
          for (int c = 0; c < 3; ++c) addFloat(k, static_cast<uint16_t>(12 * b + 8 + c), t[c]);
          break;
      }
    }
  }
  w->floats = static_cast<int>(w->destinations.size());
  std::vector<std::vector<float>> scalars(kKeys);
  for (int k = 0; k < kKeys; ++k)
    for (int b = 0; b < kBones; ++b) scalars[k].insert(scalars[k].end(), translations[k][b].begin(), translations[k][b].end());
  switch (type) {
    case 0: {
      std::vector<std::vector<uint32_t>> codes(kBones, std::vector<uint32_t>{0, 2});
      w->blocks.push_back(enc::KeyFrameAnim(codes, frames));
      break;
    }
    case 2:
      w->blocks.push_back(enc::FloatTrackSet(w->destinations, frames));
      w->evaluate = true;
      break;
    case 14:
      for (int b = 0; b < kBones; ++b) {
        std::vector<float> degrees;
        for (int k = 0; k < kKeys; ++k) degrees.push_back(w->keys[k * kBones + b]);
        // The last angle is repeated, which makes kKeys + 1 values for the track.
        degrees.push_back(degrees.back());
        w->blocks.push_back(enc::AngleTrack(kKeys, 1, false, degrees));
      }
      w->evaluate = true;
      // A step is about 1.41 degrees, so a value rounded to the nearest step is off by up to 0.71,
      // just inside this.
      w->tolerance = 0.8f;  // degrees: 360/255 a step
      break;
    case 17:
    case 18:
      w->blocks.push_back(enc::QuatStream(type, {3, {}}, bones, rotations));
      break;
    case 19:
      w->blocks.push_back(enc::AxisRotStream({3, {}}, axes));
      w->tolerance = 0.03f;
      break;
    case 20:
      w->blocks.push_back(enc::VectorStream({3, {}}, indexes, translations));
      break;
    default:
      w->blocks.push_back(enc::ScalarStream({3, {}}, scalarIndexes, scalars));
      break;
  }
  return w;
}

QXGLAnim::Pool& ThePool() {
  static QXGLAnim::Pool pool;
  if (!pool.Start()) pool.Create(1 << 20);  // once
  return pool;
}

// Builds a type on first use and keeps it for the process, since the benchmark library may call a
// benchmark function several times and both samplers need the same workload.
Workload& Load(int type) {
  static std::map<int, std::unique_ptr<Workload>> cache;
  std::unique_ptr<Workload>& w = cache[type];
  if (w) return *w;
  w = Build(type);
  for (const enc::Block& block : w->blocks) {
    // Rounds up with room to spare: 20 bytes take 3 words, and so do 16. When the outer vector
    // grows, the inner vectors move but their buffers stay put, so pointers into earlier blocks
    // remain valid.
    w->storage.emplace_back(block.bytes.size() / 8 + 1);
    uint8_t* at = enc::Place(block, reinterpret_cast<uint8_t*>(w->storage.back().data()));
    const QXGLAnim::SpanBounds bounds(at, static_cast<uint32_t>(block.bytes.size()));
    w->objects.push_back(ThePool().CreateFromData(at, &bounds));
  }
  return *w;
}

// Three ways in: Sample for one block over the whole pose, Evaluate for one block that writes
// through a target, and Evaluate per bone where each bone has a block of its own.
bool SampleGelvaro(Workload& w, float time, std::vector<float>& pose) {
  const QXGLAnim::Pose target{pose.data(), kBones};
  if (w.objects.size() == 1 && !w.evaluate) return w.objects[0]->Sample(time, target, nullptr);
  if (w.objects.size() == 1) {
    w.objects[0]->Evaluate(time, time, QXGLAnim::PoseTarget(target));
    return true;
  }
  for (int b = 0; b < kBones; ++b) w.objects[b]->Evaluate(time, time, {&pose[12 * b + 3], 4});
  return true;
}

// The plain sampler: whole key and fraction, a lerp of every float, rotations normalised where the channel does.
void SamplePlain(const Workload& w, float time, std::vector<float>& pose) {
  // Stops at the last but one key so that row b exists. Time 119 gives key 118 and fraction 1,
  // which is key 119 itself.
  const int key = std::min(static_cast<int>(time), kKeys - 2);
  const float fraction = time - static_cast<float>(key);
  const float* a = &w.keys[static_cast<size_t>(key) * w.floats];
  const float* b = a + w.floats;
  for (int i = 0; i < w.floats; ++i) pose[w.destinations[i]] = a[i] + (b[i] - a[i]) * fraction;
  for (int start : w.rotations) {
    // The four destinations of a quaternion are consecutive, so it can be normalised in place.
    float* q = &pose[w.destinations[start]];
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int c = 0; c < 4; ++c) q[c] /= length;
  }
}

void Check(benchmark::State& state, Workload& w) {
  std::vector<float> ours(kBones * 12), plain(kBones * 12);
  for (float time : {0.0f, 0.5f, 17.25f, 80.0f, 118.5f}) {
    SampleGelvaro(w, time, ours);
    SamplePlain(w, time, plain);
    // Compares the floats the plain sampler writes, and no others in the pose.
    for (uint16_t d : w.destinations) {
      if (std::fabs(ours[d] - plain[d]) > w.tolerance) {
        state.SkipWithError("the two samplers disagree beyond the quantisation");
        return;
      }
    }
  }
}

// Plays the workload forward at half a frame a pose, wrapping at its end.
template <typename Sampler>
void PlayPoses(benchmark::State& state, Workload& w, Sampler sample) {
  std::vector<float> pose(kBones * 12);
  float time = 0;
  for (auto _ : state) {
    sample(w, time, pose);
    benchmark::DoNotOptimize(pose.data());
    time += 0.5f;
    // Time 119 is still played, so a lap is 239 poses, from 0 to 119 in halves. Halves are exact
    // in a float and do not drift.
    if (time > kKeys - 1) time = 0;
  }
  state.SetItemsProcessed(state.iterations());
  Check(state, w);
}

void BM_AnimPose_Gelvaro(benchmark::State& state) {
  Workload& w = Load(static_cast<int>(state.range(0)));
  for (QXGLAnim::AnimObject* object : w.objects) {
    if (!object) {
      state.SkipWithError("a block was refused");
      return;
    }
  }
  PlayPoses(state, w, SampleGelvaro);
}

void BM_AnimPose_PlainLerp(benchmark::State& state) {
  // Load also builds the encoded objects here, because Check samples them after the run.
  PlayPoses(state, Load(static_cast<int>(state.range(0))), SamplePlain);
}

void ChannelTypes(benchmark::internal::Benchmark* b) {
  b->ArgName("type");
  for (int type : {0, 2, 14, 17, 18, 19, 20, 21}) b->Arg(type);
}

BENCHMARK(BM_AnimPose_Gelvaro)->Apply(ChannelTypes);
BENCHMARK(BM_AnimPose_PlainLerp)->Apply(ChannelTypes);

}  // namespace
