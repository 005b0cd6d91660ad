// bhvasm: assembles behaviour libraries and graphs from text, and prints a
// library image or graph file back as text.
//
//   bhvasm SOURCE -o OUTPUT    OUTPUT ending in ".mgd" is a graph file, else a library image
//   bhvasm -d FILE             prints FILE (".mgd" a graph file, else a library image)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "behaviour/engine_host.h"
#include "behaviour/registry.h"
#include "bhv_assembler.h"
#include "bhv_disassembler.h"
#include "checked_file.h"
#include "engine_loader.h"

namespace {

class ToolHost : public IEngineHost {
 public:
  void Unused(int32_t, int32_t, int32_t) override {}
  // Engine messages go to stderr, so stdout carries nothing but the disassembled text.
  void Print(const char* text) override { std::fputs(text, stderr); }
  void* Allocate(int32_t size, const char*) override { return std::malloc(static_cast<size_t>(size)); }
  void Free(void* block) override { std::free(block); }
};

// The length test comes first because the subtraction would wrap for a text shorter than the
// ending. The match is case-sensitive, so ".MGD" counts as a library image.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int Usage() {
  std::fprintf(stderr, "usage: bhvasm SOURCE -o OUTPUT(.blb|.mgd)\n       bhvasm -d FILE(.blb|.mgd)\n");
  return 2;
}

int Disassemble(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!tools::readFile(path, &bytes, &error)) {
    std::fprintf(stderr, "bhvasm: %s\n", error.c_str());
    return 1;
  }
  ToolHost host;
  // The engine is given the address of a local, so the host is set before the first engine call
  // and taken back only after both shutdowns, which run in the reverse order of the two inits.
  OXAENGINE_SetHost(&host);
  OXAENGINE_Init({1, 1, 1, 1, 1});
  OXAENGINE_InitRuntime({1, 1 << 20});
  bhvasm::LoadedImage image = bhvasm::LoadImage(bytes, EndsWith(path, ".mgd"));
  const std::vector<CBehaviourLibrary*> libraries = bhvasm::LoadedLibraries(image);
  // The text comes from the engine's records of the loaded image, so it has to be printed before
  // ReleaseImage removes the libraries and frees the block.
  for (const CBehaviourLibrary* library : libraries) std::fputs(bhvasm::DescribeLibrary(*library).c_str(), stdout);
  bhvasm::ReleaseImage(image);
  OXAENGINE_ShutdownRuntime();
  OXAENGINE_Shutdown();
  OXAENGINE_SetHost(nullptr);
  // After the release these pointers are stale; only the vector's emptiness is still read.
  if (libraries.empty()) {
    std::fprintf(stderr, "bhvasm: %s holds no library the engine accepts\n", path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "-d") return Disassemble(argv[2]);
  if (argc != 4 || std::string(argv[2]) != "-o") return Usage();
  std::string text, error;
  if (!tools::readFile(argv[1], &text, &error)) {
    std::fprintf(stderr, "bhvasm: %s\n", error.c_str());
    return 1;
  }
  const std::string output = argv[3];
  std::vector<uint8_t> bytes;
  const auto kind = EndsWith(output, ".mgd") ? bhvasm::Output::kGraphFile : bhvasm::Output::kLibrary;
  if (!bhvasm::Assemble(text, kind, &bytes, &error)) {
    std::fprintf(stderr, "bhvasm: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // Reached only once assembly has succeeded, so a source with errors leaves an earlier output
  // file as it was.
  if (!tools::writeFile(output, bytes, &error)) {
    std::fprintf(stderr, "bhvasm: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
