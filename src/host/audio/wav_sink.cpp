#include "host/audio/wav_sink.h"

#include <sys/prctl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/audio_clock.h"
#include "host/audio/looping_buffer.h"
#include "host/system/thread.h"
#include "platform/runtime/byte_cursor.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPeriod = std::chrono::milliseconds(10);
constexpr size_t kHeaderBytes = 44;

// The 44-byte header of a PCM WAV file holding dataBytes of samples.
std::array<uint8_t, kHeaderBytes> wavHeader(int rate, int channels, uint64_t dataBytes) {
  std::array<uint8_t, kHeaderBytes> header{};
  uint8_t* at = header.data();
  const uint32_t blockBytes = static_cast<uint32_t>(channels) * 2;
  std::memcpy(at, "RIFF", 4);
  PutLE32(at + 4, static_cast<uint32_t>(36 + dataBytes));
  std::memcpy(at + 8, "WAVEfmt ", 8);
  PutLE32(at + 16, 16);
  PutLE16(at + 20, 1);  // PCM
  PutLE16(at + 22, static_cast<uint32_t>(channels));
  PutLE32(at + 24, static_cast<uint32_t>(rate));
  PutLE32(at + 28, static_cast<uint32_t>(rate) * blockBytes);
  PutLE16(at + 32, blockBytes);
  PutLE16(at + 34, 16);
  std::memcpy(at + 36, "data", 4);
  PutLE32(at + 40, static_cast<uint32_t>(dataBytes));
  return header;
}

// What the sink has recorded across the output's starts: every start's
// frames go to the one file while the format stays; a start in another
// format gets a numbered file of its own.
struct Recording {
  std::mutex mutex;
  std::string path;
  int starts = 0;
  int rate = 0;  // the file's format (0 before the first start)
  int channels = 0;
  uint64_t dataBytes = 0;  // sample bytes the file holds
};

// A file the sink writes: the recording's own (whose size then goes back to
// the recording) or a numbered one.
struct WavFile {
  std::FILE* file = nullptr;
  std::string path;
  bool own = false;
};

// Plays as a sound card would, but never ahead of the writer: the frames go
// into the file once the audio clock has made them due and the writer has
// mixed them, so a writer that falls behind (a busy machine) delays the file
// rather than leaving stale frames or silence in it. The play cursor is where
// the file has taken the frames to (brought up to date whenever it is read):
// the writer never overwrites frames the file has not had. While the clock is
// stepped, the buffer is what the steps wait on.
class WavBuffer final : public LoopingBuffer, public AudioClockFollower {
 public:
  WavBuffer(WavFile file, Recording* recording, int rate, int channels, uint32_t frames)
      : LoopingBuffer(frames * static_cast<uint32_t>(channels) * 2),
        file_(std::move(file)),
        recording_(recording),
        rate_(rate),
        channels_(channels) {}

