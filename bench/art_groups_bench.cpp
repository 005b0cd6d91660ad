// Art-group texture lookups by name hash, as the overlays' resolver makes
// them: a per-member group of 400 textures (a scratch game folder, the
// archive written here, the headless device) asked for 1,000 names, 1 in 5
// of them absent.
// - ArtGroups/GelvaroFindTexture: ArtGroups_FindTexture for each name.
// - ArtGroups/UnorderedMap: std::unordered_map<uint32_t, CTexture*> built from
//   the same group, asked for the same hashes: the container a user would
//   pick for this job. Goal: within 2x of the map a lookup.
// Both runs check their answers against each other (every name, once, before timing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "cmn/feng_support/art_groups.h"
#include "cmn/fesystem/fe_player_view.h"
#include "platform/files/bigfile.h"
#include "platform/image/shape.h"
#include "platform/memory/memory.h"
#include "platform/text/name_hash.h"
#include "sheet_fixture.h"

namespace {

constexpr int kArtMembers = 400;
constexpr int kArtLookups = 1000;

// A shape file of one 4 x 4 entry.
std::vector<uint8_t> BenchShape(const std::string& name) {
  const std::vector<uint32_t> words =
      sheet_fixture::Build({{name.substr(0, 4), sheet_fixture::RawImage(SHAPE_565, 4, 4, {0x1F, 0x00}), true, "", false, {}}});
  const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
  return std::vector<uint8_t>(bytes, bytes + words.size() * 4);
}

struct ArtBenchWorld {
  std::filesystem::path folder;
  std::vector<uint32_t> hashes;
  std::unordered_map<uint32_t, CTexture*> map;
  bool ready = false;

  ArtBenchWorld() {
    char pattern[] = "/tmp/gelvaro-art-bench-XXXXXX";
    folder = mkdtemp(pattern);
    std::filesystem::create_directories(folder / "fe");
    std::vector<BigfMember> members;
    for (int i = 0; i < kArtMembers; ++i) {
      const std::string name = "art" + std::to_string(i);
      members.push_back({name, BenchShape(name)});
    }
    std::vector<uint8_t> archive;
    if (!BIGF_build({}, members, &archive)) return;
    std::ofstream(folder / "fe" / "OV_Art.viv", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    if (!FEPLAYER_StartHeadless(folder.c_str(), 64, 48)) return;
    CNSMem::CreateCategory(MEMCAT_MENUS, 0, "MP_MENUS", 0, 0);
    ArtGroups_Create();
    if (!ArtGroups_Load(4) || ArtGroups_Group(4)->Count() != kArtMembers) return;
    for (int i = 0; i < kArtMembers; ++i)
      map.emplace(NameHash(("art" + std::to_string(i)).c_str()), ArtGroups_Group(4)->GetTexture(i));
    for (int i = 0; i < kArtLookups; ++i) {
      const int n = (i * 7919) % (kArtMembers + kArtMembers / 4);  // a fifth past the members: absent
      hashes.push_back(NameHash(("art" + std::to_string(n)).c_str()));
    }
    for (uint32_t hash : hashes) {
      auto found = map.find(hash);
      if (ArtGroups_FindTexture(4, hash) != (found == map.end() ? nullptr : found->second)) return;
    }
    ready = true;
  }
  ~ArtBenchWorld() {
    ArtGroups_Destroy();
    FEPLAYER_StopHeadless();
    std::filesystem::remove_all(folder);
  }
};

ArtBenchWorld& World() {
  static ArtBenchWorld world;
  return world;
}

void GelvaroFindTexture(benchmark::State& state) {
  ArtBenchWorld& world = World();
  if (!world.ready) {
    state.SkipWithError("no art group or answers differ from the map");
    return;
  }
  for (auto _ : state)
    for (uint32_t hash : world.hashes) benchmark::DoNotOptimize(ArtGroups_FindTexture(4, hash));
  state.SetItemsProcessed(state.iterations() * kArtLookups);
}

void UnorderedMap(benchmark::State& state) {
  ArtBenchWorld& world = World();
  if (!world.ready) {
    state.SkipWithError("no art group or answers differ from the map");
    return;
  }
  for (auto _ : state)
    for (uint32_t hash : world.hashes) {
      auto found = world.map.find(hash);
      benchmark::DoNotOptimize(found == world.map.end() ? nullptr : found->second);
    }
  state.SetItemsProcessed(state.iterations() * kArtLookups);
}

}  // namespace

BENCHMARK(GelvaroFindTexture)->Name("ArtGroups/GelvaroFindTexture");
BENCHMARK(UnorderedMap)->Name("ArtGroups/UnorderedMap");
