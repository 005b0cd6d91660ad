// savecov: writes the goalie's save coverage records, measured on the save
// animations of the default data, as the match AI's compiled-in source; or
// prints where an animation's bones are in each bucket, to tune the saves.
//
//   savecov DATA_FOLDER OUTPUT.cpp
//   savecov --poses DATA_FOLDER ANIMATION

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checked_file.h"
#include "savecov/bank_poses.h"
#include "savecov/coverage_builder.h"

namespace {

// Poses the animation at BucketFrame(k) for every bucket and prints one line for each. Returns 2
// for a bad number and 1 when the data cannot be opened or a pose is missing; buckets printed
// before a missing pose stay on stdout, as errors go to stderr.
int PrintPoses(const char* dataFolder, const char* animationText) {
  char* end = nullptr;
  const long animation = std::strtol(animationText, &end, 10);
  // strtol stops at the first character it cannot use, so a set *end refuses "12x". An empty
  // argument leaves *end clear as well and needs its own test. A number too big for a long comes
  // back as LONG_MAX and fails the range test.
  if (!*animationText || *end || animation < 0 || animation > 65535) {
    std::fprintf(stderr, "savecov: bad animation number \"%s\"\n", animationText);
    return 2;
  }
  std::string error;
  savecov::BankPoses poses;
  if (!poses.Open(dataFolder, &error)) {
    std::fprintf(stderr, "savecov: %s\n", error.c_str());
    return 1;
  }
  static const struct {
    const char* name;
    int bone;
  } kShown[] = {{"hips", savecov::kHips},          {"head", savecov::kHead},
                {"lElbow", savecov::kLeftLowerArm}, {"lHand", savecov::kLeftHand},
                {"rElbow", savecov::kRightLowerArm}, {"rHand", savecov::kRightHand},
                {"lKnee", savecov::kLeftLowerLeg},  {"lFoot", savecov::kLeftFoot},
                {"rKnee", savecov::kRightLowerLeg}, {"rFoot", savecov::kRightFoot}};
  const float endFrame = poses.EndFrame(static_cast<int>(animation));
  std::printf("animation %ld, last frame %.0f: bone positions (x ahead, y up, z to his left) by bucket\n", animation,
              endFrame);
  for (int k = 0; k < savecov::kBuckets; ++k) {
    std::vector<savecov::Point> bones;
    if (!poses.Sample(static_cast<int>(animation), savecov::BucketFrame(k), &bones)) {
      std::fprintf(stderr, "savecov: no pose of animation %ld in bucket %d\n", animation, k);
      return 1;
    }
    // Buckets that BucketShown turns down are still posed and printed, only marked.
    std::printf("bucket %d%s:", k, savecov::BucketShown(k, endFrame) ? "" : " (ended at arrival)");
    for (const auto& shown : kShown) {
      // The highest index in kShown is kRightFoot, 20, so Sample must have filled at least 21
      // positions.
      const savecov::Point& p = bones[shown.bone];
      std::printf(" %s(%.0f %.0f %.0f)", shown.name, p.x, p.y, p.z);
    }
    std::printf("\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--poses") == 0) return PrintPoses(argv[2], argv[3]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: savecov DATA_FOLDER OUTPUT.cpp\n       savecov --poses DATA_FOLDER ANIMATION\n");
    return 2;
  }
  std::string error;
  std::vector<savecov::CoverageRecord> records;
  {
    // The lambdas hold poses by reference and must not be used past this block.
    savecov::BankPoses poses;
    const auto sampler = [&poses](int animation, float frame, std::vector<savecov::Point>* bones) {
      return poses.Sample(animation, frame, bones);
    };
    const auto endFrame = [&poses](int animation) { return poses.EndFrame(animation); };
    // Open has to come first, since both lambdas read from poses; if it fails, BuildCoverage is
    // not run.
    if (!poses.Open(argv[1], &error) || !savecov::BuildCoverage(sampler, endFrame, &records, &error)) {
      std::fprintf(stderr, "savecov: %s\n", error.c_str());
      return 1;
    }
  }
  // The output is touched only from here on, so a failed measurement leaves an earlier file as it
  // was.
  const std::string text = savecov::WriteCoverageSource(records);
  if (!tools::writeFile(argv[2], std::vector<uint8_t>(text.begin(), text.end()), &error)) {
    std::fprintf(stderr, "savecov: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
