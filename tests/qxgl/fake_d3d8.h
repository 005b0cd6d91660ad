/*
 * Lets the graphics library run in tests without a graphics card. FakeDirect3D::Create stands in
 * for the creation function, its CreateDevice makes a FakeDevice, and the device makes surfaces
 * and buffers, each with its own reference count starting at one. They all write to the one record
 * behind Log(), which works in both directions: tests read what was done, and set fields such as
 * lost or failingCreates to steer the answers. Nothing here clears that record, so a test has to
 * clear it or compare with earlier counts.
 */
#pragma once
// A Direct3D object for the graphics library's tests: adapter questions are
// answered by the host's object from the installed adapter profile; devices
// are kept in memory (buffers are byte arrays, the back buffer one colour),
// record the render states written to them, and can be made lost. A reset
// fails, as the real device's does, while any default-pool resource or kept
// surface is still held, so a test sees what the library forgot to release.

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/d3d8/adapter_profile.h"
#include "host/d3d8/direct3d.h"

namespace qxgltest {

using namespace D3D8;

// A device call other than a render state, with up to three of its numbers.
struct FakeDeviceCall {
  // The meaning of the three numbers depends on the call; numbers a call does not supply stay 0.
  // Pointers are recorded only as 1 for set and 0 for null, so entries can be compared without
  // knowing addresses.
  std::string name;
  uint32_t a = 0, b = 0, c = 0;
  bool operator==(const FakeDeviceCall&) const = default;
};

// Vertices of count primitives of the type.
inline uint32_t VerticesOf(PrimitiveType type, uint32_t count) {
  // Four triangles take 12 vertices as a list but 6 as a strip or fan, where each triangle after
  // the first adds one. Points fall to the default, one vertex each. DrawPrimitiveUP relies on
  // this to know how much memory to copy.
  switch (type) {
    case D3DPT_LINELIST: return 2 * count;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return 3 * count;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return count + 2;
    default: return count;
  }
}

// Most fields record what the library did. The fields lost, lostAnswers, failingCreates and
// adapters are inputs that a test sets to change how the fakes answer.
struct FakeDeviceLog {
  // Render states are kept apart from the other calls, in the order written and with repeats, so a
  // test can see redundant writes as well as the final value. The order between a render state and
  // another call is not recorded.
  std::vector<std::pair<RenderStateType, uint32_t>> states;
  std::vector<FakeDeviceCall> calls;
  std::vector<Light> lights;  // as SetLight gave them
  std::vector<Color> clears;
  // The vertices of each user-memory draw, as bytes.
  std::vector<std::vector<uint8_t>> userVertices;
  std::vector<Matrix> worlds;  // as SetTransform gave the world matrix
  std::vector<std::pair<uint32_t, uint32_t>> vertexConstants;  // (register, count) of each write
  // Only successes are counted: a refused device creation, a refused reset or a present on a lost
  // device leaves these unchanged.
  int creates = 0, resets = 0, presents = 0;
  uint32_t behaviour = 0;
  PresentParameters present{};
  // Has to be zero for Reset to succeed. Buffers in other pools are not counted, so they may be
  // held across a reset.
  int liveResources = 0;  // default-pool buffers and kept surfaces
  // Vertex and pixel shaders together: one up for each creation, one down for each deletion,
  // whatever the handle.
  int liveShaders = 0;
  uint32_t lostAnswers = 0;  // TestCooperativeLevel answers DEVICELOST this often
  // Stays set until a Reset succeeds. While it is set, Present fails and TestCooperativeLevel
  // reports the loss.
  bool lost = false;
  int failingCreates = 0;  // the next CreateDevice calls that fail
  // With 0, CreateDevice fails and the adapter count is 0; the other adapter questions still go to
  // the host's object.
  uint32_t adapters = 1;
  int liveDirect3D = 0;  // FakeDirect3D objects not yet released
};

inline FakeDeviceLog& Log() {
  // A static inside an inline function is a single object for the whole program, so the library
  // code under test and all test files see the same record.
  static FakeDeviceLog log;
  return log;
}

// A surface without pixels, there to be counted. It adds itself to the live resources when made
// and leaves them with its last Release, so one that is kept prevents a reset.
class FakeSurface final : public Surface {
 public:
  explicit FakeSurface(Device* device) : device(device) { ++Log().liveResources; }
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override {
    // Returns the remaining count as long as somebody still holds the object. Past this line the
    // last reference is gone, and no member may be touched after the delete.
    if (--references) return references;
    --Log().liveResources;
    delete this;
    return 0;
  }
  // The comma runs the assignment first and then returns D3D_OK; other one-line methods here use
  // the same form.
  Result GetDevice(Device** out) override { return *out = device, D3D_OK; }
  Result GetDesc(SurfaceDesc*) override { return D3D_OK; }
  // There is no pixel memory to hand out, so a lock is refused.
  Result LockRect(LockedRect*, const Rect*, uint32_t) override { return D3DERR_INVALIDCALL; }
  Result UnlockRect() override { return D3D_OK; }

