/*
 * Turns the statements of a bank text into one module of encoded animations and event tracks, and
 * an index text into fixed-size name entries. The parser keeps at most one animation or event
 * track open; the next anim or events statement, or the end of the text, closes it, and only then
 * are its curves encoded and stored under its name. Curve, format and fps lines can therefore
 * follow an anim in any order. The skeleton or bone count must come before the first curve,
 * because bones are resolved as curves are read. Pose sampling runs the same parser with a
 * callback at each close.
 */
#include "modgen/bank_source.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>

#include "anim/banks/keyed_bank.h"
#include "modgen/anim_encoder.h"
#include "modgen/skeleton_encoder.h"
#include "modgen/statement_text.h"

namespace modgen::anim {
namespace {

// Frame counts are later cast to 16 bits for a composite, so this limit must stay below 65536.
constexpr int kMaxFrames = 10000;
// Bone numbers run from 0 to 255 at most, which is what lets SampleCurves narrow them to 8 bits.
constexpr int kMaxBones = 256;
constexpr int kMaxIndexEntries = 65536;
// A channel's place here is its slot in a bone's curve array: 0 to 2 are rotations and 3 to 5
// translations, an order the encoders and HasRotation/HasTranslation rely on.
constexpr const char* kChannels[6] = {"rx", "ry", "rz", "tx", "ty", "tz"};

// The meaning of a to d depends on the form: const uses a; sine has amplitude a, period b, phase c
// and offset d; ramp goes from a to b; reach goes from a to b in c frames. At divides by b for a
// sine and by c for a reach, so CurveStatement accepts only values above 0 there.
struct Curve {
  enum Form { kConst, kSine, kRamp, kReach } form = kConst;
  float a = 0, b = 0, c = 0, d = 0;

