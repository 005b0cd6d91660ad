/*
 * Plays animation stored as whole frames: bone poses described by signature codes, and plain float
 * tracks written at listed indexes. For bone data, FixUp rewrites the codes in place, Check
 * validates the block, and SetData counts the bones that the frame walkers rely on. Both kinds let
 * ChooseFrame turn a time into a frame and a fraction, then either copy that frame or blend it
 * with the next. The codes fix both the order and the size of the values in a frame, so the code
 * list and the frame data must be walked in step.
 */
#include "anim/channels/keyframe_anim.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "anim/pose/pose_math.h"
#include "platform/app/game_main.h"
#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
namespace {

constexpr uint32_t kHeaderBytes = 16;
constexpr int kPlainRoutines = 0;
constexpr int kBlendRoutines = 3;

// The routine a code word names in a section: a bound word names it, a raw
// code names the section's routine of that code; -1 for anything else.
int RoutineOf(uint32_t word, int section) {
  // Bound and raw words are both accepted, so the walkers work before and after FixUp, and a
  // second FixUp changes nothing. In section 1 raw code 2 becomes routine 3 + 2 = 5; its bound
  // word gives 5 again there, but -1 in section 0, as 5 / 3 is 1.
  if ((word & 0xFFFF0000u) == kBoundCode) {
    const int routine = static_cast<int>(word & 0xFFFF);
    return routine < 6 && routine / 3 == section ? routine : -1;
  }
  return word <= 2 ? (section ? kBlendRoutines : kPlainRoutines) + static_cast<int>(word) : -1;
}

int FloatsOf(int routine) { return routine % 3 == 0 ? 4 : 3; }

// Walks a section of words words: bone lists that fit, codes that name a routine.
bool CheckSection(const uint8_t* section, uint32_t words, int index, uint32_t frameWords, int32_t* bones) {
  uint32_t at = 0;
  uint64_t consumed = 0;
  *bones = 0;
  while (at < words) {
    const uint32_t count = Read32(section + 4 * at);
    // Since at < words, the subtraction cannot wrap, and a count that passes keeps the next
    // position within the section.
    if (count > words - at - 1) {
      QXGL::Print(0, "KeyFrameAnim::Check - bone %d lists %u codes past its section\n", *bones, count);
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const int routine = RoutineOf(Read32(section + 4 * (at + 1 + i)), index);
      if (routine < 0) {
        QXGL::Print(0, "KeyFrameAnim::Check - bone %d has an unknown signature code\n", *bones);
        return false;
      }
      // A bone with codes 0 and 2 takes 4 + 3 = 7 words of each frame.
      consumed += static_cast<uint64_t>(FloatsOf(routine));
    }
    at += 1 + count;
    if (++*bones > kMaxBones) {
      QXGL::Print(0, "KeyFrameAnim::Check - more than %d bones\n", kMaxBones);
      return false;
    }
  }
  // Codes may read fewer words than a frame has, because Sample steps from frame to frame by the
  // header's word count.
  if (consumed > frameWords) {
    QXGL::Print(0, "KeyFrameAnim::Check - the codes read %llu words of a %u-word frame\n",
                static_cast<unsigned long long>(consumed), frameWords);
    return false;
  }
  return true;
}

// A rotation fills floats 4..7 of the bone's record and a translation floats 8..10; the rest of
// the record keeps what the pose held. Copying the bytes first means values needs no float
// alignment.
void WriteRoutine(int routine, const uint8_t* values, float* record) {
  float v[4];
  std::memcpy(v, values, 4 * FloatsOf(routine));
  switch (routine % 3) {
    case 0:
      std::copy(v, v + 4, record + 4);
      break;
    case 1:
      EULER_ToQuat(v, record + 4);
      break;
    default:
      std::copy(v, v + 3, record + 8);
      break;
  }
}

void BlendRoutine(int routine, const uint8_t* first, const uint8_t* second, float fraction, float* record) {
  float a[4], b[4];
  std::memcpy(a, first, 4 * FloatsOf(routine));
  std::memcpy(b, second, 4 * FloatsOf(routine));
  switch (routine % 3) {
    case 0:
      QUAT_Nlerp(fraction, a, b, record + 4);
      break;
    case 1: {
      float qa[4], qb[4];
      // Both Euler triples become quaternions before the blend, so the angles themselves are never
      // interpolated.
      EULER_ToQuat(a, qa);
      EULER_ToQuat(b, qb);
      QUAT_Nlerp(fraction, qa, qb, record + 4);
      break;
    }
    default:
      for (int i = 0; i < 3; ++i) record[8 + i] = a[i] + (b[i] - a[i]) * fraction;
      break;
  }
}

}  // namespace