 private:
  Device* device;
  uint32_t references = 1;
};

// One implementation for vertex and index buffers, which differ only in the interface they
// implement and in the description structure they fill.
template <typename Base, typename Desc>
class FakeBuffer final : public Base {
 public:
  FakeBuffer(Device* device, uint32_t length, uint32_t usage, Pool pool)
      : bytes(length), usage(usage), pool(pool), device(device) {
    // The pool decides whether the buffer counts, and Release repeats the same test. The two have
    // to agree, or the live count would drift and later resets would be wrongly refused or
    // allowed.
    if (pool == D3DPOOL_DEFAULT) ++Log().liveResources;
  }
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override {
    if (--references) return references;
    if (pool == D3DPOOL_DEFAULT) --Log().liveResources;
    delete this;
    return 0;
  }
  Result GetDevice(Device** out) override { return *out = device, D3D_OK; }
  Result GetDesc(Desc* desc) override {
    // Zeroed first, so description fields that the fake does not track read as 0 and not as
    // leftover memory.
    std::memset(desc, 0, sizeof *desc);
    desc->Usage = usage;
    desc->Pool = pool;
    desc->Size = static_cast<uint32_t>(bytes.size());
    return D3D_OK;
  }
  Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override {
    // The offset is tested first so that the subtraction cannot wrap below zero. In a buffer of
    // 100 bytes, offset 40 allows a size of up to 60. A size of 0 is accepted at any offset up to
    // the end.
    if (offset > bytes.size() || (size && size > bytes.size() - offset)) return D3DERR_INVALIDCALL;
    // Kept so a test can see how the buffer was last locked; a refused lock does not change it.
    lastLockFlags = flags;
    *data = bytes.data() + offset;
    return D3D_OK;
  }
  Result Unlock() override { return D3D_OK; }

  // The memory Lock hands out, zero-filled at creation and public, so tests can read what was
  // written through the pointer.
  std::vector<uint8_t> bytes;
  uint32_t usage;
  Pool pool;
  uint32_t lastLockFlags = 0;