  float At(int frame, int frames) const {
    switch (form) {
      case kSine:
        // With amplitude 10, period 40, phase 0 and offset 5, frame 0 gives 5 and frame 10, a
        // quarter period in, gives 15.
        return a * std::sin(2.0f * std::numbers::pi_v<float> * (static_cast<float>(frame) + c) / b) + d;
      // Dividing by frames - 1 makes the last frame land on b: from 0 to 10 over 11 frames, frame
      // 5 gives 5 and frame 10 gives 10. A one-frame animation would divide by zero, so it holds
      // a.
      case kRamp: return frames > 1 ? a + (b - a) * static_cast<float>(frame) / static_cast<float>(frames - 1) : a;
      case kReach: {
        // A smooth start and a smooth arrival, then the pose held.
        const float t = std::min(1.0f, static_cast<float>(frame) / c);
        // From 0 to 10 with c = 20, frame 5 has t = 0.25 and gives 10 * 0.0625 * 2.5 = 1.5625;
        // from frame 20 on t stays 1 and the value is 10.
        return a + (b - a) * t * t * (3.0f - 2.0f * t);
      }
      default: return a;
    }
  }
};

// How an animation's curves are stored.
enum class Format { kKeyFrames, kDelta4, kDelta8, kDelta16, kShort };
// Read in both directions: the format statement looks up a name, and FormatName finds the name
// again for messages.
constexpr std::pair<const char*, Format> kFormats[] = {{"keyframes", Format::kKeyFrames},
                                                       {"delta4", Format::kDelta4},
                                                       {"delta8", Format::kDelta8},
                                                       {"delta16", Format::kDelta16},
                                                       {"short", Format::kShort}};

struct AnimSource {
  std::string name;
  int frames = 0;
  // The map iterates in ascending bone order, so separate passes over it line up bone for bone. A
  // bone is added by its first curve, so none here is without curves.
  std::map<int, std::array<std::optional<Curve>, 6>> bones;  // bone -> channel curves
  Format format = Format::kKeyFrames;
  int fps = 0;  // above 0: the channels go in a composite with this "FPS" property
};

// One curve is enough for the whole triple to be stored; the encoders fill the other axes with 0
// unless a curve was added for them.
bool HasRotation(const std::array<std::optional<Curve>, 6>& curves) { return curves[0] || curves[1] || curves[2]; }
bool HasTranslation(const std::array<std::optional<Curve>, 6>& curves) { return curves[3] || curves[4] || curves[5]; }

// Per frame, the rotations (as quaternions) of the bones with rotation
// curves, and the translations of the bones with translation curves.
struct Sampled {
  std::vector<uint8_t> rotationBones;
  std::vector<uint16_t> translationIndexes;  // float index of each translation
  std::vector<std::vector<Quaternion>> rotations;
  std::vector<std::vector<std::array<float, 3>>> translations;
};
// The bone lists and the values of each frame are filled in the same map order, so entry k of a
// frame's rotations belongs to rotationBones[k], and likewise for translations.
Sampled SampleCurves(const AnimSource& anim) {
  Sampled out;
  for (const auto& [bone, curves] : anim.bones) {
    if (HasRotation(curves)) out.rotationBones.push_back(static_cast<uint8_t>(bone));
    // A bone takes 12 floats, its translation starting at the eighth: bone 2 gives 32. The highest
    // bone, 255, gives 3068, well within 16 bits.
    if (HasTranslation(curves)) out.translationIndexes.push_back(static_cast<uint16_t>(12 * bone + 8));
  }
  for (int f = 0; f < anim.frames; ++f) {
    // A row is added for each frame even when no bone rotates or moves, so the number of rows says
    // nothing about whether there are such curves; the index lists do.
    out.rotations.emplace_back();
    out.translations.emplace_back();
    for (const auto& [bone, curves] : anim.bones) {
      float v[6];
      for (int c = 0; c < 6; ++c) v[c] = curves[c] ? curves[c]->At(f, anim.frames) : 0.0f;
      if (HasRotation(curves)) out.rotations.back().push_back(EulerQuaternion(v[0], v[1], v[2]));
      if (HasTranslation(curves)) out.translations.back().push_back({v[3], v[4], v[5]});
    }
  }
  return out;
}

// Key frames of the curves: per bone with curves its Euler angles and/or translation.
Block EncodeCurves(const AnimSource& anim, int boneCount) {
  // One list of codes per bone, empty for a bone without curves: 1 stands for three Euler angles
  // and 2 for a translation.
  std::vector<std::vector<uint32_t>> codes(static_cast<size_t>(boneCount));
  for (const auto& [bone, curves] : anim.bones) {
    if (curves[0] || curves[1] || curves[2]) codes[bone].push_back(1);
    if (curves[3] || curves[4] || curves[5]) codes[bone].push_back(2);
  }
  std::vector<std::vector<float>> frames(static_cast<size_t>(anim.frames));
  for (int f = 0; f < anim.frames; ++f) {
    for (const auto& [bone, curves] : anim.bones) {
      // Values must follow the order of the codes, since the frame is a flat list: a bone with
      // both codes adds rx ry rz and then tx ty tz, six floats.
      for (uint32_t code : codes[bone]) {
        const int first = code == 1 ? 0 : 3;
        for (int c = first; c < first + 3; ++c) frames[f].push_back(curves[c] ? curves[c]->At(f, anim.frames) : 0.0f);
      }
    }
  }
  return KeyFrameAnim(codes, frames);
}

// Delta streams: the rotations as quaternion tracks (type 11), the translations as floats (type 10).
std::vector<Block> EncodeDeltas(const AnimSource& anim, int width) {
  // The result holds one channel per kind present, so zero, one or two. Close refuses an animation
  // without curves in this format before it gets here.
  const Sampled sampled = SampleCurves(anim);
  std::vector<Block> channels;
  if (!sampled.rotationBones.empty()) {
    std::vector<uint16_t> destinations;
    // A rotation has one destination for its four floats, at offset 4 of the bone's 12: bone 2
    // gives 28, and its quaternion ends just before the translation at 32.
    for (uint8_t bone : sampled.rotationBones) destinations.push_back(static_cast<uint16_t>(12 * bone + 4));
    std::vector<std::vector<float>> values;
    for (const auto& frame : sampled.rotations) {
      values.emplace_back();
      for (const Quaternion& q : frame) values.back().insert(values.back().end(), q.begin(), q.end());
    }
    channels.push_back(DeltaFrameAnim(11, width, destinations, values));
  }
  if (!sampled.translationIndexes.empty()) {
    std::vector<uint16_t> destinations;
    // Unlike rotations, translations are listed float by float: index 32 becomes destinations 32,
    // 33 and 34, matching the three values added per bone below.
    for (uint16_t index : sampled.translationIndexes)
      for (uint16_t c = 0; c < 3; ++c) destinations.push_back(static_cast<uint16_t>(index + c));
    std::vector<std::vector<float>> values;
    for (const auto& frame : sampled.translations) {
      values.emplace_back();
      for (const auto& t : frame) values.back().insert(values.back().end(), t.begin(), t.end());
    }
    channels.push_back(DeltaFrameAnim(10, width, destinations, values));
  }
  return channels;
}

// 16-bit keys: the rotations (type 22) carrying the translations, or the translations alone (type 23).
Block EncodeShort(const AnimSource& anim) {
  // Not const, so that the per-frame values can be moved out rather than copied.
  Sampled sampled = SampleCurves(anim);
  ShortVecSource vectors;
  vectors.indexes = sampled.translationIndexes;
  vectors.values = std::move(sampled.translations);
  if (sampled.rotationBones.empty()) return ShortVecTrack(vectors);
  ShortQuatSource rotations;
  rotations.bones = sampled.rotationBones;
  rotations.rotations = std::move(sampled.rotations);
  // The test is on the indexes because the values have a row for each frame even without any
  // translation curve.
  if (!vectors.indexes.empty()) rotations.vectors = std::move(vectors);
  return ShortQuatAnim(rotations);
}

// The animation's block: its channels in the format chosen, in a composite
// when there are several of them or a frame rate.
Block EncodeAnimation(const AnimSource& anim, int boneCount) {
  std::vector<Block> channels;
  switch (anim.format) {
    case Format::kKeyFrames: channels.push_back(EncodeCurves(anim, boneCount)); break;
    case Format::kDelta4: channels = EncodeDeltas(anim, 4); break;
    case Format::kDelta8: channels = EncodeDeltas(anim, 8); break;
    case Format::kDelta16: channels = EncodeDeltas(anim, 16); break;
    case Format::kShort: channels.push_back(EncodeShort(anim)); break;
  }
  // A single channel without a frame rate is stored bare. Delta streams with both rotations and
  // translations make two channels, so they become a composite even without fps.
  if (channels.size() == 1 && anim.fps == 0) return channels[0];
  std::vector<Property> properties;
  // Identifier 1 is the one used for the FPS property.
  if (anim.fps > 0) properties.push_back({1, anim.fps});
  return CompositeAnim(static_cast<uint16_t>(anim.frames), channels, properties);
}

// Reads a bank text statement by statement into animations, then builds the module. A parser
// serves one text: its state is not reset after Parse.
class BankParser {
 public:
  BankParser(std::string_view text, const std::string& source, const SkeletonReader& readSkeleton,
             std::string* error)
      : lines(text, source, error), readSkeleton(readSkeleton) {}

