// savecov: writes the goalie's save coverage records, measured on the save
// animations of the default data, as the match AI's compiled-in source.
//
//   savecov DATA_FOLDER OUTPUT.cpp

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "checked_file.h"
#include "savecov/bank_poses.h"
#include "savecov/coverage_builder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: savecov DATA_FOLDER OUTPUT.cpp\n");
    return 2;
  }
  std::string error;
  std::vector<savecov::CoverageRecord> records;
  {
    savecov::BankPoses poses;
    const auto sampler = [&poses](int animation, float frame, std::vector<savecov::Point>* bones) {
      return poses.Sample(animation, frame, bones);
    };
    if (!poses.Open(argv[1], &error) || !savecov::BuildCoverage(sampler, &records, &error)) {
      std::fprintf(stderr, "savecov: %s\n", error.c_str());
      return 1;
    }
  }
  const std::string text = savecov::WriteCoverageSource(records);
  if (!tools::writeFile(argv[2], std::vector<uint8_t>(text.begin(), text.end()), &error)) {
    std::fprintf(stderr, "savecov: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
