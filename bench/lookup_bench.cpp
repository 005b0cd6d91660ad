// Lookups the frame and the loaders make often: a member of a .viv archive by
// name (found near the start, near the end, and missing), and a command kind
// in an input frame's command chain. Each result is checked before timing.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/app/ctrl.h"
#include "platform/files/bigfile.h"

namespace {

constexpr int kMembers = 1000;

std::string memberName(int i) {
  char name[64];
  std::snprintf(name, sizeof(name), "gamedata/textures/member_%04d.fsh", i);
  return name;
}

const std::vector<uint8_t>& archive() {
  static const std::vector<uint8_t> image = [] {
    std::vector<BigfMember> members;
    for (int i = 0; i < kMembers; ++i) members.push_back({memberName(i), std::vector<uint8_t>(16, uint8_t(i))});
    std::vector<uint8_t> out;
    BIGF_build({2}, members, &out);
    return out;
  }();
  return image;
}

void BM_VivMemberByName(benchmark::State& state) {
  const std::vector<uint8_t>& image = archive();
  const int which = static_cast<int>(state.range(0));
  // Names are compared without regard to case.
  std::string name = which < kMembers ? memberName(which) : "gamedata/textures/absent.fsh";
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  uint32_t offset = 0, size = 0;
  const char* found = BIGF_find(image.data(), image.size(), name.c_str(), 0, &offset, &size);
  const bool right = which < kMembers ? found && size == 16 && offset + 16 <= image.size() &&
                                            image[offset] == static_cast<uint8_t>(which)
                                      : found == nullptr;
  if (!right) state.SkipWithError("the lookup found the wrong member");
  for (auto _ : state) {
    found = BIGF_find(image.data(), image.size(), name.c_str(), 0, &offset, &size);
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(which < kMembers ? "member " + std::to_string(which) + " of 1000" : "missing of 1000");
}
BENCHMARK(BM_VivMemberByName)->Arg(0)->Arg(kMembers - 1)->Arg(kMembers);

// A full frame's chain: chunks without commands, then the wanted command last.
void BM_CHUNK_find(benchmark::State& state) {
  const int chunks = static_cast<int>(state.range(0));
  std::vector<uint8_t> chain;
  for (int i = 0; i < chunks; ++i) {
    const bool last = i == chunks - 1;
    const uint8_t length = static_cast<uint8_t>(CHUNK_HEADER_BYTES + (last ? CHUNK_payloadsize(CTRL_CMD_RULES) : 0));
    const size_t at = chain.size();
    chain.resize(at + length, 0);
    chain[at] = length;
    chain[at + 1] = static_cast<uint8_t>((last ? CHUNK_TEAM0 : 0) | (last ? 0 : CHUNK_MORE));
    chain[at + 2] = last ? CTRL_CMD_RULES : 9;
  }
  const int limit = static_cast<int>(chain.size());
  int found = CHUNK_find(CTRL_CMD_RULES, chain.data(), limit);
  if (found != CTRL_CMD_RULES || CHUNK_find(CTRL_CMD_TACTICS, chain.data(), limit) != 0)
    state.SkipWithError("the walk found the wrong chunk");
  for (auto _ : state) {
    found = CHUNK_find(CTRL_CMD_RULES, chain.data(), limit);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * chunks);
}
BENCHMARK(BM_CHUNK_find)->Arg(1)->Arg(16);

}  // namespace