  bool Parse() {
    std::string keyword;
    std::istringstream words;
    while (lines.Next(&keyword, &words))
      if (!Statement(keyword, words) || !lines.End(words)) return false;
    // Statement refuses anything ahead of the bank's name, so an empty name here means no
    // statement was read at all.
    if (bankName.empty()) return Fail("no bank");
    return Finish();
  }

  // Filled by Finish alone, so it is of use only after Parse has returned true.
  Module module;
  // Told of every animation as it is closed.
  std::function<void(const AnimSource&)> onAnimation;
  // In the order of the skeleton text, so a bone number indexes it directly. Stays empty when the
  // text gives its figure with bones N.
  std::vector<SkeletonBoneSource> skeletonBones;

 private:
  bool Fail(const std::string& message) { return lines.Fail(message); }

  bool Statement(const std::string& keyword, std::istringstream& words) {
    if (keyword == "bank") {
      if (!bankName.empty() || !(words >> bankName)) return Fail("one bank name, first");
      return true;
    }
    if (bankName.empty()) return Fail(keyword + " before the bank's name");
    if (keyword == "skeleton") return Skeleton(words);
    if (keyword == "bones") {
      // Skeleton sets boneCount too, so a text can have either statement but not both, and neither
      // of them twice.
      if (boneCount || !(words >> boneCount) || boneCount < 1 || boneCount > kMaxBones)
        return Fail("expected once: bones N (1 to 256)");
      return true;
    }
    if (keyword == "property") {
      PropertyName property;
      int id = -1;
      // The number is read as an int so that a value such as 70000 or -1 is refused before it is
      // narrowed to 16 bits. Repeated names are looked for in Finish.
      if (!(words >> property.name >> id) || id < 0 || id > 0xFFFF) return Fail("expected: property NAME ID");
      property.id = static_cast<uint16_t>(id);
      properties.push_back(property);
      return true;
    }
    if (keyword == "anim") {
      // The previous animation or track must be encoded before its state is replaced.
      if (!Close()) return false;
      AnimSource anim;
      if (!(words >> anim.name >> anim.frames) || anim.frames < 1 || anim.frames > kMaxFrames)
        return Fail("expected: anim NAME FRAMES (1 to 10000)");
      current = std::move(anim);
      return true;
    }
    if (keyword == "curve") return CurveStatement(words);
    if (keyword == "format") {
      std::string name;
      if (!current || !(words >> name)) return Fail("expected after an anim: format keyframes|delta4|delta8|delta16|short");
      for (const auto& [known, format] : kFormats) {
        if (name == known) {
          current->format = format;
          return true;
        }
      }
      return Fail("unknown format " + name);
    }
    if (keyword == "fps") {
      // 0 is refused because EncodeAnimation takes it to mean that no frame rate was given.
      if (!current || !(words >> current->fps) || current->fps < 1 || current->fps > 255)
        return Fail("expected after an anim: fps N (1 to 255)");
      return true;
    }
    if (keyword == "events") {
      // Closing the animation also clears current, so a curve, format or fps after this line is
      // refused until the next anim.
      if (!Close()) return false;
      if (!(words >> trackName)) return Fail("expected: events NAME");
      inTrack = true;
      return true;
    }
    if (keyword == "key") {
      EventKey key;
      std::string event;
      if (!inTrack) return Fail("a key outside an event track");
      if (!(words >> key.time >> event >> key.value)) return Fail("expected: key TIME EVENT VALUE");
      // Equal times are allowed, so several events can share a moment: after a key at 5, another
      // at 5 is accepted and one at 4 is not.
      if (!keys.empty() && key.time < keys.back().time) return Fail("keys must ascend by time");
      key.event = "event." + event;
      keys.push_back(key);
      return true;
    }
    return Fail("unknown statement " + keyword);
  }

