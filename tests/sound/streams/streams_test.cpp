// Stream channels on the fake audio device: requests from memory images
// written as sndgen writes them, the service step, the voice fed from the
// packet queue, consumption, status and position, and the errors.
#include "sound/streams/streams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "captured_prints.h"
#include "fake_audio.h"
#include "file_fixture.h"
#include "sound/encoders/asf_writer.h"
#include "sound/encoders/speech_encoder.h"
#include "sound/core/sound.h"
#include "sound/core/state.h"
#include "sound/output/output.h"
#include "sound/units/units.h"
#include "sound_reload.h"

namespace {


sndgen::StreamSource toneStream(int channels, int rate, int frames, int format = 10) {
  sndgen::StreamSource s;
  s.format = format;
  s.rate = rate;
  s.framesPerChunk = 1008;
  for (int c = 0; c < channels; ++c) {
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = static_cast<int16_t>(8000 * std::sin(i * 0.05 * (c + 1)));
    s.channels.push_back(samples);
  }
  return s;
}

// The library on the fake device; the test holds the lock and runs each
// refill itself, 10 ms apart.
class StreamChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    reloadSoundLibrary();
    SND_setoutputclock(fakeClock);
    ASSERT_EQ(SND_setheap(0, heap.data(), static_cast<uint32_t>(heap.size())), 0);
    ASSERT_EQ(SND_init(0), 0);
    SND_lock();
    audio.buffer->holdStill = false;
    audio.buffer->isPlaying = true;
    SND_streamdefaults(&parameters);
  }
  void TearDown() override {
    if (running) {
      SND_unlock();
      SND_shutdown();
    }
    SND_setoutputclock(nullptr);
  }
  int open(int requests = 4, int slots = 16) {
    memory.assign(SND_streambuffersize(requests, slots) + 65536, 0);
    return SND_streamopen(parameters, requests, slots, memory.data(), static_cast<uint32_t>(memory.size()));
  }
  // Service hooks and a refill, 10 ms on.
  void step(int times = 1) {
    for (int i = 0; i < times; ++i) {
      SND_runhooks();
      cursor += 441;
      audio.buffer->cursor = (cursor % 22048) * 4;
      clockMs += 10;
      SND_refill(clockMs - 10);
    }
  }

  std::vector<uint8_t> heap = std::vector<uint8_t>(0x5F000);
  std::vector<uint8_t> memory;
  FakeAudioSystem audio;
  SndPlayParameters parameters;
  uint32_t cursor = 0;
  bool running = true;
};

TEST_F(StreamChannel, ErrorsWhenNotRunningAndForBadChannels) {
  SndStreamStatus status;
  EXPECT_EQ(SND_streamstatus(0, &status), SNDERR_BADHANDLE);
  EXPECT_EQ(SND_streampitch(-1, 4096), SNDERR_BADHANDLE);
  EXPECT_EQ(SND_streamplay(31, 0, "X.ASF", 0), SNDERR_BADHANDLE);
  const int channel = open();
  ASSERT_GE(channel, 0);
  EXPECT_EQ(SND_streamvolume(channel, 100), SNDERR_BADHANDLE);  // no voice yet
  EXPECT_EQ(SND_streamplaymemory(channel, 0, nullptr, 10), SNDERR_DEVICE);
  SND_unlock();
  SND_shutdown();
  running = false;
  EXPECT_EQ(SND_streamstatus(channel, &status), SNDERR_NOTRUNNING);
  EXPECT_EQ(SND_streamopen(parameters, 2, 8, memory.data(), static_cast<uint32_t>(memory.size())), SNDERR_NOTRUNNING);
}

TEST_F(StreamChannel, TooLittleMemoryIsRefused) {
  std::vector<uint8_t> small(SND_streambuffersize(2, 8) + 6000);
  EXPECT_EQ(SND_streamopen(parameters, 2, 8, small.data(), static_cast<uint32_t>(small.size())), SNDERR_NOFREE);
  EXPECT_EQ(SND_streambuffersize(0, 8), 0u);
}

