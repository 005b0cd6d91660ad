#pragma once
// The two lists that tie texture render contexts to the textures they draw
// into: one node per context on the colour list (its colour texture) and one
// on the depth list (its depth texture, or none). A device reset walks them
// to drop every context's surfaces before the reset and take them again from
// the re-made textures after it. Main thread only.

#include <cstdint>

namespace QXGL {

class TAR;
class TextureRenderContext;

// Pushes the context's nodes at the heads of both lists; false (nothing
// linked) when there is no room for them.
bool LinkTargetBindings(TextureRenderContext* context, TAR* colour, TAR* depth);
// Removes every node of the context from both lists.
void UnlinkTargetBindings(TextureRenderContext* context);
// Removes every node over the texture (the texture is going away); the
// contexts drawing into it let go of its surface.
void DropTargetBindings(const TAR* texture);

// Before a device reset: every context of the colour list lets go of its
// render-target surface, and every context of the depth list of its depth
// surface (a held one would keep the reset from going through).
void ReleaseTargetSurfaces();
// After a reset: each node takes its texture's surface again (level 0 of the
// colour texture, the depth texture's depth surface); a node whose texture
// has no Direct3D resource any more is dropped.
void RestoreColourTargets();
void RestoreDepthTargets();

// The nodes on each list.
int32_t ColourBindingCount();
int32_t DepthBindingCount();

}  // namespace QXGL
