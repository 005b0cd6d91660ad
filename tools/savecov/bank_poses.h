#pragma once
// The goalie posed through the animation library: the default skeleton and
// animation set are built from their data sources into a folder of their
// own, loaded as the match loads them, and each animation's body and root
// sampled at a frame onto the skeleton.

#include <filesystem>
#include <string>
#include <vector>

#include "savecov/coverage_builder.h"

namespace savecov {

class BankPoses {
 public:
  BankPoses() = default;
  ~BankPoses();
  BankPoses(const BankPoses&) = delete;
  BankPoses& operator=(const BankPoses&) = delete;

  // Builds and loads the sources of the data folder; false with a message.
  bool Open(const std::filesystem::path& dataFolder, std::string* error);
  // The bones in the figure's frame: the body's rotations, the hips at the
  // root's height (its travel left to the trajectory).
  bool Sample(int animation, float frame, std::vector<Point>* bones) const;
  // The animation's last frame, as the goalie's node ends it; negative when
  // the bank has no such animation.
  float EndFrame(int animation) const;

 private:
  void Close();
  std::filesystem::path folder_;
  std::filesystem::path previous_;
  bool open_ = false;
};

}  // namespace savecov
