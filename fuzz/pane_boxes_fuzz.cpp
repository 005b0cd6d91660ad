// Any bytes as a pane-box file (".pbb"): the boxes the reader accepts build
// a break model and a stencil model, whose nearest-pane, break and
// breakable-pane answers stay inside the panes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cmn/render_qxgl/glass_panes.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  const std::vector<uint8_t> file(data, data + size);
  std::vector<PaneBox> boxes;
  if (!GLASS_ReadPaneBoxes(file.data(), file.size(), &boxes)) return 0;
  const int parts = static_cast<int>(boxes.size() % 7);
  const std::vector<CGlassBreakModel> models{
      CGlassBreakModel::Build(boxes, parts, {-1e6f, -1e6f, -1e6f, 1}, {1e6f, 1e6f, 1e6f, 1}, {100, 100, 10})};
  const CGlassStencilModel stencil = CGlassStencilModel::Build(boxes, parts + 1, {0, 0, 0, 1}, {0, 0, 0, 1});
  for (const PaneBox& box : boxes) {
    const Vector4 point{box.min.x, box.max.y, box.max.z, 1};
    const int pane = models[0].NearestPane(point);
    if (pane < -1 || pane >= models[0].PaneCount()) std::abort();
    int model = -1, chosen = -1;
    if (GLASS_ChooseBreak(models, point, &model, &chosen) && (chosen < 0 || chosen >= models[0].PaneCount()))
      std::abort();
    GLASS_IsOnBreakablePane(models, point);
  }
  if (stencil.PaneCount() > static_cast<int>(boxes.size())) std::abort();
  return 0;
}
