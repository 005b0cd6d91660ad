// Any bytes as the crowd's seat tree ("crwdn_low.cwd"): a tree the stands
// accept deals its seats and takes one walk at every detail level, without
// reading past the file or the shared instance arrays.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cmn/render_qxgl/crowd_stands.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  static const bool memory = CNSMem::Init();
  if (!memory) return 0;
  CNSMem::Get(0);
  const std::vector<uint8_t> file(data, data + size);
  auto* container = RENDER_New<CrowdTreeContainer>("CrowdTreeContainer");
  if (!container) return 0;
  CRenderObjGroup groups[CROWD_LEVELS];
  for (int i = 0; i < CROWD_LEVELS; ++i) container->groups[i] = &groups[i];
  if (container->Parse(file.data(), static_cast<int32_t>(file.size()), 0.7f)) {
    CrowdView view;
    for (int detail = 0; detail <= 3; ++detail) container->Select(detail, view);
    for (int i = 0; i < container->PersonCount(); ++i) CROWD_SetFrame(container->Persons()[i].state, i);
  }
  for (CRenderObjGroup& group : groups) group.RemoveAll();
  CRenderObj::Delete(container);
  return 0;
}
