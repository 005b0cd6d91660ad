// Templates, instances, the runner and the bytecode check, on banks written
// by sndgen's writer.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "bank_fixture.h"
#include "fuzz_seed.h"
#include "sndgen/bank_writer.h"
#include "sound/core/state.h"
#include "sound/programs/bytecode.h"
#include "sound/programs/layouts.h"
#include "sound/programs/programs.h"

namespace {

// Writes small programs in assembly, puts them in banks, registers the banks and drives the
// resulting instances through the library's public calls. The fixture binds four handles in module
// 9, and the templates name the same function, so a call on the function's handle creates an
// instance. A test then sets a variable, posts values or releases the call, runs a pass with
// SND_runprograms, and reads the result from Out or from the count of live instances. Other tests
// register malformed banks and expect a refusal. A test must release the calls it makes, because
// teardown expects the test allocator to hold nothing.
constexpr uint16_t kModule = 9;

class SoundProgramTest : public BankLibrary {
 protected:
  // The module text has to be registered before the four binds, since each bind looks up a name of
  // module 9 by its default key and is expected to return 0. Pitch starts at 5 and Out has no
  // starting value given here, which the observer test relies on.
  void SetUp() override {
    BankLibrary::SetUp();
    SND_setlockfunctions(Tovi::Lock, Tovi::Unlock);
    registerModule("module 9 function Go function Other variable Pitch value 5 variable Out event Hit");
    bind(&go, "Go", 1);
    bind(&pitch, "Pitch", 0);
    bind(&out, "Out", 0);
    bind(&hit, "Hit", 2);
  }
  // The base teardown runs first so that what it frees is gone before the count is taken. A call
  // that a test forgot to release then shows up as a nonzero live count.
  void TearDown() override {
    BankLibrary::TearDown();
    EXPECT_EQ(TestAllocator::live, 0) << "a call was not freed";
  }
  // The kind picks the table to bind in: 0 is a variable, 1 a function and any other value an
  // event.
  static void bind(ToviHandle* handle, const char* name, int kind) {
    const ToviNameRequest request{name, kModule, sndgen::DefaultKey(name)};
    ASSERT_EQ(kind == 0 ? Tovi::BindVariable(handle, request)
                        : kind == 1 ? Tovi::BindFunction(handle, request) : Tovi::BindEvent(handle, request),
              0);
  }
  // Gives a template for Go that has a program and otherwise default settings, so each test adds
  // just the bindings, handles and words it needs. An assembly error is reported as a test
  // failure, but the source is still returned.
  static sndgen::TemplateSource templateOf(const std::string& assembly) {
    sndgen::TemplateSource source;
    source.function = {"Go", kModule};
    std::string error;
    EXPECT_TRUE(sndgen::AssembleProgram(assembly, &source.program, &error)) << error;
    return source;
  }
  // Templates need a bank around them, so they are put into one with a single default region. The
  // tests treat a result above 0 as the key for unregistering the bank later.
  int registerTemplates(std::vector<sndgen::TemplateSource> templates) {
    sndgen::BankSource bank = bankOf({sndgen::RegionSource{}});
    bank.templates = std::move(templates);
    return registerBank(sndgen::WriteBank(bank));
  }
  // The caller owns the call that comes back and has to release it, even when its instance is
  // already gone.
  ToviCall* call(const int32_t* values = nullptr) {
    ToviCall* made = nullptr;
    EXPECT_EQ(Tovi::CallFunction(&go, values, &made), 0);
    return made;
  }