 private:
  Device* device;
  uint32_t references = 1;
};

using FakeVertexBuffer = FakeBuffer<VertexBuffer, VertexBufferDesc>;
using FakeIndexBuffer = FakeBuffer<IndexBuffer, IndexBufferDesc>;

class FakeDevice final : public Device {
 public:
  // The device holds a reference to the object that made it and gives it back in its last Release,
  // so the owner outlives the device even if the library lets go of it first.
  FakeDevice(Direct3D* owner, CreationParameters creation) : owner(owner), creation(creation) { owner->AddRef(); }
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override {
    if (--references) return references;
    owner->Release();
    delete this;
    return 0;
  }
  Result TestCooperativeLevel() override {
    // A lost device goes through two answers. With lostAnswers at 2 the calls return DEVICELOST,
    // DEVICELOST and then DEVICENOTRESET each time until Reset clears the flag, so code that waits
    // for the device can be tested without a delay.
    if (!Log().lost) return D3D_OK;
    if (Log().lostAnswers) {
      --Log().lostAnswers;
      return D3DERR_DEVICELOST;
    }
    return D3DERR_DEVICENOTRESET;
  }
  // 64 shifted by 20 bits is 64 megabytes in bytes, a fixed answer however much has been created.
  uint32_t GetAvailableTextureMem() override { return 64u << 20; }
  Result GetDirect3D(Direct3D** out) override {
    // The caller receives its own reference and has to release it, or the owner stays alive and
    // liveDirect3D shows it.
    owner->AddRef();
    return *out = owner, D3D_OK;
  }
  // Asks for adapter 0 as a hardware device, whatever the device was created with.
  Result GetDeviceCaps(Caps* caps) override { return owner->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps); }
  Result GetDisplayMode(DisplayMode* mode) override { return owner->GetAdapterDisplayMode(0, mode); }
  Result GetCreationParameters(CreationParameters* out) override { return *out = creation, D3D_OK; }
  Result Reset(PresentParameters* parameters) override {
    // Comes before the counting, so a refused reset changes neither the count, the stored
    // parameters nor the lost flag. The library has to release its default-pool buffers and
    // surfaces first and create them again afterwards.
    if (Log().liveResources) return D3DERR_INVALIDCALL;
    ++Log().resets;
    Log().present = *parameters;
    Log().lost = false;
    return D3D_OK;
  }
  Result Present(const Rect*, const Rect*, host::Window*, const void*) override {
    if (Log().lost) return D3DERR_DEVICELOST;
    ++Log().presents;
    return D3D_OK;
  }
  // Each call makes a new surface with one reference for the caller, so two calls need two
  // releases before a reset is possible.
  Result GetBackBuffer(uint32_t, uint32_t, Surface** surface) override {
    *surface = new FakeSurface(this);
    return D3D_OK;
  }
  Result CreateTexture(uint32_t, uint32_t, uint32_t, uint32_t, Format, Pool, Texture**) override {
    // Textures cannot be created on this device, so tests that go through here see the library's
    // handling of a refusal.
    return D3DERR_NOTAVAILABLE;
  }
  Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t, Pool pool, VertexBuffer** buffer) override {
    *buffer = new FakeVertexBuffer(this, length, usage, pool);
    return D3D_OK;
  }
  Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format, Pool pool, IndexBuffer** buffer) override {
    *buffer = new FakeIndexBuffer(this, length, usage, pool);
    return D3D_OK;
  }
  Result CreateDepthStencilSurface(uint32_t, uint32_t, Format, uint32_t, Surface**) override {
    return D3DERR_NOTAVAILABLE;
  }
  Result SetRenderTarget(Surface*, Surface*) override { return D3D_OK; }
  // Goes through GetBackBuffer, so a render target that was asked for is a counted surface as well
  // and has to be released before a reset.
  Result GetRenderTarget(Surface** surface) override { return GetBackBuffer(0, 0, surface); }
  Result GetDepthStencilSurface(Surface** surface) override {
    *surface = new FakeSurface(this);
    return D3D_OK;
  }
  Result BeginScene() override { return D3D_OK; }
  Result EndScene() override { return D3D_OK; }
  Result Clear(uint32_t, const Rect*, uint32_t, Color color, float, uint32_t) override {
    // Only the colour is kept; the rectangles, flags, depth and stencil values are dropped.
    Log().clears.push_back(color);
    return D3D_OK;
  }
  Result SetTransform(TransformStateType state, const Matrix* matrix) override {
    // View and projection transforms are accepted without a trace, and a null matrix is ignored.
    if (state == D3DTS_WORLD && matrix) Log().worlds.push_back(*matrix);
    return D3D_OK;
  }
  // This and the other getters of device state below report success but leave the caller's output
  // as it was. A test that needs a current value has to take the last write from the log.
  Result GetTransform(TransformStateType, Matrix*) override { return D3D_OK; }
  Result SetViewport(const Viewport*) override { return D3D_OK; }
  Result GetViewport(Viewport*) override { return D3D_OK; }
  Result SetMaterial(const Material*) override { return D3D_OK; }
  Result GetMaterial(Material*) override { return D3D_OK; }
  Result SetLight(uint32_t index, const Light* light) override {
    // The index goes into the general list and the light into its own, one entry each per call, so
    // the nth SetLight call belongs to the nth light.
    Log().calls.push_back({"SetLight", index});
    Log().lights.push_back(*light);
    return D3D_OK;
  }
  Result GetLight(uint32_t, Light*) override { return D3D_OK; }
  Result LightEnable(uint32_t, int32_t) override { return D3D_OK; }
  Result GetLightEnable(uint32_t, int32_t*) override { return D3D_OK; }
  Result SetRenderState(RenderStateType state, uint32_t value) override {
    Log().states.emplace_back(state, value);
    return D3D_OK;
  }
  Result GetRenderState(RenderStateType, uint32_t*) override { return D3D_OK; }
  Result SetTexture(uint32_t stage, BaseTexture* texture) override {
    Log().calls.push_back({"SetTexture", stage, texture != nullptr});
    return D3D_OK;
  }
  Result GetTexture(uint32_t, BaseTexture**) override { return D3D_OK; }
  Result SetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t value) override {
    // The only record of stage states, since the device does not store them: a is the stage, b the
    // state and c the value.
    Log().calls.push_back({"SetTextureStageState", stage, type, value});
    return D3D_OK;
  }
  Result GetTextureStageState(uint32_t, TextureStageStateType, uint32_t*) override { return D3D_OK; }
  Result DrawPrimitive(PrimitiveType type, uint32_t start, uint32_t count) override {
    Log().calls.push_back({"DrawPrimitive", type, start, count});
    return D3D_OK;
  }
  Result DrawIndexedPrimitive(PrimitiveType type, uint32_t, uint32_t, uint32_t, uint32_t count) override {
    // Here the second number is the primitive count, whereas DrawPrimitive has the start vertex
    // there and the count third.
    Log().calls.push_back({"DrawIndexedPrimitive", type, count});
    return D3D_OK;
  }
  Result DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride) override {
    Log().calls.push_back({"DrawPrimitiveUP", type, count, stride});
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    // The bytes are copied because the caller's memory need not live past the call. The size is
    // computed as size_t to keep the product from wrapping at 32 bits: two listed triangles with a
    // stride of 24 give 6 * 24 = 144 bytes.
    Log().userVertices.emplace_back(bytes, bytes + size_t{VerticesOf(type, count)} * stride);
    return D3D_OK;
  }
  Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t, uint32_t vertices, uint32_t count, const void*,
                                Format, const void*, uint32_t) override {
    // Records the number of vertices and primitives, but unlike DrawPrimitiveUP keeps neither the
    // vertex nor the index data.
    Log().calls.push_back({"DrawIndexedPrimitiveUP", type, vertices, count});
    return D3D_OK;
  }
  Result CreateVertexShader(const uint32_t*, const uint32_t*, uint32_t* handle, uint32_t) override {
    // Succeeds for whatever code it is given, as the code is not read. A shader refused in a test
    // was therefore refused by the library before this call.
    ++Log().liveShaders;
    *handle = nextHandle += 2;
    return D3D_OK;
  }
  Result SetVertexShader(uint32_t handle) override {
    Log().calls.push_back({"SetVertexShader", handle});
    return D3D_OK;
  }
  Result GetVertexShader(uint32_t*) override { return D3D_OK; }
  Result DeleteVertexShader(uint32_t) override { return --Log().liveShaders, D3D_OK; }
  Result SetVertexShaderConstant(uint32_t reg, const void*, uint32_t count) override {
    // Keeps where and how many constants were written, not their values. Pixel shader constants
    // are not recorded at all.
    Log().vertexConstants.emplace_back(reg, count);
    return D3D_OK;
  }
  Result CreatePixelShader(const uint32_t*, uint32_t* handle) override {
    ++Log().liveShaders;
    *handle = nextHandle += 2;
    return D3D_OK;
  }
  Result SetPixelShader(uint32_t handle) override {
    Log().calls.push_back({"SetPixelShader", handle});
    return D3D_OK;
  }
  Result GetPixelShader(uint32_t*) override { return D3D_OK; }
  Result DeletePixelShader(uint32_t) override { return --Log().liveShaders, D3D_OK; }
  Result SetPixelShaderConstant(uint32_t, const void*, uint32_t) override { return D3D_OK; }
  Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) override {
    // The buffer is noted only as present or absent, with the stream before it and the stride
    // after it.
    Log().calls.push_back({"SetStreamSource", stream, buffer != nullptr, stride});
    return D3D_OK;
  }
  Result SetIndices(IndexBuffer* buffer, uint32_t base) override {
    Log().calls.push_back({"SetIndices", buffer != nullptr, base});
    return D3D_OK;
  }

 private:
  Direct3D* owner;
  CreationParameters creation;
  uint32_t references = 1;
  // Raised by 2 before use, so the first handle is 0x10003, the next 0x10005, and all of them are
  // odd. Vertex and pixel shaders draw on the same counter, so no two handles of a device are
  // equal. Direct3D 8 passes vertex shader handles and vertex format codes through the same
  // parameter, and the low bit is reserved in format codes.
  uint32_t nextHandle = 0x10001;
};

