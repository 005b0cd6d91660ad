// The device's resources and render targets: textures, buffers, surfaces,
// the target the draws go to, and clearing it.

#include <algorithm>
#include <new>

#include "host/d3d8/host_device_class.h"

namespace D3D8 {

// Builds the back buffer and, if asked for, the depth-stencil surface, makes them the current
// targets and resets the recorded state. The old surfaces are not released here, so a caller
// replacing them has to do that first.
Result HostDevice::MakeSurfaces(const PresentParameters& p) {
  // The size in bytes is width times bytes per pixel times height: 640 by 480 at 32 bits gives 640
  // * 4 * 480 = 1228800.
  const SurfaceDesc colour{p.BackBufferFormat,     D3DRTYPE_SURFACE,   D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                           p.BackBufferWidth * (FormatBitsPerPixel(p.BackBufferFormat) / 8) * p.BackBufferHeight,
                           D3DMULTISAMPLE_NONE, p.BackBufferWidth,   p.BackBufferHeight};
  backBuffer = new HostSurface(core, HostSurface::Kind::kColourTarget, colour, false);
  if (p.EnableAutoDepthStencil) {
    SurfaceDesc depth = colour;
    depth.Format = p.AutoDepthStencilFormat;
    depth.Usage = D3DUSAGE_DEPTHSTENCIL;
    autoDepthStencil = new HostSurface(core, HostSurface::Kind::kDepthStencil, depth, false);
  }
  renderTarget = backBuffer;
  // The surface is now held under two members, backBuffer and renderTarget, and each needs its own
  // reference, because SetRenderTarget releases the one behind renderTarget. The depth-stencil
  // pair below follows the same rule.
  renderTarget->AddRef();
  // Forgets what was attached, so that the next BindTargets attaches the new surfaces even if one
  // has the address of a freed one.
  attachedColour = attachedDepth = nullptr;
  depthStencil = autoDepthStencil;
  if (depthStencil) depthStencil->AddRef();
  // Has to precede DefaultStates, which reads the back buffer size and the depth setting from
  // present.
  present = p;
  DefaultStates();
  return D3D_OK;
}

Result HostDevice::GetBackBuffer(uint32_t index, uint32_t type, Surface** surface) {
  // Comes before the checks, so even a refused call goes through it. The caller may lock the
  // surface it gets and read pixels.
  BeforeChange();
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (index >= present.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
  // Every back buffer of the chain shows the one drawn into.
  return Hand(backBuffer, surface);
}

Result HostDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                 Pool pool, Texture** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  const bool target = usage & D3DUSAGE_RENDERTARGET;
  // Refused here are sizes beyond the caps, pools past system memory, depth-stencil textures,
  // render targets outside the default pool and more levels than the full chain has. Level count 0
  // passes and means the full chain.
  if (width == 0 || height == 0 || width > profile.caps.MaxTextureWidth || height > profile.caps.MaxTextureHeight ||
      pool > D3DPOOL_SYSTEMMEM || (usage & D3DUSAGE_DEPTHSTENCIL) || (target && pool != D3DPOOL_DEFAULT) ||
      levels > FullChainLevels(width, height))
    return D3DERR_INVALIDCALL;
  GlFormat gl{};
  // The format needs an OpenGL counterpart and a place in the profile's list. A render target is
  // looked up in the render target list alone, not in the texture list as well.
  if (!GlFormatOf(format, &gl) || !Contains(target ? profile.renderTargetFormats : profile.textureFormats, format))
    return D3DERR_INVALIDCALL;
  // Estimates the top level at four bytes per pixel whatever the format. The widening to 64 bits
  // keeps a large product from wrapping: 65536 * 65536 * 4 would be 0 in 32 bits.
  if (static_cast<uint64_t>(width) * height * 4 > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
  try {
    *texture = new HostTexture(core, width, height, levels ? levels : FullChainLevels(width, height), usage, format,
                               pool);
  } catch (const std::bad_alloc&) {
    // If the allocation throws, the assignment never happens and the caller's pointer stays null.
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

Result HostDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                      VertexBuffer** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0 || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  // A length above the limit is reported as lack of video memory, not as a bad argument, so the
  // caller can tell the two apart.
  if (length > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
  try {
    *buffer = new HostVertexBuffer(core, {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

Result HostDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                     IndexBuffer** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // The length is in bytes, and just the 16-bit and 32-bit index formats are taken.
  if (length == 0 || pool > D3DPOOL_SYSTEMMEM || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  if (length > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
  try {
    *buffer = new HostIndexBuffer(core, {format, D3DRTYPE_INDEXBUFFER, usage, pool, length});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

Result HostDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                                             Surface** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // The limit of 16384 also keeps the byte size below within 32 bits: 16384 * 16384 * 4 =
  // 1073741824.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || multiSample != D3DMULTISAMPLE_NONE ||
      !Contains(profile.depthStencilFormats, format))
    return D3DERR_INVALIDCALL;
  const SurfaceDesc desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                         width * height * 4, D3DMULTISAMPLE_NONE, width, height};
  *surface = new HostSurface(core, HostSurface::Kind::kDepthStencil, desc, true);
  return D3D_OK;
}

Result HostDevice::SetRenderTarget(Surface* newTarget, Surface* newDepth) {
  // The casts are unchecked, so both surfaces must be HostSurface objects. Null stays null.
  auto* target = static_cast<HostSurface*>(newTarget);
  auto* depth = static_cast<HostSurface*>(newDepth);
  if (!target) target = renderTarget;  // null keeps the current target
  if (!target || !target->IsRenderTarget()) return D3DERR_INVALIDCALL;
  // The depth surface may be larger than the target but not smaller in either direction: 800 by
  // 600 serves a 640 by 480 target, not a 1024 by 768 one. Nothing has been changed up to here, so
  // a refused call leaves the old targets in place.
  if (depth && (depth->GetKind() != HostSurface::Kind::kDepthStencil || depth->Desc().Width < target->Desc().Width ||
                depth->Desc().Height < target->Desc().Height))
    return D3DERR_INVALIDCALL;
  BeforeChange();
  // Both new references are taken before the old ones are released, because the new surfaces may
  // be the current ones, as the target is when null was passed.
  target->AddRef();
  if (depth) depth->AddRef();
  if (renderTarget) renderTarget->Release();
  if (depthStencil) depthStencil->Release();
  renderTarget = target;
  depthStencil = depth;
  attachedColour = attachedDepth = nullptr;
  // The old viewport may not fit the new target, so it is reset to cover all of it; a caller
  // wanting another one sets it after this call.
  viewport = {0, 0, target->Desc().Width, target->Desc().Height, 0.0f, 1.0f};
  return D3D_OK;
}

Result HostDevice::BeginScene() {
  BeforeChange();
  // Scenes do not nest: a second BeginScene is refused until EndScene has cleared the flag.
  if (inScene) return D3DERR_INVALIDCALL;
  inScene = true;
  return D3D_OK;
}

Result HostDevice::EndScene() {
  BeforeChange();
  if (!inScene) return D3DERR_INVALIDCALL;
  inScene = false;
  return D3D_OK;
}

// Needs the device's OpenGL context to be current, which Clear sees to before calling it, and a
// render target that is not null.
void HostDevice::BindTargets() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  // Attaching again, even the same surfaces, has the driver finish the
  // work queued so far: done only when the targets changed.
  if (attachedColour == renderTarget && attachedDepth == depthStencil) return;
  attachedColour = renderTarget;
  attachedDepth = depthStencil;
  renderTarget->Attach();
  // Without a depth surface, renderbuffer 0 is attached to detach the earlier one, which the
  // framebuffer object would otherwise keep using.
  if (depthStencil)
    depthStencil->Attach();
  else
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
}

Result HostDevice::Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil) {
  // Arguments are checked before the lost state, so a bad call fails even on a lost device. The
  // negated depth test refuses a NaN as well.
  if ((count > 0 && !rects) || flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) ||
      !(z >= 0.0f && z <= 1.0f))
    return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !depthStencil->HasStencil()) return D3DERR_INVALIDCALL;
  BeforeChange();
  if (cooperation != Cooperation::kOperational || !core->MakeCurrent()) return D3D_OK;
  BindTargets();
  // glClear obeys the write masks, so a mask left by an earlier draw would keep parts of the
  // target from being cleared.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  // The colour is packed as alpha, red, green, blue from the top byte down: 0x80FF4000 gives red
  // 1.0, green 64/255, blue 0 and alpha 128/255.
  glClearColor(static_cast<float>(color >> 16 & 0xFF) / 255.0f, static_cast<float>(color >> 8 & 0xFF) / 255.0f,
               static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>(color >> 24) / 255.0f);
  glClearDepth(z);
  glClearStencil(static_cast<GLint>(stencil & 0xFF));
  const GLbitfield bits = ((flags & D3DCLEAR_TARGET) ? GL_COLOR_BUFFER_BIT : 0u) |
                          ((flags & D3DCLEAR_ZBUFFER) ? GL_DEPTH_BUFFER_BIT : 0u) |
                          ((flags & D3DCLEAR_STENCIL) ? GL_STENCIL_BUFFER_BIT : 0u);
  const Rect whole{static_cast<int32_t>(viewport.X), static_cast<int32_t>(viewport.Y),
                   static_cast<int32_t>(viewport.X + viewport.Width), static_cast<int32_t>(viewport.Y + viewport.Height)};
  // A clear of the whole target goes without the scissor: the driver clears
  // whole tiles at once then.
  const SurfaceDesc& target = renderTarget->Desc();
  if (count == 0 && whole.left == 0 && whole.top == 0 && static_cast<uint32_t>(whole.right) == target.Width &&
      static_cast<uint32_t>(whole.bottom) == target.Height) {
    glDisable(GL_SCISSOR_TEST);
    glClear(bits);
    return D3D_OK;
  }
  glEnable(GL_SCISSOR_TEST);
  // With count 0 the loop runs once, for the whole viewport.
  for (uint32_t i = 0; i < std::max(count, 1u); ++i) {
    const Rect& r = count ? rects[i] : whole;
    // Each rectangle is cut to the viewport: with a viewport 640 wide, one from 600 to 700 clears
    // columns 600 to 639.
    const int32_t left = std::max(r.left, whole.left), top = std::max(r.top, whole.top);
    const int32_t right = std::min(r.right, whole.right), bottom = std::min(r.bottom, whole.bottom);
    // An empty cut must be skipped. glScissor refuses a negative size and keeps its previous box,
    // which the clear would then hit.
    if (left >= right || top >= bottom) continue;
    glScissor(left, top, right - left, bottom - top);  // row 0 of every target is the top
    glClear(bits);
  }
  // Leaves the scissor test off, as the path without it does.
  glDisable(GL_SCISSOR_TEST);
  return D3D_OK;
}

}  // namespace D3D8
