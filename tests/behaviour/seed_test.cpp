/*
 * Assembles five behaviour sources and compares the bytes with the stored seeds of the fuzz
 * target, so a change in the sources or the assembler that alters the output shows up here.
 */
#include "behaviour_fixture.h"
#include "fuzz_seed.h"

namespace {

// The behaviour library fuzz target starts from the default data's sources.
TEST(BehaviourFuzzSeeds, AreTheAssembledDefaultSources) {
  struct Seed {
    const char* source;
    const char* name;
    bhvasm::Output output;
  };
  // The output kind must agree with the seed's extension: graph files for .mgd and bare libraries
  // for .blb.
  for (const Seed& seed : {Seed{"demo.bhv", "demo.mgd", bhvasm::Output::kGraphFile},
                           Seed{"signals.bhv", "signals.mgd", bhvasm::Output::kGraphFile},
                           Seed{"Korlib.bhv", "Korlib.mgd", bhvasm::Output::kGraphFile},
                           Seed{"entities.bhv", "entities.blb", bhvasm::Output::kLibrary},
                           Seed{"events.bhv", "events.blb", bhvasm::Output::kLibrary}}) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(bhvasm::Assemble(DataSource(seed.source), seed.output, &bytes, &error)) << error;
    ExpectFuzzSeed("behaviour_library", seed.name, bytes);
  }
}

}  // namespace