// Answers adapter questions through the host's object (from the installed
// profile) and makes FakeDevices.
class FakeDirect3D final : public Direct3D {
 public:
  static Direct3D* Create(uint32_t sdkVersion) {
    // Direct3DCreate8 would call the installed function, which is this one, and recurse without
    // end. It is removed for the one call that makes the host's object and installed again right
    // after, even when that call returned null. Calling Create thus also leaves the fake
    // installed.
    SetDirect3DCreateFunction(nullptr);
    Direct3D* host = Direct3DCreate8(sdkVersion);
    SetDirect3DCreateFunction(Create);
    return host ? new FakeDirect3D(host) : nullptr;
  }
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override {
    if (--references) return references;
    // The wrapper owns the host object it was given and passes on one release, when its own last
    // reference goes.
    host->Release();
    delete this;
    return 0;
  }
  // Comes from the record and not from the host, so a test can pretend there is no adapter without
  // changing the profile.
  uint32_t GetAdapterCount() override { return Log().adapters; }
  Result GetAdapterIdentifier(uint32_t a, uint32_t f, AdapterIdentifier* i) override {
    return host->GetAdapterIdentifier(a, f, i);
  }
  uint32_t GetAdapterModeCount(uint32_t a) override { return host->GetAdapterModeCount(a); }
  Result EnumAdapterModes(uint32_t a, uint32_t m, DisplayMode* d) override { return host->EnumAdapterModes(a, m, d); }
  Result GetAdapterDisplayMode(uint32_t a, DisplayMode* d) override { return host->GetAdapterDisplayMode(a, d); }
  Result CheckDeviceType(uint32_t a, DeviceType t, Format d, Format b, int32_t w) override {
    return host->CheckDeviceType(a, t, d, b, w);
  }
  Result CheckDeviceFormat(uint32_t a, DeviceType t, Format f, uint32_t u, ResourceType r, Format c) override {
    return host->CheckDeviceFormat(a, t, f, u, r, c);
  }
  Result CheckDepthStencilMatch(uint32_t a, DeviceType t, Format f, Format r, Format d) override {
    return host->CheckDepthStencilMatch(a, t, f, r, d);
  }
  Result GetDeviceCaps(uint32_t a, DeviceType t, Caps* c) override { return host->GetDeviceCaps(a, t, c); }
  Result CreateDevice(uint32_t adapter, DeviceType type, host::Window* window, uint32_t behaviour,
                      PresentParameters* parameters, Device** device) override {
    *device = nullptr;
    // The output is already null at this point, so no failure leaves the caller with a stale
    // pointer. This test comes before the countdown, so a refusal for lack of an adapter or window
    // does not use up a planned failure.
    if (!Log().adapters || !window) return D3DERR_NOTAVAILABLE;
    // With failingCreates at 2 the next two attempts fail and the third succeeds, which lets a
    // test follow the library through its retries with other settings.
    if (Log().failingCreates > 0) {
      --Log().failingCreates;
      return D3DERR_NOTAVAILABLE;
    }
    ++Log().creates;
    // Behaviour and parameters are those of the last successful creation; a later Reset replaces
    // the parameters only.
    Log().behaviour = behaviour;
    Log().present = *parameters;
    *device = new FakeDevice(this, {adapter, type, window, behaviour});
    return D3D_OK;
  }