// With 10 frames, time 3.25 gives frame 3 and fraction 0.25, and time 12 gives frame 9 and
// fraction 0. A nonzero fraction comes only with a frame below the last, so callers may then read
// the next frame.
FrameChoice ChooseFrame(float time, int32_t frames, bool interpolate) {
  const int32_t frame = FloatToInt(time);
  if (frame < 0) return {0, 0.0f};
  if (frame >= frames - 1) return {frames - 1, 0.0f};
  const float fraction = time - static_cast<float>(frame);
  return {frame, interpolate ? fraction : 0.0f};
}

bool KeyFrameAnim::Check(const uint8_t* block, const DataBounds& bounds) {
  const uint32_t available = bounds.BytesAt(block);
  if (available < kHeaderBytes) {
    QXGL::Print(0, "KeyFrameAnim::Check - header does not fit\n");
    return false;
  }
  const uint32_t sectionWords = Read32(block + 4), frameWords = Read32(block + 8), frames = Read32(block + 12);
  // One bone with codes 0 and 2 has 3 section words and 7 frame words; with 10 frames that is 16 +
  // 24 + 280 = 320 bytes.
  const uint64_t bytes = kHeaderBytes + 8ull * sectionWords + 4ull * frameWords * frames;
  // Sample needs at least one frame and casts the count to int32_t, hence both limits.
  if (frames == 0 || frames > INT32_MAX || bytes > available) {
    QXGL::Print(0, "KeyFrameAnim::Check - %u frames of %u words need %llu bytes, %u are there\n", frames, frameWords,
                static_cast<unsigned long long>(bytes), available);
    return false;
  }
  int32_t bones[2];
  for (int section = 0; section < 2; ++section) {
    if (!CheckSection(block + kHeaderBytes + 4 * sectionWords * section, sectionWords, section, frameWords,
                      &bones[section]))
      return false;
  }
  // SetData counts bones in the first section only, and BlendFrames walks the second with that
  // count, so the two must agree.
  if (bones[0] != bones[1]) {
    QXGL::Print(0, "KeyFrameAnim::Check - the sections list %d and %d bones\n", bones[0], bones[1]);
    return false;
  }
  return true;
}

// Edits the block in place and does not rely on Check having run: it tests that both sections fit
// and limits the counts itself.
bool KeyFrameAnim::FixUp(uint8_t* block, const DataBounds& bounds) {
  const uint32_t available = bounds.BytesAt(block);
  const uint32_t sectionWords = available < kHeaderBytes ? 0 : Read32(block + 4);
  if (available < kHeaderBytes || 8ull * sectionWords > available - kHeaderBytes) {
    QXGL::Print(0, "KeyFrameAnim::FixUp - signature sections lie outside the data\n");
    return false;
  }
  bool bound = true;
  for (int section = 0; section < 2; ++section) {
    uint8_t* words = block + kHeaderBytes + 4 * sectionWords * section;
    for (uint32_t at = 0; at < sectionWords;) {
      // A count that runs past the section is cut to the words left, so the writes below stay
      // inside it; Check is what refuses such a block.
      const uint32_t count = std::min(Read32(words + 4 * at), sectionWords - at - 1);
      for (uint32_t i = 0; i < count; ++i) {
        uint8_t* code = words + 4 * (at + 1 + i);
        const int routine = RoutineOf(Read32(code), section);
        if (routine < 0) {
          std::printf("Bad signature channel type\n");
          bound = false;
          // The walk goes on after a bad code, so the known codes that follow are still bound
          // although the result is false.
          continue;
        }
        const uint32_t word = kBoundCode | static_cast<uint32_t>(routine);
        std::memcpy(code, &word, 4);
      }
      at += 1 + count;
    }
  }
  return bound;
}

void KeyFrameAnim::SetData(const uint8_t* block) {
  data = block;
  const uint32_t sectionWords = Read32(block + 4);
  bones = 0;
  // Each step skips a count and its codes. The counts are not limited here, so the block must have
  // passed Check.
  for (uint32_t at = 0; at < sectionWords; at += 1 + Read32(block + kHeaderBytes + 4 * at)) ++bones;
}

void KeyFrameAnim::WriteFrame(const uint8_t* frame, const Pose& pose, const BoneMask* mask) const {
  const uint8_t* list = data + kHeaderBytes;
  for (int32_t bone = 0; bone < bones; ++bone) {
    const uint32_t count = Read32(list);
    const bool selected = BoneMask_Test(mask, bone);
    for (uint32_t i = 0; i < count; ++i) {
      const int routine = RoutineOf(Read32(list + 4 + 4 * i), 0);
      if (selected) WriteRoutine(routine, frame, pose.sqt + bone * kFloatsPerBone);
      // The values are packed without gaps, so the pointer moves on for bones outside the mask
      // too; otherwise later bones would read the wrong floats.
      frame += 4 * FloatsOf(routine);
    }
    list += 4 + 4 * count;
  }
}