  ToviHandle go, pitch, out, hit;
};

TEST_F(SoundProgramTest, ATemplateWithLimitOneIgnoresASecondCallWhileItsInstanceLives) {
  ASSERT_GT(registerTemplates({templateOf("END")}), 0);
  ToviCall* first = call();
  ToviCall* second = call();
  // Both calls were accepted, yet one instance lives. The template keeps its default limit here,
  // where follower() below raises it to 4.
  EXPECT_EQ(SND_liveinstances(), 1);
  Tovi::ReleaseInstance(first);
  Tovi::ReleaseInstance(second);
}

TEST_F(SoundProgramTest, BindingsAreInstalledInOrderAndTheObserverRunsAtOnce) {
  // Variable block at 24, event block (2 values) at 52, routine 39's block at 108.
  sndgen::TemplateSource source = templateOf(
      "CALL 2 24\n"
      "STORE 116\n"
      "CALL 37 52\n"
      "JZ out\n"
      "COPY 80 116\n"
      "out:\n"
      "CALL 39 108\n"
      "END");
  // With a post and a closing listener switched on, the blocks follow one another from 24: post
  // takes 20 bytes (to 44), the variable 28 (to 72) and closing with one value 24 (to 96), where
  // the event block starts. The offsets written into a program depend on this order.
  source.listensForPosts = true;
  source.closingValues = 1;
  source.variables = {{"Pitch", kModule}};
  source.events = {{{"Hit", kModule}, 2}};
  const sndgen::BindingOffsets blocks = sndgen::BindingBlocks(source);
  ASSERT_EQ(blocks.post, 24u);
  ASSERT_EQ(blocks.variables[0], 44u);
  ASSERT_EQ(blocks.closing, 72u);
  ASSERT_EQ(blocks.events[0], 96u);
  source.listensForPosts = false;
  // A closing count of -1 means no closing block, while 0 or more would reserve one. Without the
  // post and closing blocks the variable block moves to 24 and the event block to 24 + 28 = 52,
  // which are the offsets the program uses.
  source.closingValues = -1;
  ASSERT_EQ(sndgen::BindingBlocks(source).events[0], 52u);
  // Routine 39's block at 108 begins with an eight-byte handle, so its input is at 116, where the
  // program stores. The words after it are the last value (-1), the low bound 0 and the high bound
  // 1000000, wide enough that 5, 11 and 77 pass unchanged.
  source.handles = {{108, {"Out", kModule}, 0}};
  source.words = {{120, -1}, {124, 0}, {128, 1000000}};
  const int key = registerTemplates({source});
  ASSERT_GT(key, 0);
  ToviCall* made = call();
  SND_runprograms();
  int32_t value = 0;
  Tovi::GetVariable(&out, &value);
  EXPECT_EQ(value, 5) << "the observer gave the variable's value at once";
  const int32_t posted[] = {11, 12};
  // The posted values begin 28 bytes into the event block, at 80. Routine 37 now gives a nonzero
  // result, so JZ falls through and COPY puts 11 over the variable's 5 at 116 before routine 39
  // sends it to Out.
  EXPECT_EQ(Tovi::PostEvent(&hit, posted), 0);
  SND_runprograms();
  Tovi::GetVariable(&out, &value);
  EXPECT_EQ(value, 11) << "the event block took the posted values and its flag";
  // No event is pending in this pass, so the jump skips the copy and Out follows the variable
  // again. An event flag that stayed set would leave 11 here.
  Tovi::SetVariable(&pitch, 77);
  SND_runprograms();
  Tovi::GetVariable(&out, &value);
  EXPECT_EQ(value, 77);
  Tovi::ReleaseInstance(made);
  EXPECT_EQ(SND_bankunregister(key), 0);
  EXPECT_EQ(SND_liveinstances(), 0);
  EXPECT_EQ(Tovi::PostEvent(&hit, posted), TOVI_NO_LISTENER) << "destruction removes every listener";
}

TEST_F(SoundProgramTest, PostAndClosingBlocksFollowTheirCall) {
  // Post block at 24, closing block (1 value) at 44; routine 39's block at 100.
  sndgen::TemplateSource source = templateOf(
      "CALL 0 24\n"
      "JZ closing\n"
      "CONST 500\n"
      "STORE 108\n"
      "CALL 39 100\n"
      "closing:\n"
      "CALL 1 44\n"
      "JZ end\n"
      "STORE 108\n"
      "CALL 39 100\n"
      "CALL 4 240\n"
      "end:\n"
      "END");
  // The post block takes 24 to 44 and the closing block starts at 44. Routine 39's block at 100
  // has its input at 108, and both branches of the program store there.
  source.listensForPosts = true;
  source.closingValues = 1;
  source.handles = {{100, {"Out", kModule}, 0}};
  source.words = {{112, -1}, {116, 0}, {120, 1000000}};
  const int key = registerTemplates({source});
  ASSERT_GT(key, 0);
  ToviCall* made = call();
  int32_t references = 0;
  Tovi::CallRefCount(made, &references);
  EXPECT_EQ(references, 3) << "the creator, the post block and the closing block";
  const int32_t values[] = {42};
  // The post makes routine 0 give a nonzero result, so the program sends the constant 500. Routine
  // 1 still gives 0 because the call has not been released, and the jump to the end keeps the
  // instance alive.
  Tovi::PostToInstance(made, values);
  SND_runprograms();
  int32_t value = 0;
  Tovi::GetVariable(&out, &value);
  EXPECT_EQ(value, 500);
  Tovi::ReleaseInstance(made);  // the closing block copies 42; the program sets it and ends itself
  SND_runprograms();
  Tovi::GetVariable(&out, &value);
  EXPECT_EQ(value, 42);
  // The instance is gone before the bank is unregistered, so it was the program's own CALL 4 on
  // the link record at 240 that ended it.
  EXPECT_EQ(SND_liveinstances(), 0);
  EXPECT_EQ(SND_bankunregister(key), 0);
}

// A program that reads the variable, writes it to Out through routine 39
// and destroys itself when the variable reaches 0.
const char* kFollower =
    "CALL 2 24\n"
    "STORE 60\n"      // routine 39's input (block at 52: handle, input, last, low, high)
    "CALL 39 52\n"
    "LOAD 60\n"
    "JNZ done\n"
    "CALL 4 240\n"
    "done:\n"
    "END";

// The limit of 4 lets several calls have an instance at once. The handle fills 52 to 60, the
// program writes the input at 60, and the words at 64, 68 and 72 are the last value, the low bound
// 0 and the high bound 1000. The program reloads 60 after routine 39 to test the variable's value.
sndgen::TemplateSource follower() {
  sndgen::TemplateSource source;
  source.function = {"Go", kModule};
  std::string error;
  sndgen::AssembleProgram(kFollower, &source.program, &error);
  source.limit = 4;
  source.variables = {{"Pitch", kModule}};
  source.handles = {{52, {"Out", kModule}, 0}};
  source.words = {{64, -12345}, {68, 0}, {72, 1000}};
  return source;
}

TEST_F(SoundProgramTest, AProgramFollowsAVariableAndDestroysItselfMidPass) {
  const int key = registerTemplates({follower()});
  ASSERT_GT(key, 0);
  ToviCall* a = call();
  ToviCall* b = call();
  EXPECT_EQ(SND_liveinstances(), 2);
  // 2000 reaches Out as 1000, and as the input is not 0 the program jumps past CALL 4, so both
  // instances survive this pass.
  Tovi::SetVariable(&pitch, 2000);
  SND_runprograms();
  int32_t value = 0;
  Tovi::GetVariable(&out, &value);
  EXPECT_EQ(value, 1000) << "clamped into [0, 1000]";
  Tovi::SetVariable(&pitch, 0);
  SND_runprograms();
  // The first instance leaves the runner's set while the pass is still going on. If the runner
  // lost its place at that point, the second would be skipped and the count would be 1.
  EXPECT_EQ(SND_liveinstances(), 0) << "both destroyed themselves in one pass";
  // A call outlives its instance, so both still have to be released for the teardown count to
  // reach 0.
  Tovi::ReleaseInstance(a);
  Tovi::ReleaseInstance(b);
  EXPECT_EQ(SND_bankunregister(key), 0);
}

TEST_F(SoundProgramTest, DeferredFramesAreCountedAndRunOnResuming) {
  sndgen::TemplateSource source = follower();
  const int key = registerTemplates({source});
  ASSERT_GT(key, 0);
  ToviCall* made = call();
  // With the variable at 0, the first pass that really runs destroys the instance, which makes the
  // live count show whether a pass ran.
  Tovi::SetVariable(&pitch, 0);
  SND_deferprograms();
  SND_runprograms();
  SND_runprograms();
  EXPECT_EQ(SND_liveinstances(), 1) << "deferred: nothing ran";
  // Each SND_runprograms call made while deferred adds one frame, so two calls give 2. Resuming
  // also clears the count, as the 0 from the second resume shows.
  EXPECT_EQ(SND_resumeprograms(), 2);
  EXPECT_EQ(SND_liveinstances(), 0) << "the deferred frames ran";
  EXPECT_EQ(SND_resumeprograms(), 0);
  Tovi::ReleaseInstance(made);
}

TEST_F(SoundProgramTest, AProgramLoopingForeverStopsAtItsBudgetEveryFrame) {
  // The program has no way out of its loop, so each pass returns only because the runner cuts it
  // off. Being cut off does not destroy the instance.
  const int key = registerTemplates({templateOf("loop:\nCALL 22 100\nJUMP loop")});
  ASSERT_GT(key, 0);
  ToviCall* made = call();
  for (int frame = 0; frame < 3; ++frame) SND_runprograms();
  EXPECT_EQ(SND_liveinstances(), 1);
  Tovi::ReleaseInstance(made);
}

TEST_F(SoundProgramTest, HostileProgramsRefuseTheirBankWhole) {
  struct Case {
    const char* what;
    std::vector<sndgen::Instruction> program;
  };
  // Instructions are given directly as an opcode and its operands, so a row can hold what a check
  // must reject. The {0} record ends a program, and the last row leaves it out.
  const Case cases[] = {
      {"an unknown opcode", {{13, 0, 0}, {0}}},
      {"routine 40", {{1, 40, 100}, {0}}},
      {"a block past the instance", {{1, 22, 250}, {0}}},
      {"a store into the instance header", {{4, 8, 0}, {0}}},
      {"a copy into the instance header", {{11, 100, 20}, {0}}},
      {"a store into the link record", {{4, 244, 0}, {0}}},
      {"routine 4 off the link record", {{1, 4, 100}, {0}}},
      {"routine 2 off a variable block", {{1, 2, 100}, {0}}},
      {"a branch outside the program", {{6, 24, 0}, {0}}},
      {"a branch into an operand", {{6, 4, 0}, {0}}},
      {"a negative branch", {{7, -12, 0}, {0}}},
      {"no end", {{2, 1, 0}}},
  };
  for (const Case& test : cases) {
    // The template is otherwise the plain one that registers in the first test, so the refusal
    // comes from the row's program.
    sndgen::TemplateSource source = templateOf("END");
    source.program = test.program;
    sndgen::BankSource bank = bankOf({sndgen::RegionSource{}});
    bank.templates = {source};
    const std::vector<uint8_t> bytes = sndgen::WriteBank(bank);
    HeapImage image(bytes);
    EXPECT_EQ(SND_bankregister(image.data(), image.size(), "X", 0, inPlace), SNDERR_BADHANDLE) << test.what;
    // The bank is registered in place, so a refusal has to leave the caller's bytes exactly as
    // they were written, with no half-finished changes.
    EXPECT_EQ(std::memcmp(image.data(), bytes.data(), bytes.size()), 0) << test.what;
  }
  // A routine reference that is no call's routine number.
  sndgen::BankSource bank = bankOf({sndgen::RegionSource{}});
  // The program itself is valid. The entry added to routineRefs points inside it, but it contains
  // no CALL and so has no routine number to refer to.
  bank.templates = {templateOf("CONST 3\nEND")};
  const auto places = sndgen::TemplatePlaces(bank);
  bank.routineRefs = {places[0].program + 8};
  HeapImage image(sndgen::WriteBank(bank));
  EXPECT_EQ(SND_bankregister(image.data(), image.size(), "X", 0, inPlace), SNDERR_BADHANDLE);
  // A pointer into a program.
  bank.routineRefs.clear();
  // The routine references are cleared first, so that the pointer is the one thing left to refuse.
  bank.pointers = {places[0].program + 8};
  HeapImage pointed(sndgen::WriteBank(bank));
  EXPECT_EQ(SND_bankregister(pointed.data(), pointed.size(), "X", 0, inPlace), SNDERR_BADHANDLE);
  EXPECT_EQ(SND_liveinstances(), 0);
}

TEST_F(SoundProgramTest, InstanceDataOverATemplateOrAProgramRefusesTheBank) {
  sndgen::BankSource bank = bankOf({sndgen::RegionSource{}});
  bank.templates = {templateOf("END")};
  const sndgen::TemplatePlace place = sndgen::TemplatePlaces(bank)[0];
  for (const uint32_t data : {place.header, place.program}) {
    std::vector<uint8_t> bytes = sndgen::WriteBank(bank);
    // The field is patched in the finished bytes, once with the offset of the template header and
    // once with that of the program. Instance data may overlap neither.
    std::memcpy(bytes.data() + place.header + offsetof(SndTemplate, instanceData), &data, 4);
    HeapImage image(bytes);
    EXPECT_EQ(SND_bankregister(image.data(), image.size(), "X", 0, inPlace), SNDERR_BADHANDLE) << data;
    EXPECT_EQ(std::memcmp(image.data(), bytes.data(), bytes.size()), 0) << data;
  }
}

TEST_F(SoundProgramTest, ANotePlayerPlaysReleasesAndStopsAsItsStateInputSays) {
  // The player's state input (at 100 + 24) follows the variable Pitch.
  sndgen::TemplateSource source = templateOf("CALL 2 24\nSTORE 124\nCALL 27 100\nSTORE 96\nEND");
  source.variables = {{"Pitch", kModule}};
  sndgen::PlayerSource player;
  // The player's block starts at 100 and its state input is 24 bytes in, at 124, where the program
  // stores Pitch. States are 0 stop, 1 play and 2 release. Four of the five parameter values lie
  // at or beyond what a voice accepts, so the checks below show the scaling and the clamps.
  player.offset = 100;
  player.candidates = {{0, 1, 0, 0}};
  player.parameters = {{0, 0x12345}, {2, 0x7FFF}, {5, 0x10000}, {8, 64 * 256}, {4, -0x8000}};
  player.report = true;
  source.players = {player};
  const int key = registerTemplates({source});
  ASSERT_GT(key, 0);
  // The module starts Pitch at 5, which would clamp to state 2, so it is set to 0 before the call
  // to begin from the stopped state.
  Tovi::SetVariable(&pitch, 0);
  ToviCall* made = call();
  ASSERT_EQ(SND_liveinstances(), 1);
  // Scans the voice table anew on each use, because a list taken earlier would not show voices
  // started or freed by a later pass.
  auto playing = [] {
    std::vector<const SndVoice*> voices;
    for (int v = 0; v < snd.voiceCount; ++v)
      if (snd.voices[v].state != SNDVOICE_FREE) voices.push_back(&snd.voices[v]);
    return voices;
  };
  SND_runprograms();
  EXPECT_TRUE(playing().empty()) << "state 0: nothing plays";
  Tovi::SetVariable(&pitch, 1);
  SND_runprograms();
  ASSERT_EQ(playing().size(), 1u);
  // The reference points into the library's voice table, so it stays valid after the temporary
  // list is gone.
  const SndVoice& voice = *playing()[0];
  EXPECT_EQ(voice.requestedPitch, 0xFFFF) << "pitch ratio clamped to 0..0xFFFF";
  EXPECT_EQ(voice.fadeLevel, 127 << 16) << "volume 0x7FFF / 256";
  EXPECT_EQ(voice.sendLevel, 127) << "send 0x10000 / 256 clamped to 127";
  EXPECT_EQ(voice.dryLevel, 64);
  EXPECT_EQ(voice.elevation, -0x4000) << "elevation clamped to -0x4000..0x3FFF";
  Tovi::SetVariable(&pitch, 2);
  SND_runprograms();
  ASSERT_EQ(playing().size(), 1u) << "released: muted and frozen, still held";
  EXPECT_EQ(playing()[0]->requestedPitch, 0);
  EXPECT_EQ(playing()[0]->fadeLevel, 0);
  Tovi::SetVariable(&pitch, 7);  // clamped to 2: no change
  SND_runprograms();
  EXPECT_EQ(playing().size(), 1u);
  // Releasing only muted the voice and kept it held. State 0 is what gives it back to the table.
  Tovi::SetVariable(&pitch, 0);
  SND_runprograms();
  EXPECT_TRUE(playing().empty()) << "stop frees the voices";
  Tovi::ReleaseInstance(made);
  EXPECT_EQ(SND_bankunregister(key), 0);
}

TEST_F(SoundProgramTest, ProgramsMayNotWriteTheirBindingBlocks) {
  // The variable block covers 24 to 52, so a store at 32 lands inside it. The follower's store at
  // 60 is past its block and is accepted.
  sndgen::TemplateSource source = templateOf("CONST 1\nSTORE 32\nEND");
  source.variables = {{"Pitch", kModule}};
  sndgen::BankSource bank = bankOf({sndgen::RegionSource{}});
  bank.templates = {source};
  HeapImage image(sndgen::WriteBank(bank));
  EXPECT_EQ(SND_bankregister(image.data(), image.size(), "X", 0, inPlace), SNDERR_BADHANDLE);
}

TEST_F(SoundProgramTest, TheBankFuzzSeedsAreWhatSndgenWritesAndRegister) {
  sndgen::BankSource bank = bankOf({sndgen::RegionSource{}});
  // Each seed is compared with what the writer gives now, and the same bank is then registered, so
  // a seed also has to be a bank the library accepts.
  bank.templates = {follower()};
  ExpectFuzzSeed("bank", "sndgen-follower.abk", sndgen::WriteBank(bank));
  EXPECT_GT(registerBank(sndgen::WriteBank(bank)), 0);
  sndgen::TemplateSource player;
  player.function = {"Go", kModule};
  std::string error;
  ASSERT_TRUE(sndgen::AssembleProgram("CALL 2 24\nSTORE 124\nCALL 27 100\nEND", &player.program, &error));
  player.variables = {{"Pitch", kModule}};
  player.players = {{100, {{0, 1, 0, 0}}, {{0, 4096}, {2, 0x7FFF}}, true}};
  // Replacing the templates reuses the same region for the second seed, whose program feeds Pitch
  // to a note player at 100.
  bank.templates = {player};
  ExpectFuzzSeed("bank", "sndgen-note-player.abk", sndgen::WriteBank(bank));
  EXPECT_GT(registerBank(sndgen::WriteBank(bank)), 0);
}

}  // namespace