 private:
  // Private, so the object is made only through Create and always wraps a host object that exists.
  explicit FakeDirect3D(Direct3D* host) : host(host) { ++Log().liveDirect3D; }
  // Runs only from the last Release, so liveDirect3D back at its starting value means that the
  // library and its devices let go of all their references.
  ~FakeDirect3D() override { --Log().liveDirect3D; }
  Direct3D* host;
  uint32_t references = 1;
};

// A plain adapter: 32- and 16-bit modes and pairs, the usual texture and
// depth formats, hardware transform, both presentation intervals.
inline AdapterProfile StandardProfile() {
  // Returned by value, so a test can change single capabilities before installing the profile.
  // Whatever is not set below keeps AdapterProfile's own defaults.
  AdapterProfile profile;
  profile.description = "Test adapter";
  profile.vendorId = 0x1234;
  profile.deviceId = 0x0001;
  // The current mode also appears in the list of modes below, so a search of the list for the
  // desktop mode finds it.
  profile.currentMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
  profile.modes = {{640, 480, 60, D3DFMT_R5G6B5}, {640, 480, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}};
  // Display and back buffer formats are equal in both pairs, so no full-screen pair mixes 16 and
  // 32 bits.
  profile.fullScreenPairs = {{D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8}, {D3DFMT_R5G6B5, D3DFMT_R5G6B5}};
  profile.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4, D3DFMT_DXT1};
  profile.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
  profile.depthStencilFormats = {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8};
  profile.caps.DevCaps = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  profile.caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  profile.caps.MaxActiveLights = 8;
  profile.caps.MaxSimultaneousTextures = 4;
  // Source and destination blending allow one factor each, so a test that needs another has to add
  // it to its own copy.
  profile.caps.SrcBlendCaps = D3DPBLENDCAPS_SRCALPHA;
  profile.caps.DestBlendCaps = D3DPBLENDCAPS_ONE;
  profile.caps.RasterCaps = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_WFOG;
  profile.caps.PrimitiveMiscCaps = D3DPMISCCAPS_COLORWRITEENABLE;
  return profile;
}

}  // namespace qxgltest