  ~WavBuffer() override {
    {
      std::lock_guard hold(mixedMutex_);
      stop_ = true;
    }
    mixedCv_.notify_all();
    removeAudioClockFollower(this);
    if (player_.joinable()) player_.join();
    // A file has no deadline: what was mixed goes in, played or not.
    if (started_.load()) takeUntil(mixed_.load());
    uint64_t total = taken_.load();
    if (file_.own) {
      std::lock_guard hold(recording_->mutex);
      total = recording_->dataBytes += total;
    }
    const auto header = wavHeader(rate_, channels_, total);
    std::fseek(file_.file, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), file_.file);
    if (std::fclose(file_.file) != 0)
      std::fprintf(stderr, "WavBuffer - the WAV file %s could not be completed\n", file_.path.c_str());
  }

  bool play() override {
    if (!player_.joinable()) {
      startUs_ = audioClockUs();
      startPlaying();
      started_.store(true);
      setAudioClockFollower(this);
      player_ = std::thread([this] { run(); });
    }
    return true;
  }

  uint32_t playCursor() override {
    if (started_.load()) takeUntil(bytesDue());
    return static_cast<uint32_t>(taken_.load() % bytes());
  }

  uint8_t* lock(uint32_t offset, uint32_t count) override {
    lockedEnd_ = offset + count;
    return LoopingBuffer::lock(offset, count);
  }

  // The frames up to the end of the block are mixed: how far that lies ahead
  // of what the file has taken, within one lap of the buffer.
  void unlock() override {
    LoopingBuffer::unlock();
    const uint64_t taken = taken_.load();
    const uint32_t at = static_cast<uint32_t>(taken % bytes());
    uint64_t ahead = (lockedEnd_ + bytes() - at) % bytes();
    if (ahead == 0) ahead = bytes();
    {
      std::lock_guard hold(mixedMutex_);
      if (taken + ahead > mixed_.load()) mixed_.store(taken + ahead);
    }
    mixedCv_.notify_all();
  }

  void awaitMixed(int64_t us, Clock::time_point deadline) override {
    const uint64_t needed = bytesAt(us);
    std::unique_lock hold(mixedMutex_);
    mixedCv_.wait_until(hold, deadline, [&] { return stop_ || mixed_.load() >= needed; });
  }

 private:
  // The bytes of this start's frames up to clock time us.
  uint64_t bytesAt(int64_t us) const {
    if (us <= startUs_) return 0;
    const uint64_t frames = static_cast<uint64_t>(us - startUs_) * static_cast<uint64_t>(rate_) / 1000000;
    return frames * 2 * static_cast<uint64_t>(channels_);
  }
  uint64_t bytesDue() const { return bytesAt(audioClockUs()); }

  // Copies the frames up to byte until, as far as they are mixed, into the file.
  void takeUntil(uint64_t until) {
    std::lock_guard hold(takeMutex_);
    const uint64_t taken = taken_.load();
    until = std::min(until, mixed_.load());
    if (until <= taken || failed_) return;
    frames_.resize(until - taken);
    take(frames_.data(), static_cast<uint32_t>(frames_.size()));
    if (std::fwrite(frames_.data(), 1, frames_.size(), file_.file) != frames_.size()) {
      std::fprintf(stderr, "WavBuffer - the WAV file %s could not be written\n", file_.path.c_str());
      failed_ = true;
      return;
    }
    taken_.store(until);
  }

  // Takes the frames due every period, at the priority of the thread that
  // mixes them (when the process may), whether or not the cursor is read.
  void run() {
    setCurrentThreadNice(kTimeCriticalNice);
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    Clock::time_point next = Clock::now();
    for (;;) {
      {
        std::lock_guard hold(mixedMutex_);
        if (stop_) return;
      }
      next += kPeriod;
      std::this_thread::sleep_until(next);
      takeUntil(bytesDue());
    }
  }

  WavFile file_;
  Recording* recording_;
  const int rate_;
  const int channels_;
  int64_t startUs_ = 0;  // the audio clock at play, before the player starts
  std::thread player_;
  std::atomic<bool> started_{false};  // set once startUs_ holds
  std::mutex takeMutex_;  // one taker at a time: the player or a cursor reader
  std::vector<uint8_t> frames_;  // the takers' copy, under takeMutex_
  bool failed_ = false;          // under takeMutex_
  std::mutex mixedMutex_;
  std::condition_variable mixedCv_;  // a block mixed or the buffer stopping
  bool stop_ = false;                // under mixedMutex_
  std::atomic<uint64_t> taken_{0};  // bytes in the file from this start; the takers' to move
  std::atomic<uint64_t> mixed_{0};  // bytes the writer has mixed; the writer's to move
  uint32_t lockedEnd_ = 0;         // the writer's alone
};

// path with "-start" before its extension ("out.wav" -> "out-3.wav").
std::string numberedPath(std::string path, int start) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return path.insert(extension ? dot : path.size(), "-" + std::to_string(start));
}

// The file for the next start: the recording's own file, created at the
// first start and appended to while the format stays; else a numbered one.
// Its header counts the samples it holds already; writing goes on after them.
bool openForStart(Recording* recording, int rate, int channels, WavFile* out) {
  std::lock_guard hold(recording->mutex);
  const int start = ++recording->starts;
  out->own = recording->rate == 0 || (recording->rate == rate && recording->channels == channels);
  out->path = out->own ? recording->path : numberedPath(recording->path, start);
  const uint64_t held = out->own ? recording->dataBytes : 0;
  out->file = std::fopen(out->path.c_str(), held > 0 ? "r+b" : "wb");
  const auto header = wavHeader(rate, channels, held);
  if (!out->file || std::fwrite(header.data(), 1, header.size(), out->file) != header.size() ||
      std::fseek(out->file, static_cast<long>(kHeaderBytes + held), SEEK_SET) != 0) {
    std::fprintf(stderr, "WavDevice::createBuffer - cannot write %s\n", out->path.c_str());
    if (out->file) std::fclose(out->file);
    return false;
  }
  if (out->own) {
    recording->rate = rate;
    recording->channels = channels;
  }
  return true;
}

class WavDevice final : public AudioDevice {
 public:
  explicit WavDevice(Recording* recording) : recording_(recording) {}

  int hardwareVoices() override { return 0; }
  int highestRate() override { return 48000; }
  bool acceptsFormat(int rate, int channels) override {
    return rate > 0 && rate <= highestRate() && (channels == 1 || channels == 2 || channels == 4 || channels == 6);
  }
  bool hasReverb() override { return false; }

  std::unique_ptr<AudioBuffer> createBuffer(int rate, int channels, uint32_t frames) override {
    if (!acceptsFormat(rate, channels) || frames == 0) return nullptr;
    WavFile file;
    if (!openForStart(recording_, rate, channels, &file)) return nullptr;
    return std::make_unique<WavBuffer>(std::move(file), recording_, rate, channels, frames);
  }

 private:
  Recording* recording_;
};

class WavSystem final : public AudioSystem {
 public:
  explicit WavSystem(std::string path) { recording_.path = std::move(path); }

  AudioOpenResult openDevice(std::unique_ptr<AudioDevice>* device) override {
    *device = std::make_unique<WavDevice>(&recording_);
    return AudioOpenResult::ok;
  }

 private:
  Recording recording_;
};

}  // namespace

std::unique_ptr<AudioSystem> makeWavSink(const std::string& path) { return std::make_unique<WavSystem>(path); }

}  // namespace host