  bool Skeleton(std::istringstream& words) {
    std::string file, text, name;
    std::vector<SkeletonBoneSource> bones;
    if (boneCount || !(words >> file)) return Fail("expected once: skeleton FILE");
    std::string readError;
    // An empty reader counts as a failed read, so a caller whose banks use bones N can pass one.
    if (!readSkeleton || !readSkeleton(file, &text, &readError)) return Fail("skeleton " + file + ": " + readError);
    if (!ParseSkeletonText(text, file, &name, &bones, &readError)) return Fail(readError);
    if (bones.empty() || bones.size() > kMaxBones) return Fail("skeleton " + file + ": 1 to 256 bones");
    // A bone's number is its position in the skeleton text, the same number that indexes
    // skeletonBones.
    for (size_t i = 0; i < bones.size(); ++i) boneIndex[bones[i].name] = static_cast<int>(i);
    boneCount = static_cast<int>(bones.size());
    skeletonBones = std::move(bones);
    return true;
  }

  // Resolves the bone and channel, reads the parameters its form needs and puts the curve in the
  // open animation. Nothing is sampled yet, as the format may still change.
  bool CurveStatement(std::istringstream& words) {
    if (!current) return Fail("a curve outside an animation");
    std::string bone, channel, form;
    Curve curve;
    if (!(words >> bone >> channel >> form)) return Fail("expected: curve BONE CHANNEL FORM ...");
    int index = -1;
    if (auto found = boneIndex.find(bone); found != boneIndex.end()) {
      // With a skeleton, bones go by name only; a numeric word is tried just when there are no
      // names to look up.
      index = found->second;
    } else if (boneIndex.empty()) {
      std::istringstream digits(bone);
      // The whole word has to be a number: 3 is taken, while 3x leaves characters unread and is
      // refused.
      if (!(digits >> index) || !digits.eof()) index = -1;
    }
    // boneCount is 0 until skeleton or bones is read, so a curve placed before them fails here for
    // any bone. The encoders index by bone without checking, relying on this test.
    if (index < 0 || index >= boneCount) return Fail("no bone " + bone);
    int c = 0;
    while (c < 6 && channel != kChannels[c]) ++c;
    if (c == 6) return Fail("unknown channel " + channel);
    if (form == "const") {
      if (!(words >> curve.a)) return Fail("expected: const V");
    } else if (form == "sine") {
      curve.form = Curve::kSine;
      if (!(words >> curve.a >> curve.b >> curve.c >> curve.d) || !(curve.b > 0)) {
        return Fail("expected: sine AMPLITUDE PERIOD PHASE OFFSET (period above 0)");
      }
    } else if (form == "ramp") {
      curve.form = Curve::kRamp;
      if (!(words >> curve.a >> curve.b)) return Fail("expected: ramp FROM TO");
    } else if (form == "reach") {
      curve.form = Curve::kReach;
      if (!(words >> curve.a >> curve.b >> curve.c) || !(curve.c > 0)) {
        return Fail("expected: reach FROM TO FRAMES (frames above 0)");
      }
    } else {
      return Fail("unknown curve form " + form);
    }
    // Indexing the map adds the bone on its first curve. The slot is empty until a curve is
    // stored, which is how a second curve for the same channel is noticed.
    auto& slot = current->bones[index][c];
    if (slot) return Fail("channel " + channel + " of bone " + bone + " has a curve already");
    slot = curve;
    return true;
  }