TEST_F(StreamChannel, NoFreeRequestGivesMinus13) {
  const int channel = open(2);
  const std::vector<uint8_t> image = sndgen::WriteAsf({toneStream(1, 22050, 2000)});
  const auto size = static_cast<uint32_t>(image.size());
  EXPECT_GT(SND_streamplaymemory(channel, 0, image.data(), size), 0);
  EXPECT_GT(SND_streamplaymemory(channel, 0, image.data(), size), 0);
  EXPECT_EQ(SND_streamplaymemory(channel, 0, image.data(), size), SNDERR_STREAMFULL);
  SndStreamStatus status;
  ASSERT_EQ(SND_streamstatus(channel, &status), 0);
  EXPECT_EQ(status.activeRequests, 2);
  EXPECT_EQ(SND_streamstop(channel), 0);
  ASSERT_EQ(SND_streamstatus(channel, &status), 0);
  EXPECT_EQ(status.activeRequests, 0);
  EXPECT_EQ(SND_streamclose(channel), 0);
}

TEST_F(StreamChannel, AStreamPlaysOutAndItsRequestFinishes) {
  const int channel = open();
  const std::vector<uint8_t> image = sndgen::WriteAsf({toneStream(1, 22050, 4410)});  // 200 ms
  const int handle = SND_streamplaymemory(channel, 0, image.data(), static_cast<uint32_t>(image.size()));
  ASSERT_GT(handle, 0);
  EXPECT_EQ(handle & 0xFF, channel);
  SndStreamPosition position;
  ASSERT_EQ(SND_streamposition(handle, &position), 0);
  EXPECT_EQ(position.state, 0);
  step();  // the header starts the voice
  EXPECT_GE(SND_streamvoice(channel), 0);
  ASSERT_EQ(SND_streamposition(handle, &position), 0);
  EXPECT_EQ(position.state, 0);
  step();
  ASSERT_EQ(SND_streamposition(handle, &position), 0);
  EXPECT_EQ(position.state, 2);
  EXPECT_EQ(position.remainingMs + position.playedMs, 200);
  SndStreamStatus status;
  ASSERT_EQ(SND_streamstatus(channel, &status), 0);
  EXPECT_EQ(status.firstHandle, handle);
  EXPECT_GT(status.bufferedMs, 0);
  int played = 0;
  for (int i = 0; i < 60; ++i) {
    step();
    if (SND_streamposition(handle, &position) == 0 && position.state == 2) played = position.playedMs;
    if (position.state == 3) break;
  }
  EXPECT_GT(played, 100);
  EXPECT_EQ(position.state, 3);  // finished
  ASSERT_EQ(SND_streamstatus(channel, &status), 0);
  EXPECT_EQ(status.activeRequests, 0);
}

TEST_F(StreamChannel, SameFormatsShareAVoiceAndOthersWaitForTheDrain) {
  const int channel = open();
  // Each request plays one stream, up to its end chunk.
  const std::vector<uint8_t> mono = sndgen::WriteAsf({toneStream(1, 22050, 2205)});
  const std::vector<uint8_t> stereo = sndgen::WriteAsf({toneStream(2, 32000, 3200)});
  ASSERT_GT(SND_streamplaymemory(channel, 0, mono.data(), static_cast<uint32_t>(mono.size())), 0);
  const int again = SND_streamplaymemory(channel, 0, mono.data(), static_cast<uint32_t>(mono.size()));
  ASSERT_GT(again, 0);
  SndStreamPosition position;
  step();
  const int32_t voice = SND_streamvoice(channel);
  ASSERT_GE(voice, 0);
  for (int i = 0; i < 15; ++i) {  // 150 ms: into the second stream
    step();
    EXPECT_EQ(SND_streamvoice(channel), voice);
  }
  ASSERT_EQ(SND_streamposition(again, &position), 0);
  EXPECT_EQ(position.state, 2);  // the second plays on the first's voice
  SND_streamstop(channel);
  const int first = SND_streamplaymemory(channel, 0, mono.data(), static_cast<uint32_t>(mono.size()));
  ASSERT_GT(SND_streamplaymemory(channel, 0, stereo.data(), static_cast<uint32_t>(stereo.size())), 0);
  step();
  const int32_t firstVoice = SND_streamvoice(channel);
  ASSERT_GE(firstVoice, 0);
  int32_t secondVoice = firstVoice;
  for (int i = 0; i < 40 && secondVoice == firstVoice; ++i) {
    step();
    secondVoice = SND_streamvoice(channel);
    if (secondVoice != firstVoice) {
      ASSERT_EQ(SND_streamposition(first, &position), 0);
      EXPECT_EQ(position.state, 3);  // the first had drained
    }
  }
  EXPECT_NE(secondVoice, firstVoice);
  EXPECT_GE(secondVoice, 0);
}

