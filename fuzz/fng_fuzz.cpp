// The package reader on any bytes, then the engine on what it accepts:
// opened, updated, drawn and closed. The input is a 32-bit little-endian
// length, that many bytes of package, and the rest a library image the host
// serves for every library name the package lists.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/cmn/feng/fe_null_host.h"
#include "platform/memory/memory.h"

namespace {

class FuzzHost : public FEngNullHost {
 public:
  std::vector<uint8_t> library;
  void* LoadPackageData(const char*, uint32_t* size, bool* freeImage) override {
    *size = static_cast<uint32_t>(library.size());
    *freeImage = false;
    return library.data();
  }
  bool ResolveResources(FEPackage*, uint32_t count, FEResourceRequest* requests) override {
    for (uint32_t i = 0; i < count; ++i) {
      volatile char first = requests[i].name[0];
      (void)first;
      requests[i].handleA = i;
    }
    return true;
  }
  void DrawObjects(const FEDrawEntry* list, uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i) sink = sink ^ list[i].object->id;
  }
  volatile uint32_t sink = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool memory = [] {
    CNSMem::Init();
    CNSMem::CreateCategory(MEMCAT_MENUS, 0, "MP_MENUS", 0, 0);
    return true;
  }();
  (void)memory;
  if (size < 4) return 0;
  uint32_t length = 0;
  std::memcpy(&length, data, 4);
  const size_t packageSize = length < size - 4 ? length : size - 4;
  // Exact-size copies, so that a read past either image is caught.
  std::vector<uint8_t> package(data + 4, data + 4 + packageSize);
  FuzzHost host;
  host.library.assign(data + 4 + packageSize, data + size);
  FEngine engine;
  engine.host = &host;
  FEPackage* loaded = engine.LoadPackage(package.data(), package.size(), false);
  if (!loaded) return 0;
  engine.AddToDormant(loaded);
  FEPackage* open = engine.OpenPackage(loaded->name, 1, 1);
  if (!open) return 0;
  for (int frame = 0; frame < 4; ++frame) {
    engine.SendMessage(0x11111111, nullptr, open, 0, 1);
    engine.Update(45);
    engine.Render();
  }
  engine.ClosePackage(open);
  engine.Shutdown();
  return 0;
}
