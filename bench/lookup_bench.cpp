// Lookups the frame and the loaders make often: a member of a .viv archive by
// name (found near the start, near the end, and missing), a command kind in
// an input frame's command chain, and the commands of a frame applied. Each
// result is checked. The chain walks have no library peer: the chain is the
// game's own format.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/ai/game_setup.h"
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

// A step's frame applied: one chunk without a command (most steps), or a
// chain of rule-word commands, the last one's word kept.
void BM_CTRL_processframe(benchmark::State& state) {
  const int commands = static_cast<int>(state.range(0));
  constexpr uint8_t kRuleChunk = CHUNK_HEADER_BYTES + 4;
  uint8_t frame[INPUT_FRAME_BYTES] = {CHUNK_HEADER_BYTES, 0, 0, 0};
  for (int i = 0; i < commands; ++i) {
    uint8_t* chunk = frame + i * kRuleChunk;
    chunk[0] = kRuleChunk;
    chunk[1] = static_cast<uint8_t>(CHUNK_TEAM0 | (i + 1 < commands ? CHUNK_MORE : 0));
    chunk[2] = CTRL_CMD_RULES;
    chunk[3] = 0;
    const uint32_t word = 0x01000000u + static_cast<uint32_t>(i);
    std::memcpy(chunk + CHUNK_HEADER_BYTES, &word, sizeof(word));
  }
  g_GameSetup.data.rulesWord = 0;
  CTRL_setframe(frame);
  for (auto _ : state) {
    CTRL_processframe();
    benchmark::ClobberMemory();
  }
  const uint32_t expected = commands ? 0x01000000u + static_cast<uint32_t>(commands - 1) : 0;
  if (g_GameSetup.data.rulesWord != expected) state.SkipWithError("the frame's commands were not applied");
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::to_string(commands) + " commands");
}
BENCHMARK(BM_CTRL_processframe)->Arg(0)->Arg(16);

}  // namespace