TEST_F(StreamChannel, PrebufferMinusOneHolds) {
  const int channel = open();
  const std::vector<uint8_t> image = sndgen::WriteAsf({toneStream(1, 22050, 4410)});
  const int handle = SND_streamplaymemory(channel, -1, image.data(), static_cast<uint32_t>(image.size()));
  step(5);
  SndStreamPosition position;
  ASSERT_EQ(SND_streamposition(handle, &position), 0);
  EXPECT_EQ(position.playedMs, 0);
  EXPECT_EQ(position.queuedMs, 0);
}

TEST_F(StreamChannel, PitchZeroHaltsAndFullPitchResumes) {
  const int channel = open();
  const std::vector<uint8_t> image = sndgen::WriteAsf({toneStream(1, 22050, 22050)});
  const int handle = SND_streamplaymemory(channel, 0, image.data(), static_cast<uint32_t>(image.size()));
  step(3);
  ASSERT_EQ(SND_streampitch(channel, 0), 0);
  step(2);
  SndStreamPosition before, after;
  SND_streamposition(handle, &before);
  step(5);
  SND_streamposition(handle, &after);
  EXPECT_EQ(after.playedMs, before.playedMs);
  EXPECT_EQ(after.state, 2);
  ASSERT_EQ(SND_streampitch(channel, 4096), 0);
  step(5);
  SND_streamposition(handle, &after);
  EXPECT_GT(after.playedMs, before.playedMs);
}

}  // namespace

namespace {

// A header of seven channels is dropped: its stream plays silent, and the next
// request's header starts a voice again.
TEST_F(StreamChannel, AHeaderOfSevenChannelsLeavesItsStreamSilent) {
  const int channel = open();
  std::vector<uint8_t> bad = sndgen::WriteAsf({toneStream(1, 22050, 2205)});
  bool patched = false;
  for (size_t i = 8; i + 5 < bad.size() && !patched; ++i)
    if (bad[i] == 0x82 && bad[i + 1] == 4 && bad[i + 5] == 1) {  // sndgen writes 4-byte values
      bad[i + 5] = 7;
      patched = true;
    }
  ASSERT_TRUE(patched);
  const std::vector<uint8_t> good = sndgen::WriteAsf({toneStream(1, 22050, 2205)});
  const int first = SND_streamplaymemory(channel, 0, bad.data(), static_cast<uint32_t>(bad.size()));
  const int second = SND_streamplaymemory(channel, 0, good.data(), static_cast<uint32_t>(good.size()));
  step();
  EXPECT_LT(SND_streamvoice(channel), 0);
  SndStreamPosition position;
  ASSERT_EQ(SND_streamposition(first, &position), 0);
  EXPECT_EQ(position.queuedMs, 0);
  // Its data is dropped; the next header finishes it and starts a voice.
  for (int i = 0; i < 5 && SND_streamvoice(channel) < 0; ++i) step();
  EXPECT_GE(SND_streamvoice(channel), 0);
  ASSERT_EQ(SND_streamposition(first, &position), 0);
  EXPECT_EQ(position.state, 3);
  ASSERT_EQ(SND_streamposition(second, &position), 0);
  EXPECT_NE(position.state, 3);
  for (int i = 0; i < 30 && position.state != 3; ++i) {
    step();
    SND_streamposition(second, &position);
  }
  ASSERT_EQ(SND_streamposition(second, &position), 0);
  EXPECT_EQ(position.state, 3);  // the good stream played out
}

}  // namespace

