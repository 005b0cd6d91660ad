#pragma once
// Loads a library image or a graph file into the behaviour engine for the
// disassembler, the tests and the fuzz target: the bytes are copied into a
// block of the game heap (the engine patches images in place and needs them
// below 2 GB) that stays until ReleaseImage.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "behaviour/records.h"

namespace bhvasm {

struct LoadedImage {
  uint8_t* bytes = nullptr;
  size_t size = 0;
  bool graphFile = false;
  bool loaded = false;  // a library image registered, or a graph file read
};

LoadedImage LoadImage(const std::vector<uint8_t>& bytes, bool graphFile);
void ReleaseImage(LoadedImage& image);
// The libraries of a loaded image that the registry took, in file order.
std::vector<CBehaviourLibrary*> LoadedLibraries(const LoadedImage& image);

}  // namespace bhvasm
