// Any bytes as the crowd's clip file ("anims.cam"): a table that binds
// drives a few persons through 100 updates, a wave and a re-level, every
// frame inside the clips the file gave.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cmn/render_qxgl/crowd.h"
#include "cmn/render_qxgl/crowd_stands.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

constexpr int kPersons = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  std::vector<uint8_t> file(data, data + size);
  CrowdClipTable clips;
  if (!clips.Bind(file.data(), static_cast<int32_t>(file.size()))) return 0;
  Matrix4 placements[kPersons];
  uint32_t states[kPersons];
  CrowdPerson persons[kPersons];
  for (int i = 0; i < kPersons; ++i) {
    placements[i] = g_IdentityMatrix4;
    placements[i](3, 0) = static_cast<float>(i * 100 - 800);
    placements[i](3, 2) = static_cast<float>(i * 37 % 11 - 5) * 300.0f;
    states[i] = 1;
    persons[i].placement = &placements[i];
    persons[i].state = &states[i];
  }
  CrowdControl::Init(persons, kPersons, &clips);
  for (int update = 0; update < 100; ++update) {
    if (update == 20) CrowdControl::SetWave(true);
    if (update == 60) CrowdControl::SetExcitement(1.0f);
    CrowdControl::Update();
  }
  CrowdControl::Relevel();
  CrowdControl::Shutdown();
  return 0;
}