namespace {

std::vector<SndSampleEvent> events;
std::vector<std::vector<uint8_t>> eventBytes;
void onEvent(const SndSampleEvent* event) {
  events.push_back(*event);
  eventBytes.emplace_back(event->data, event->data + event->length);
}

// A prebuffer longer than the stream holds the voice's data back while the
// status reports the stream buffer's bytes in milliseconds; the header's event
// data reach the listeners with the request's handle.
TEST_F(StreamChannel, APrebufferHoldsWhileTheStatusCountsTheBuffer) {
  events.clear();
  eventBytes.clear();
  ASSERT_GE(SND_addeventhook(onEvent), 0);
  const int channel = open();
  sndgen::StreamSource source = toneStream(1, 22050, 22050);
  source.events = {{1, 2, 3}, {4}};
  const std::vector<uint8_t> image = sndgen::WriteAsf({source});
  const int handle = SND_streamplaymemory(channel, 5000, image.data(), static_cast<uint32_t>(image.size()));
  step(3);
  SND_removeeventhook(onEvent);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, SNDEVENT_STREAM);
  EXPECT_EQ(events[0].handle, handle);
  EXPECT_EQ(eventBytes[0], (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(eventBytes[1], (std::vector<uint8_t>{4}));
  SndStreamPosition position;
  ASSERT_EQ(SND_streamposition(handle, &position), 0);
  EXPECT_EQ(position.queuedMs, 0);
  SndStreamStatus status;
  ASSERT_EQ(SND_streamstatus(channel, &status), 0);
  // The ring holds part of a second of ADPCM at 11,714 bytes a second.
  EXPECT_GT(status.bufferedMs, 0);
  EXPECT_LT(status.bufferedMs, 5000);
}

}  // namespace

namespace {

// A request queued after the stream before it played out and its voice ended
// plays: its same-format header starts the voice again.
// The image without its last data chunk: its header still counts those frames.
std::vector<uint8_t> withoutLastDataChunk(std::vector<uint8_t> image) {
  size_t last = image.size(), lastSize = 0;
  for (size_t at = 0; at + 8 <= image.size();) {
    uint32_t size;
    std::memcpy(&size, &image[at + 4], 4);
    size &= 0xFFFFFF;
    if (size < 8) break;
    if (std::memcmp(&image[at], "SCDl", 4) == 0) {
      last = at;
      lastSize = size;
    }
    at += size;
  }
  image.erase(image.begin() + static_cast<long>(last), image.begin() + static_cast<long>(last + lastSize));
  return image;
}

// A stream whose data run out before the frames its header counts plays what
// it has; then its voice ends, for every format's streamed source, and its
// request is finished.
TEST_F(StreamChannel, AStreamThatRunsDryEndsItsVoice) {
  for (const int format : {8, 10, 22}) {
    const int channel = open();
    sndgen::StreamSource source = toneStream(1, 22050, 4 * 1008, format);
    source.framesPerChunk = format == 22 ? 864 : 1008;
    const std::vector<uint8_t> image = withoutLastDataChunk(sndgen::WriteAsf({source}));
    const int handle = SND_streamplaymemory(channel, 0, image.data(), static_cast<uint32_t>(image.size()));
    ASSERT_GT(handle, 0);
    step(2);
    const int32_t voice = SND_streamvoice(channel);
    ASSERT_GE(voice, 0) << format;
    for (int i = 0; i < 60 && SND_voicestale(voice) != 1; ++i) step();
    EXPECT_EQ(SND_voicestale(voice), 1) << format << ": the voice plays nothing for ever";
    step();
    SndStreamPosition position{};
    ASSERT_EQ(SND_streamposition(handle, &position), 0);
    EXPECT_EQ(position.state, 3) << format;
    EXPECT_EQ(SND_streamclose(channel), 0);
  }
}

TEST_F(StreamChannel, ARequestAfterAPlayedOutStreamPlays) {
  const int channel = open();
  const std::vector<uint8_t> image = sndgen::WriteAsf({toneStream(1, 22050, 2205)});
  const int first = SND_streamplaymemory(channel, 0, image.data(), static_cast<uint32_t>(image.size()));
  SndStreamPosition position{};
  for (int i = 0; i < 40 && position.state != 3; ++i) {
    step();
    SND_streamposition(first, &position);
  }
  ASSERT_EQ(position.state, 3);
  step(10);
  // The voice ends (as a decoder's end or a stop by the game would end it).
  const int32_t old = SND_streamvoice(channel);
  ASSERT_GE(old, 0);
  SND_stopvoice(old);
  ASSERT_EQ(SND_voicestale(old), 1) << "the first stream's voice has ended";
  const int second = SND_streamplaymemory(channel, 0, image.data(), static_cast<uint32_t>(image.size()));
  ASSERT_EQ(SND_streamposition(second, &position), 0);
  for (int i = 0; i < 40 && position.state != 3; ++i) {
    step();
    SND_streamposition(second, &position);
  }
  EXPECT_EQ(position.state, 3);
  EXPECT_GE(SND_streamvoice(channel), 0);
}

}  // namespace

namespace {

// File requests: the streams of one file read through the platform's queued
// file operations, the second from its offset.
class StreamChannelFiles : public StreamChannel {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    ASSERT_TRUE(FILESYS_init(0, 0, 0));
    StreamChannel::SetUp();
  }
  void TearDown() override {
    StreamChannel::TearDown();
    FILE_shutdown();
  }
  TempHome home;
  ErrorCapture errors;
};

// A request for a file that is not there delivers nothing and keeps the
// stream buffer reading, and a debug line names the file; stopping the
// channel flushes the buffer, and the channel plays the next request.
TEST_F(StreamChannelFiles, AMissingFileHoldsTheChannelUntilItIsStopped) {
  writeFile(home.root / "game" / "ONE.ASF", sndgen::WriteAsf({toneStream(1, 22050, 2205)}));
  capturePrints(PRINT_SYSTEM);
  const int channel = open();
  const int missing = SND_streamplay(channel, 0, "GONE.ASF", 0);
  ASSERT_GT(missing, 0);
  const int behind = SND_streamplay(channel, 0, "ONE.ASF", 0);
  SndStreamPosition position{};
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    step();
  }
  PRINT_reset();
  EXPECT_TRUE(printedLine("\"GONE.ASF\" did not open")) << capturedPrints();
  ASSERT_EQ(SND_streamposition(missing, &position), 0);
  EXPECT_EQ(position.state, 0) << "nothing of it is queued";
  ASSERT_EQ(SND_streamposition(behind, &position), 0);
  EXPECT_EQ(position.state, 0) << "the request behind it waits";
  EXPECT_LT(SND_streamvoice(channel), 0);
  ASSERT_EQ(SND_streamstop(channel), 0);
  const int next = SND_streamplay(channel, 0, "ONE.ASF", 0);
  ASSERT_GT(next, 0);
  for (int i = 0; i < 400 && position.state != 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    step();
    ASSERT_EQ(SND_streamposition(next, &position), 0);
  }
  EXPECT_EQ(position.state, 3) << "the stopped channel plays again";
}