  // Ends the animation or event track being read.
  bool Close() {
    if (current) {
      // This comes first so that the callback and the encoder see the same completed curves.
      KeepRestTranslations(&*current);
      if (onAnimation) onAnimation(*current);
      // Key frames can describe an animation without curves through empty code lists, but the
      // other formats would have no channel to write.
      if (current->format != Format::kKeyFrames && current->bones.empty())
        return Fail("animation " + current->name + " has no curves to store as " + FormatName(current->format));
      if (!Add(current->name, EncodeAnimation(*current, boneCount))) return false;
      current.reset();
    }
    // current and inTrack are never both set, since anim and events each close what is open first.
    // A track without keys is still added.
    if (inTrack) {
      if (!Add(trackName, EventTrack(keys))) return false;
      keys.clear();
      inTrack = false;
    }
    return true;
  }

  // A bone's translation is stored whole: the axes without a curve keep the
  // bone's rest offset (a root track that moves the hips along x keeps them
  // at their rest height), not 0.
  void KeepRestTranslations(AnimSource* anim) const {
    for (auto& [bone, curves] : anim->bones) {
      // The size test also covers a figure given by bones N, which has no rest offsets; its
      // missing axes stay 0. A bone with only rotations is skipped, so it gains no translation.
      if (!HasTranslation(curves) || bone < 0 || static_cast<size_t>(bone) >= skeletonBones.size()) continue;
      // A bone resting at (0, 10, 2) with only a tx curve gets a constant 10 on ty and a constant
      // 2 on tz.
      for (int axis = 0; axis < 3; ++axis)
        if (!curves[3 + axis]) curves[3 + axis] = Curve{Curve::kConst, skeletonBones[bone].translation[axis]};
    }
  }

  static std::string FormatName(Format format) {
    for (const auto& [name, known] : kFormats)
      if (known == format) return name;
    // Not reached while each Format value has its row in kFormats.
    return "";
  }

  // Animations and event tracks share this list, so a track cannot reuse an animation's name.
  // Blocks stay in the order of the text.
  bool Add(const std::string& name, Block block) {
    if (name.empty()) return Fail("an animation without a name");
    for (const auto& [known, unused] : animations)
      if (known == name) return Fail("animation " + name + " listed twice");
    animations.emplace_back(name, std::move(block));
    return true;
  }