void KeyFrameAnim::BlendFrames(const uint8_t* first, const uint8_t* second, float fraction, const Pose& pose,
                               const BoneMask* mask) const {
  // The second section starts 4 * W bytes after the first and names the blending routines.
  const uint8_t* list = data + kHeaderBytes + 4 * Read32(data + 4);
  for (int32_t bone = 0; bone < bones; ++bone) {
    const uint32_t count = Read32(list);
    const bool selected = BoneMask_Test(mask, bone);
    for (uint32_t i = 0; i < count; ++i) {
      const int routine = RoutineOf(Read32(list + 4 + 4 * i), 1);
      if (selected) BlendRoutine(routine, first, second, fraction, pose.sqt + bone * kFloatsPerBone);
      // Both frames share one layout, so the two pointers advance by the same amount, for
      // unselected bones as well.
      first += 4 * FloatsOf(routine);
      second += 4 * FloatsOf(routine);
    }
    list += 4 + 4 * count;
  }
}

bool KeyFrameAnim::Sample(float time, const Pose& pose, const BoneMask* mask) {
  // Tested before anything is written, so a pose with too few bones is left unchanged.
  if (bones > pose.boneCount) {
    QXGL::Print(0, "KeyFrameAnim::Sample - the frames write %d bones, the pose has %d\n", bones, pose.boneCount);
    return false;
  }
  const FrameChoice choice = ChooseFrame(time, static_cast<int32_t>(Read32(data + 12)), interpolate);
  const uint32_t frameBytes = 4 * Read32(data + 8);
  const uint8_t* frames = data + kHeaderBytes + 8 * Read32(data + 4);
  // With 7 words a frame, frame 3 starts 3 * 28 = 84 bytes after the first one.
  const uint8_t* frame = frames + static_cast<size_t>(frameBytes) * choice.frame;
  // A zero fraction takes the plain path, which never touches the following frame; on the last
  // frame there is none.
  if (choice.fraction != 0.0f)
    BlendFrames(frame, frame + frameBytes, choice.fraction, pose, mask);
  else
    WriteFrame(frame, pose, mask);
  return true;
}

void KeyFrameAnim::Evaluate(float, float time, const Target& target) {
  Sample(time, TargetPose(target), nullptr);
}

bool KeyFrameAnim::GetDuration(float* frames) const {
  *frames = static_cast<float>(Read32(data + 12));
  return true;
}

bool FloatTrackSet::Check(const uint8_t* block, const DataBounds& bounds) {
  const uint32_t available = bounds.BytesAt(block);
  if (available < 8) {
    QXGL::Print(0, "FloatTrackSet::Check - header does not fit\n");
    return false;
  }
  const uint32_t count = Read16(block + 4), frames = Read16(block + 6);
  // The index table is rounded up to an even count, which keeps the floats at a multiple of 4
  // bytes from the block's start. Three tracks take 4 index slots, so 2 frames need 8 + 8 + 24 =
  // 40 bytes.
  const uint64_t bytes = 8 + 2ull * ((count + 1) & ~1u) + 4ull * count * frames;
  if (frames == 0 || bytes > available) {
    QXGL::Print(0, "FloatTrackSet::Check - %u frames of %u floats need %llu bytes, %u are there\n", frames, count,
                static_cast<unsigned long long>(bytes), available);
    return false;
  }
  return true;
}

void FloatTrackSet::SetData(const uint8_t* block) {
  data = block;
  floatsWritten = 0;
  // Keeps one more than the highest index, the smallest float array that Evaluate accepts; without
  // tracks it stays 0.
  for (uint32_t i = 0; i < Read16(block + 4); ++i) floatsWritten = std::max<uint32_t>(floatsWritten, Read16(block + 8 + 2 * i) + 1u);
}

void FloatTrackSet::Evaluate(float, float time, const Target& target) {
  // A target that is too small gets nothing at all, not the part that would fit.
  if (floatsWritten > target.bytes / 4) {
    QXGL::Print(0, "FloatTrackSet::Evaluate - the tracks write %u floats, the target holds %u\n", floatsWritten,
                target.bytes / 4);
    return;
  }
  const uint32_t count = Read16(data + 4);
  const FrameChoice choice = ChooseFrame(time, Read16(data + 6), interpolate);
  const uint8_t* frame = data + 8 + 2 * ((count + 1) & ~1u) + 4ull * count * static_cast<uint32_t>(choice.frame);
  float* out = static_cast<float*>(target.memory);
  for (uint32_t i = 0; i < count; ++i) {
    const float a = ReadFloat(frame + 4 * i);
    float value = a;
    // The same track in the next frame lies count floats further on.
    if (choice.fraction != 0.0f) value = a + (ReadFloat(frame + 4 * (count + i)) - a) * choice.fraction;
    // If two tracks name the same index, the later one overwrites the earlier.
    out[Read16(data + 8 + 2 * i)] = value;
  }
}

bool FloatTrackSet::GetDuration(float* frames) const {
  *frames = static_cast<float>(Read16(data + 6));
  return true;
}

}  // namespace QXGLAnim