TEST_F(StreamChannelFiles, TwoStreamsOfAFilePlayOut) {
  const std::vector<uint8_t> first = sndgen::WriteAsf({toneStream(1, 22050, 2205)});
  const std::vector<uint8_t> second = sndgen::WriteAsf({toneStream(2, 22050, 2205)});
  std::vector<uint8_t> both = first;
  both.insert(both.end(), second.begin(), second.end());
  writeFile(home.root / "game" / "TWO.ASF", both);
  const int channel = open();
  const int a = SND_streamplay(channel, 0, "TWO.ASF", 0);
  const int b = SND_streamplay(channel, 0, "TWO.ASF", static_cast<uint32_t>(first.size()));
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  SndStreamPosition position{};
  for (int i = 0; i < 400 && position.state != 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    step();
    ASSERT_EQ(SND_streamposition(b, &position), 0);
  }
  EXPECT_EQ(position.state, 3);
  ASSERT_EQ(SND_streamposition(a, &position), 0);
  EXPECT_EQ(position.state, 3);
  SndStreamStatus status;
  ASSERT_EQ(SND_streamstatus(channel, &status), 0);
  EXPECT_EQ(status.activeRequests, 0);
}

}  // namespace

namespace {

// The largest output sample among the frames [from, to) of the fake device's
// ring of 22048 frames.
int peak(const FakeAudioBuffer& buffer, uint32_t from, uint32_t to) {
  int most = 0;
  for (uint32_t f = from; f < to; ++f)
    for (int side = 0; side < 2; ++side) {
      int16_t v;
      std::memcpy(&v, &buffer.memory[(f % 22048) * 4 + side * 2], 2);
      most = std::max(most, std::abs(int{v}));
    }
  return most;
}

// A tone stream reaches the output; a stream whose header is dropped stays silent.
TEST_F(StreamChannel, TheToneReachesTheOutputAndADroppedHeaderIsSilent) {
  const int channel = open();
  std::vector<uint8_t> bad = sndgen::WriteAsf({toneStream(1, 22050, 22050)});
  for (size_t i = 8; i + 5 < bad.size(); ++i)
    if (bad[i] == 0x82 && bad[i + 1] == 4 && bad[i + 5] == 1) {
      bad[i + 5] = 7;
      break;
    }
  ASSERT_GT(SND_streamplaymemory(channel, 0, bad.data(), static_cast<uint32_t>(bad.size())), 0);
  step(20);
  EXPECT_EQ(peak(*audio.buffer, 2000, 8000), 0);
  SND_streamstop(channel);
  const std::vector<uint8_t> good = sndgen::WriteAsf({toneStream(1, 22050, 22050)});
  ASSERT_GT(SND_streamplaymemory(channel, 0, good.data(), static_cast<uint32_t>(good.size())), 0);
  const uint32_t from = cursor + 2000;
  step(20);
  EXPECT_GT(peak(*audio.buffer, from % 22048, from % 22048 + 4000), 1000);
}

// A speech stream of many chunks plays at the level of the same vowel in
// 16-bit samples: its first chunk opens the coded stream and the later ones
// carry the synthesis on, in both framings.
TEST_F(StreamChannel, ASpeechStreamPlaysAcrossItsChunksAtItsPcmLevel) {
  const int channel = open();
  sndgen::StreamSource pcm;
  pcm.format = 8;
  pcm.framesPerChunk = 864;
  pcm.channels = {sndgen::SyntheticVowel(22050, 120, 22050, 9000)};
  auto level = [&](const sndgen::StreamSource& source) {
    SND_streamstop(channel);
    const std::vector<uint8_t> image = sndgen::WriteAsf({source});
    EXPECT_GT(SND_streamplaymemory(channel, 0, image.data(), static_cast<uint32_t>(image.size())), 0);
    const uint32_t from = cursor + 2000;
    step(20);
    return peak(*audio.buffer, from % 22048, from % 22048 + 4000);
  };
  const int reference = level(pcm);
  ASSERT_GT(reference, 1000);
  for (const int format : {4, 22}) {
    for (const int revision : {1, 2}) {
      sndgen::StreamSource speech = pcm;
      speech.format = format;
      speech.revision = revision;
      const int got = level(speech);
      EXPECT_GT(got, reference / 2) << "format " << format << " revision " << revision;
      EXPECT_LT(got, reference * 2) << "format " << format << " revision " << revision;
    }
  }
}

}  // namespace