  bool Finish() {
    // No statement follows the last animation or track, so it has to be closed here or it would be
    // left out of the module.
    if (!Close()) return false;
    for (size_t i = 0; i < properties.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (properties[i].name == properties[j].name) return Fail("property " + properties[i].name + " listed twice");
    AddBankModule(&module, ".data", bankName, animations, properties);
    return true;
  }

  StatementText lines;
  // Held by reference: the caller's function must outlive the parser.
  const SkeletonReader& readSkeleton;
  std::string bankName;
  int boneCount = 0;
  // Empty means that bones are named by number.
  std::map<std::string, int> boneIndex;
  std::vector<PropertyName> properties;
  std::optional<AnimSource> current;
  bool inTrack = false;
  std::string trackName;
  std::vector<EventKey> keys;
  std::vector<std::pair<std::string, Block>> animations;
};

}  // namespace

bool BuildBankModule(std::string_view text, const std::string& source, const SkeletonReader& readSkeleton,
                     std::vector<uint8_t>* bytes, std::string* error) {
  // The output is assigned only after both parsing and writing have succeeded, so a failure leaves
  // the caller's bytes as they were.
  BankParser parser(text, source, readSkeleton, error);
  if (!parser.Parse()) return false;
  Written written;
  if (!writeModule(parser.module, &written, error)) return false;
  *bytes = std::move(written.bytes);
  return true;
}

bool SampleBankAnimations(std::string_view text, const std::string& source, const SkeletonReader& readSkeleton,
                          std::vector<BankPoseQuery>* queries, std::vector<SkeletonBoneSource>* bones,
                          std::string* error) {
  BankParser parser(text, source, readSkeleton, error);
  // Clears results of an earlier run. A name that the text does not contain is no error: the call
  // returns true with found still false, so callers have to check it.
  for (BankPoseQuery& query : *queries) query.found = false;
  // Must be set before Parse, which calls it from Close. Rest offsets are filled in by then, so a
  // translated bone's sampled channels already include them. Several queries may name the same
  // animation.
  parser.onAnimation = [&](const AnimSource& anim) {
    for (BankPoseQuery& query : *queries) {
      if (query.animation != anim.name) continue;
      query.found = true;
      query.frames = anim.frames;
      const size_t boneCount = parser.skeletonBones.size();
      // Sized by the skeleton's bones and zeroed, so bones without curves read as 0. With bones N
      // there is no skeleton, and the rows are empty.
      query.channels.assign(static_cast<size_t>(anim.frames), std::vector<std::array<float, 6>>(boneCount));
      query.rotated.assign(boneCount, false);
      query.translated.assign(boneCount, false);
      for (const auto& [bone, curves] : anim.bones) {
        if (bone < 0 || static_cast<size_t>(bone) >= boneCount) continue;
        query.rotated[bone] = HasRotation(curves);
        query.translated[bone] = HasTranslation(curves);
        for (int f = 0; f < anim.frames; ++f)
          for (int c = 0; c < 6; ++c) query.channels[f][bone][c] = curves[c] ? curves[c]->At(f, anim.frames) : 0.0f;
      }
    }
  };
  // Queries met before a failing statement are already filled at this point, while bones is left
  // untouched.
  if (!parser.Parse()) return false;
  *bones = parser.skeletonBones;
  return true;
}

bool BuildIndexFile(std::string_view text, const std::string& source, std::vector<uint8_t>* bytes,
                    std::string* error) {
  StatementText lines(text, source, error);
  std::string keyword;
  std::istringstream words;
  // Below 0 means that entries has not been read; 0 is a valid count and gives an empty file.
  int count = -1;
  std::string fill;
  std::map<int, std::string> named;
  auto fail = [&](const std::string& message) { return lines.Fail(message); };
  while (lines.Next(&keyword, &words)) {
    if (keyword == "entries") {
      if (count >= 0 || !(words >> count) || count < 0 || count > kMaxIndexEntries)
        return fail("expected once, first: entries N (0 to 65536)");
    } else if (count < 0) {
      return fail(keyword + " before the number of entries");
    } else if (keyword == "entry") {
      int i = -1;
      std::string name;
      if (!(words >> i >> name) || i < 0 || i >= count) return fail("expected: entry I NAME, I below the count");
      // A name of exactly 24 characters is accepted and takes up its entry with no zero byte after
      // it.
      if (name.size() > kIndexEntryBytes) return fail("name " + name + " is longer than 24 characters");
      if (!named.emplace(i, name).second) return fail("entry " + std::to_string(i) + " named twice");
    } else if (keyword == "fill") {
      if (!fill.empty() || !(words >> fill)) return fail("expected once: fill NAME");
      if (fill.size() > kIndexEntryBytes) return fail("name " + fill + " is longer than 24 characters");
    } else {
      return fail("unknown statement " + keyword);
    }
    if (!lines.End(words)) return false;
  }
  if (count < 0) return fail("no entries");
  // The zeros pad names shorter than an entry, and are all that an unnamed entry holds when there
  // is no fill.
  bytes->assign(static_cast<size_t>(count) * kIndexEntryBytes, 0);
  // Fill is applied after the whole text is read, so it may stand before or after the entry lines.
  // Entry 2 starts at byte 48.
  for (int i = 0; i < count; ++i) {
    auto found = named.find(i);
    const std::string& name = found != named.end() ? found->second : fill;
    std::copy(name.begin(), name.end(), bytes->begin() + static_cast<ptrdiff_t>(i) * kIndexEntryBytes);
  }
  return true;
}

}  // namespace modgen::anim
