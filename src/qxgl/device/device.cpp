/*
 * Starts and stops the graphics library and manages the lifetime of its render contexts. Contexts
 * are allocated from the library's heap and linked through their own next pointers, newest first.
 * Which one is current, which is the current texture context and which is active is kept in
 * variables of this namespace rather than in the device object, so deleting a context must also
 * clear each of them that points to it. Init has to run before drawing, and Shutdown undoes it and
 * allows another Init.
 */
#include "qxgl/device/device.h"

#include <new>

#include "geomlib/math/matrix_helpers.h"
#include "host/d3d8/direct3d.h"
#include "platform/runtime/cpu.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/core/runtime_types.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/device/render_method_constants.h"
#include "qxgl/effects/viewport.h"
#include "qxgl/methods/render_method.h"
#include "qxgl/models/model.h"
#include "qxgl/state/geo_prim_state.h"
#include "qxgl/textures/tar_constructors.h"

namespace QXGL {
namespace {

Device* globalDevice = nullptr;
Matrix4 identityMatrix{};
RenderContext* currentContext = nullptr;
TextureRenderContext* currentTextureContext = nullptr;
RenderContext* activeContext = nullptr;

std::size_t ContextBytes(const RenderContext* context) {
  // Free needs the size that was allocated, and the kind tells which of the two classes the block
  // holds.
  return context->GetKind() == RenderContext::kWindowContext ? sizeof(DeviceContext) : sizeof(TextureRenderContext);
}

// A context of the device at the head of its list, or null when there is no room.
template <typename Context>
Context* NewContext(Device* device, RenderContext*& contexts, const char* caller) {
  void* memory = Alloc(sizeof(Context), nullptr);
  if (!memory) {
    Print(0, "%s - no room for a context\n", caller);
    return nullptr;
  }
  auto* context = new (memory) Context(device);
  context->next = contexts;
  contexts = context;
  return context;
}

}  // namespace

Device::Device() {
  // The device constructed last is the global one; constructing it also forgets the current
  // contexts.
  globalDevice = this;
  currentContext = nullptr;
  currentTextureContext = nullptr;
  activeContext = nullptr;
  CPU_detect();
}

Device::~Device() {
  // A device constructed later may have taken the global place, which must then be left alone.
  if (globalDevice == this) globalDevice = nullptr;
}

bool Device::Init() {
  if (initialised) {
    Print(0, "QXGL::Device::Init - the device is already initialised\n");
    return direct3D && QueryCaps();
  }
  // The flag is set before the work that can fail, so a later call does not try a failed start
  // again: it returns false when there is no Direct3D object.
  initialised = true;
  MATRIX4_SetIdentity(identityMatrix);
  globalDevice = this;
  if (!RegisterGeoPrimStateType()) Print(0, "QXGL::Device::Init - the state-block type could not be registered\n");
  RegisterTARTypes();
  RenderMethod::RegisterType();
  Model::RegisterType();
  if (!AddRenderMethodConstants()) return false;
  if (!ViewPort::InitMatrices()) return false;
  direct3D = D3D8::Direct3DCreate8(D3D8::kSdkVersion);
  if (!direct3D) {
    Print(0, "QXGL::Device::Init - Direct3DCreate8 failed\n");
    return false;
  }
  if (!QueryCaps()) {
    Print(0, "QXGL::Device::Init - the capability query failed\n");
    return false;
  }
  return true;
}

void Device::Shutdown() {
  RemoveRenderMethodConstants();
  ViewPort::RemoveMatrices();
  GlobalSymbolPool().Destroy();
  DestroyRuntimeTypes(ModuleObjectTypeTable());
  DestroyRuntimeTypes(RuntimeAllocTypeTable());
  // The contexts go before the Direct3D object, because the destructor of an opened window context
  // releases the Direct3D device.
  while (contexts) {
    RenderContext* context = contexts;
    // The head moves on first, since the context's next pointer is gone once it is destroyed.
    contexts = context->next;
    Destroy(context);
  }
  currentContext = nullptr;
  currentTextureContext = nullptr;
  activeContext = nullptr;
  if (direct3D) direct3D->Release();
  direct3D = nullptr;
  initialised = false;
}

DeviceContext* Device::CreateContext() {
  auto* context = NewContext<DeviceContext>(this, contexts, "QXGL::Device::CreateContext");
  if (context) SetCurrentContext(context);
  return context;
}

TextureRenderContext* Device::CreateTextureRenderContext() {
  return NewContext<TextureRenderContext>(this, contexts, "QXGL::Device::CreateTextureRenderContext");
}

bool Device::Unlink(RenderContext* context, const char* caller) {
  // Walks the pointers that lead to each context rather than the contexts, so the head and a later
  // member are unlinked in the same way.
  for (RenderContext** link = &contexts; *link; link = &(*link)->next) {
    if (*link != context) continue;
    *link = context->next;
    context->next = nullptr;
    return true;
  }
  if (context) Print(0, "%s - not a context of this device\n", caller);
  return false;
}

// The context must already be out of the list. Its size is read first, as the kind cannot be asked
// after the destructor has run.
void Device::Destroy(RenderContext* context) {
  const std::size_t bytes = ContextBytes(context);
  context->~RenderContext();
  Free(context, bytes);
}

void Device::DeleteContext(RenderContext* context) {
  // Unlinking comes first, so the search for a new current context below cannot pick the one being
  // deleted. A context that is not in the list is left untouched.
  if (!Unlink(context, "QXGL::Device::DeleteContext")) return;
  if (activeContext == context) activeContext = nullptr;
  if (currentTextureContext == context) currentTextureContext = nullptr;
  if (currentContext == context) {
    currentContext = nullptr;
    for (RenderContext* c = contexts; c && !currentContext; c = c->next)
      if (c->GetKind() == RenderContext::kWindowContext) currentContext = c;
  }
  Destroy(context);
}

void Device::DeleteTextureRenderContext(TextureRenderContext* context) {
  if (!Unlink(context, "QXGL::Device::DeleteTextureRenderContext")) return;
  if (currentTextureContext == context) currentTextureContext = nullptr;
  // Differs from DeleteContext, which leaves no context active: drawing falls back from the
  // texture to the current context.
  if (activeContext == context) activeContext = currentContext;
  Destroy(context);
}

RenderContext* Device::GetCurrentContext() const { return currentContext; }
TextureRenderContext* Device::GetCurrentTextureContext() const { return currentTextureContext; }
RenderContext* Device::GetActiveContext() const { return activeContext; }

void Device::SetCurrentContext(RenderContext* context) {
  currentContext = context;
  activeContext = context;
}

void Device::SetCurrentTextureContext(TextureRenderContext* context) {
  currentTextureContext = context;
  // Null ends drawing to a texture and hands the active place back to the current context.
  activeContext = context ? context : currentContext;
}

Device* GetDevice() { return globalDevice; }
const Matrix4& GetIdentityMatrix() { return identityMatrix; }

void DeviceExtension::DeleteTextureRenderContext(TextureRenderContext* context) {
  static bool noticePrinted = false;
  // The flag lasts for the whole process, so a call made each frame does not fill the log.
  if (!noticePrinted) {
    noticePrinted = true;
    Print(0, "\n----------------------\n");
    Print(0, "%s has been deprecated\n", "DeviceExtension::DeleteTextureRenderContext");
    Print(0, "and will be removed in QXGL %s.  It has been replaced\n", "4.09.00");
    Print(0, "by %s, so please change\n", "Device::DeleteTextureRenderContext");
    Print(0, "your code over now so you won't get broken when the old function is removed.\n");
    Print(0, "----------------------\n\n");
  }
  if (Device* device = GetDevice()) device->DeleteTextureRenderContext(context);
}

}  // namespace QXGL
