#pragma once
// The game's sound-interface module in the store, written from the game's
// own name table (less any names a test leaves out), with a listener on every
// function that records the calls it receives, and the audio marked ready on
// the test's tick clock (at 1000). Every held sound is released at the end.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio/audio_event.h"
#include "audio/audio_params.h"
#include "audio/audio_ticks.h"
#include "audio/crowd.h"
#include "audio/sound_objects.h"
#include "tovi_fixture.h"

// The audio's tick clock, moved by the test.
inline uint32_t& audioTestTicks() {
  static uint32_t ticks = 1000;
  return ticks;
}
inline uint32_t audioTestClock() { return audioTestTicks(); }

struct HeardCall {
  std::string name;
  std::vector<int32_t> values;
};

class AudioModuleTest : public ToviStore {
 protected:
  void SetUp() override {
    ToviStore::SetUp();
    audioTestTicks() = 1000;
    AUDIO_SetTickSource(audioTestClock);
    AUDIO_ResetEventState();
    loadModule({});
  }
  void TearDown() override {
    stopWatching();
    AUDIO_StopCueStream();
    AUDIO_ShutdownCrowd();
    AUDIO_ReleaseCrowdReactions();
    AUDIO_StopGrunts();
    AUDIO_ReleaseEventSlots();
    AUDIO_SetTickSource(nullptr);
    AUDIO_ClearModuleReady();
    ToviStore::TearDown();
  }

  // Registers the module without the names left out, listens to its
  // functions and marks the audio ready in mode.
  void loadModule(const std::set<std::string>& leftOut, int mode = 0) {
    std::string text = "module 9757\n";
    for (int i = 0; i < AUDIO_PARAMETER_COUNT; ++i) {
      const AudioDescriptor& d = AUDIO_Descriptor(i);
      if (leftOut.count(d.name)) continue;
      text += std::string(i < AUDIO_FUNCTION_COUNT ? "function " : "variable ") + d.name + " key " +
              std::to_string(d.key) + "\n";
    }
    load(text);
    listeners.assign(AUDIO_FUNCTION_COUNT, ToviHandle{});
    for (int i = 0; i < AUDIO_FUNCTION_COUNT; ++i) {
      const AudioDescriptor& d = AUDIO_Descriptor(i);
      if (leftOut.count(d.name)) continue;
      ASSERT_EQ(Tovi::BindFunction(&listeners[i], ToviNameRequest{d.name, d.moduleId, d.key}), 0) << d.name;
      ToviNode* n = node();
      Tovi::SetNode(n, &AudioModuleTest::heard, this);
      ASSERT_EQ(Tovi::AddCallListener(&listeners[i], n), 0);
    }
    AUDIO_SetModuleReady(mode);
  }

  int32_t variable(AudioVar v) {
    const AudioDescriptor& d = AUDIO_Descriptor(AUDIO_FUNCTION_COUNT + static_cast<int>(v));
    ToviHandle handle;
    int32_t value = -1;
    EXPECT_EQ(Tovi::BindVariable(&handle, ToviNameRequest{d.name, d.moduleId, d.key}), 0);
    EXPECT_EQ(Tovi::GetVariable(&handle, &value), 0);
    return value;
  }

  // The calls heard of one function.
  std::vector<std::vector<int32_t>> callsOf(const std::string& name) const {
    std::vector<std::vector<int32_t>> out;
    for (const HeardCall& call : calls)
      if (call.name == name) out.push_back(call.values);
    return out;
  }

  // Records the values posted to a running call until the test ends.
  void watchPosts(ToviCall* call) {
    ToviNode* n = node();
    Tovi::SetNode(n, static_cast<ToviPostListener>([](const int32_t* values, void* self) {
                    static_cast<AudioModuleTest*>(self)->posts.push_back(std::vector<int32_t>(values, values + 3));
                  }),
                  this);
    ASSERT_EQ(Tovi::AddPostListener(call, n), 0);
    watched.push_back({call, n});
  }
  void stopWatching() {
    for (auto& [call, n] : watched) Tovi::RemovePostListener(call, n);
    watched.clear();
  }

  std::vector<ToviHandle> listeners;
  std::vector<HeardCall> calls;
  std::map<std::string, ToviCall*> lastCall;      // the last call of each function heard
  std::vector<std::vector<int32_t>> posts;        // the first three values of each post watched
  std::vector<std::pair<ToviCall*, ToviNode*>> watched;

 private:
  static void heard(ToviCall* call, const int32_t* values, void* argument) {
    auto* self = static_cast<AudioModuleTest*>(argument);
    const char* name = call->function->name.get();
    int index = 0;
    while (index < AUDIO_FUNCTION_COUNT && std::string(AUDIO_Descriptor(index).name) != name) ++index;
    const int count = index < AUDIO_FUNCTION_COUNT ? AUDIO_FunctionShape(static_cast<AudioFn>(index)).parameters : 0;
    self->calls.push_back(HeardCall{name, std::vector<int32_t>(values, values + count)});
    self->lastCall[name] = call;
  }
};
