// sndplay: plays sound modules, banks and stream files into a WAV file. The
// library runs on the WAV-file sink in real time; the modules, a descriptor
// and the banks are registered (each bank with its stream file, the ".AST"
// of its name, for its stream players); functions are called, variables set
// and stream files played on a stream channel at the times given (the last
// one given repeats until the end); after the last second every held call is
// released and the library stops.
//
//   sndplay [--module FILE.TVI]... [--descriptor FILE.A1C] [--bank FILE.ABK]...
//           [--call NAME[@MS]]... [--set NAME=VALUE[@MS]]... [--stream FILE.ASF[@MS]]...
//           --seconds S --wav OUT.wav
//
// Files are read as named, else from the data set's sound folder REQUIRED/AUDMISC.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "checked_file.h"
#include "host/audio/wav_sink.h"
#include "host/files/file_path.h"
#include "platform/app/sound_hooks.h"
#include "platform/files/file.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "sound/banks/banks.h"
#include "sound/core/sound.h"
#include "sound/programs/programs.h"
#include "sound/streams/streams.h"
#include "sound/tovi/tovi.h"

namespace {

enum ActionKind { kCall, kSet, kStream };
struct Action {
  int atMs;
  ActionKind kind;
  std::string name;
  int32_t value;
};

struct Image {
  uint8_t* data;
  uint32_t size;
};

void* allocate(int32_t size, int32_t, int32_t) { return MEM_alloc("sndplay call", size, 0); }
void release(void* block) { MEM_free(block); }
const ToviAllocator kAllocator{allocate, release};

void* inPlace(void* image, uint32_t, uint32_t) { return image; }

// A file as named, else in the sound folder, its name's case as the data's
// file names have it (either case); the name as given when neither exists.
std::filesystem::path locate(const std::string& name) {
  for (const std::string& candidate : {name, (std::filesystem::path("REQUIRED") / "AUDMISC" / name).string()}) {
    std::string resolved;
    if (host::resolvePath(candidate.c_str(), &resolved) && std::filesystem::exists(resolved)) return resolved;
  }
  return name;
}

// The stream file of a bank: its name with ".AST", where one exists; else the bank's own name.
std::string streamFileOf(const std::string& bank) {
  const std::filesystem::path path = locate(std::filesystem::path(bank).replace_extension(".AST").string());
  return std::filesystem::exists(path) ? path.string() : bank;
}

bool load(const std::string& name, Image* image) {
  const std::filesystem::path path = locate(name);
  std::vector<uint8_t> bytes;
  std::string error;
  if (!tools::readFile(path, &bytes, &error)) {
    std::fprintf(stderr, "sndplay: %s\n", error.c_str());
    return false;
  }
  image->size = static_cast<uint32_t>(bytes.size());
  image->data = static_cast<uint8_t*>(MEM_alloc("sndplay file", static_cast<int32_t>(bytes.size() + 1), 0));
  if (!image->data) return false;
  std::memcpy(image->data, bytes.data(), bytes.size());
  return true;
}

// The request that binds name: the module and key of its entry in the registered modules.
bool requestFor(const std::vector<Image>& modules, const std::string& name, bool function, ToviNameRequest* out) {
  for (const Image& image : modules) {
    const auto* module = reinterpret_cast<const ToviModule*>(image.data);
    const int count = function ? module->functionCount : module->variableCount;
    for (int i = 0; i < count; ++i) {
      const char* text = function ? module->functions[i].name.get() : module->variables[i].name.get();
      const uint16_t key = function ? module->functions[i].key : module->variables[i].key;
      if (name == text) {
        *out = ToviNameRequest{text, module->moduleId, key};
        return true;
      }
    }
  }
  return false;
}

// Where each stream of a stream file begins: the file's start, then the byte
// after each end chunk "SCEl" that more chunks follow. Chunks are walked by
// their sizes (8 bytes of tag and size at least); a broken chain ends the walk.
std::vector<uint32_t> streamOffsets(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  std::vector<uint32_t> offsets{0};
  if (!tools::readFile(path, &bytes, &error)) return offsets;
  for (size_t at = 0; bytes.size() - at >= 8;) {
    const uint32_t size = static_cast<uint32_t>(bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16) |
                          static_cast<uint32_t>(bytes[at + 7]) << 24;
    if (size < 8 || size > bytes.size() - at) break;
    const bool end = std::memcmp(&bytes[at], "SCEl", 4) == 0;
    at += size;
    if (end && bytes.size() - at >= 8) offsets.push_back(static_cast<uint32_t>(at));
  }
  return offsets;
}

bool parseTime(std::string* text, int* atMs) {
  const size_t at = text->find('@');
  *atMs = 0;
  if (at == std::string::npos) return true;
  char* end = nullptr;
  *atMs = static_cast<int>(std::strtol(text->c_str() + at + 1, &end, 10));
  text->resize(at);
  return *end == 0 && *atMs >= 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: sndplay [--module FILE.TVI]... [--descriptor FILE.A1C] [--bank FILE.ABK]...\n"
               "               [--call NAME[@MS]]... [--set NAME=VALUE[@MS]]... [--stream FILE.ASF[@MS]]...\n"
               "               [--seconds S] --wav OUT.wav\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> moduleNames, bankNames;
  std::string descriptorName, wav;
  std::vector<Action> actions;
  double seconds = 0;
  bool secondsGiven = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    std::string value = argv[i + 1];
    Action action{};
    if (option == "--module") {
      moduleNames.push_back(value);
    } else if (option == "--bank") {
      bankNames.push_back(value);
    } else if (option == "--descriptor") {
      descriptorName = value;
    } else if (option == "--wav") {
      wav = value;
    } else if (option == "--seconds") {
      seconds = std::atof(value.c_str());
      secondsGiven = true;
    } else if (option == "--call" || option == "--set" || option == "--stream") {
      if (!parseTime(&value, &action.atMs)) return usage();
      action.kind = option == "--call" ? kCall : option == "--set" ? kSet : kStream;
      const size_t equals = value.find('=');
      if (action.kind == kSet) {
        if (equals == std::string::npos) return usage();
        action.value = static_cast<int32_t>(std::strtol(value.c_str() + equals + 1, nullptr, 0));
        value.resize(equals);
      }
      action.name = value;
      actions.push_back(action);
    } else {
      return usage();
    }
  }
  const bool streams = std::any_of(actions.begin(), actions.end(), [](const Action& a) { return a.kind == kStream; });
  constexpr double kMostSeconds = 600;
  if ((argc - 1) % 2 || (moduleNames.empty() && !streams) || wav.empty() || (!secondsGiven && !streams) ||
      (secondsGiven && (seconds <= 0 || seconds > kMostSeconds)))
    return usage();
  const bool untilPlayedOut = !secondsGiven;
  if (untilPlayedOut) seconds = kMostSeconds;
  std::stable_sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) { return a.atMs < b.atMs; });

  NSMEM_ensureinit();
  FILESYS_init(0, 0, 0);
  std::vector<Image> modules(moduleNames.size()), banks(bankNames.size());
  Image descriptor{};
  for (size_t i = 0; i < moduleNames.size(); ++i)
    if (!load(moduleNames[i], &modules[i])) return 1;
  for (size_t i = 0; i < bankNames.size(); ++i)
    if (!load(bankNames[i], &banks[i])) return 1;
  if (!descriptorName.empty() && !load(descriptorName, &descriptor)) return 1;

  auto sink = host::makeWavSink(wav);
  host::setAudioSystem(sink.get());
  constexpr int32_t kHeapBytes = 0x5F000;
  SND_setheap(0, MEM_alloc("sndplay sound heap", kHeapBytes, 0), kHeapBytes);
  Tovi::Create();
  Tovi::SetAllocator(&kAllocator);
  SND_setlockhooks();
  int available = 0;
  SND_drivercheck(1, &available);
  if (available) SND_driverselect(1);
  if (SND_init(0) != 0) {
    std::fprintf(stderr, "sndplay: the sound library did not start\n");
    return 1;
  }
  int status = 0;
  Tovi::Lock();
  for (size_t i = 0; i < modules.size(); ++i) {
    if (Tovi::RegisterModule(modules[i].data, modules[i].size) != 0) {
      std::fprintf(stderr, "sndplay: %s is refused\n", moduleNames[i].c_str());
      status = 1;
    }
  }
  Tovi::Unlock();
  if (descriptor.data && SND_bindmodule(descriptor.data, descriptor.size) != 0) {
    std::fprintf(stderr, "sndplay: %s is refused\n", descriptorName.c_str());
    status = 1;
  }
  // Four stream players for the banks' programs and one channel for --stream.
  constexpr int kPlayers = 4;
  constexpr uint32_t kShare = 0x20000;
  std::vector<uint8_t> playerMemory(kPlayers * (SND_streambuffersize(3, 45) + kShare) + 4096);
  std::vector<uint8_t> channelMemory(SND_streambuffersize(8, 45) + kShare);
  if (!banks.empty() && SND_streaminit(playerMemory.data(), static_cast<uint32_t>(playerMemory.size()), kPlayers) < 0)
    status = 1;
  SndPlayParameters parameters;
  SND_streamdefaults(&parameters);
  const int channel = streams ? SND_streamopen(parameters, 8, 45, channelMemory.data(),
                                               static_cast<uint32_t>(channelMemory.size()))
                              : -1;
  std::vector<std::string> streamFiles;
  std::vector<int> keys;
  for (size_t i = 0; i < banks.size(); ++i) {
    streamFiles.push_back(streamFileOf(bankNames[i]));
    const int key = SND_bankregister(banks[i].data, banks[i].size, streamFiles.back().c_str(), 0, inPlace);
    if (key < 0) {
      std::fprintf(stderr, "sndplay: %s is refused (%d)\n", bankNames[i].c_str(), key);
      status = 1;
    }
    keys.push_back(key);
  }
  std::vector<ToviCall*> calls;
  const auto start = std::chrono::steady_clock::now();
  // Every 10 ms: the actions now due, then the library's service hooks (the
  // stream channels' and the stream players' file side).
  size_t next = 0;
  std::string looped;
  const int totalMs = static_cast<int>(seconds * 1000);
  for (int nowMs = 0; nowMs <= totalMs; nowMs += 10) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(nowMs));
    for (; next < actions.size() && actions[next].atMs <= nowMs; ++next) {
      const Action& action = actions[next];
      if (action.kind == kStream) {
        looped = locate(action.name).string();
        if (!std::filesystem::exists(looped)) {
          std::fprintf(stderr, "sndplay: no stream file %s\n", action.name.c_str());
          status = 1;
          looped.clear();
          continue;
        }
        SND_streamstop(channel);
        // Every stream of the file, one request each.
        for (const uint32_t offset : streamOffsets(looped)) {
          const int handle = SND_streamplay(channel, 0, looped.c_str(), offset);
          if (handle < 0) {
            std::fprintf(stderr, "sndplay: %s at byte %u is refused (%d)\n", looped.c_str(), offset, handle);
            status = 1;
            break;
          }
        }
        continue;
      }
      const bool isCall = action.kind == kCall;
      ToviNameRequest request;
      ToviHandle handle;
      if (!requestFor(modules, action.name, isCall, &request) ||
          (isCall ? Tovi::BindFunction(&handle, request) : Tovi::BindVariable(&handle, request)) != 0) {
        std::fprintf(stderr, "sndplay: no %s \"%s\" in the modules\n", isCall ? "function" : "variable",
                     action.name.c_str());
        status = 1;
        continue;
      }
      if (isCall) {
        ToviCall* call = nullptr;
        if (Tovi::CallFunction(&handle, nullptr, &call) == 0) calls.push_back(call);
      } else {
        Tovi::SetVariable(&handle, action.value);
      }
    }
    // The last stream file given plays again and again, unless the run ends when it played out.
    SndStreamStatus queued{};
    const bool known = channel >= 0 && SND_streamstatus(channel, &queued) == 0;
    if (untilPlayedOut && next == actions.size() && known && queued.activeRequests == 0) break;
    if (!untilPlayedOut && !looped.empty() && known && queued.activeRequests < 2)
      SND_streamplay(channel, 0, looped.c_str(), 0);
    SND_runhooks();
  }
  for (ToviCall* call : calls) Tovi::ReleaseInstance(call);
  for (const int key : keys)
    if (key > 0) SND_bankunregister(key);
  if (descriptor.data) SND_unbindmodule();
  if (channel >= 0) SND_streamclose(channel);
  SND_stopallstreams();
  Tovi::Lock();
  for (const Image& image : modules) Tovi::UnregisterModule(image.data);
  Tovi::Unlock();
  SND_shutdown();
  host::setAudioSystem(nullptr);
  sink.reset();
  FILE_shutdown();
  return status;
}
