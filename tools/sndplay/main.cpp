// sndplay: plays sound modules and banks into a WAV file. The library runs on
// the WAV-file sink in real time; the modules, a descriptor and the banks are
// registered; functions are called and variables set at the times given;
// after the last second every held call is released and the library stops.
//
//   sndplay --module FILE.TVI [--descriptor FILE.A1C] --bank FILE.ABK
//           [--call NAME[@MS]]... [--set NAME=VALUE[@MS]]... --seconds S --wav OUT.wav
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
#include "platform/app/sound_hooks.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "sound/banks/banks.h"
#include "sound/core/sound.h"
#include "sound/programs/programs.h"
#include "sound/tovi/tovi.h"

namespace {

struct Action {
  int atMs;
  bool call;  // else set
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

bool load(const std::string& name, Image* image) {
  std::filesystem::path path = name;
  if (!std::filesystem::exists(path)) path = std::filesystem::path("REQUIRED") / "AUDMISC" / name;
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
               "usage: sndplay --module FILE.TVI [--descriptor FILE.A1C] --bank FILE.ABK [--call NAME[@MS]]...\n"
               "               [--set NAME=VALUE[@MS]]... --seconds S --wav OUT.wav\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> moduleNames, bankNames;
  std::string descriptorName, wav;
  std::vector<Action> actions;
  double seconds = 0;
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
    } else if (option == "--call" || option == "--set") {
      if (!parseTime(&value, &action.atMs)) return usage();
      action.call = option == "--call";
      const size_t equals = value.find('=');
      if (!action.call) {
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
  if ((argc - 1) % 2 || moduleNames.empty() || wav.empty() || seconds <= 0 || seconds > 600) return usage();
  std::stable_sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) { return a.atMs < b.atMs; });

  NSMEM_ensureinit();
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
  std::vector<int> keys;
  for (size_t i = 0; i < banks.size(); ++i) {
    const int key = SND_bankregister(banks[i].data, banks[i].size, bankNames[i].c_str(), 0, inPlace);
    if (key < 0) {
      std::fprintf(stderr, "sndplay: %s is refused (%d)\n", bankNames[i].c_str(), key);
      status = 1;
    }
    keys.push_back(key);
  }
  std::vector<ToviCall*> calls;
  const auto start = std::chrono::steady_clock::now();
  for (const Action& action : actions) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(action.atMs));
    ToviNameRequest request;
    ToviHandle handle;
    if (!requestFor(modules, action.name, action.call, &request) ||
        (action.call ? Tovi::BindFunction(&handle, request) : Tovi::BindVariable(&handle, request)) != 0) {
      std::fprintf(stderr, "sndplay: no %s \"%s\" in the modules\n", action.call ? "function" : "variable",
                   action.name.c_str());
      status = 1;
      continue;
    }
    if (action.call) {
      ToviCall* call = nullptr;
      if (Tovi::CallFunction(&handle, nullptr, &call) == 0) calls.push_back(call);
    } else {
      Tovi::SetVariable(&handle, action.value);
    }
  }
  std::this_thread::sleep_until(start + std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
  for (ToviCall* call : calls) Tovi::ReleaseInstance(call);
  for (const int key : keys)
    if (key > 0) SND_bankunregister(key);
  if (descriptor.data) SND_unbindmodule();
  Tovi::Lock();
  for (const Image& image : modules) Tovi::UnregisterModule(image.data);
  Tovi::Unlock();
  SND_shutdown();
  host::setAudioSystem(nullptr);
  sink.reset();
  return status;
}
