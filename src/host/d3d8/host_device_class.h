#pragma once
// The host's device, private to src/host/d3d8: one class whose work is kept
// in one file per concern (host_device.cpp: lifetime, cooperation and reset;
// device_presentation.cpp, device_targets.cpp, device_states.cpp,
// device_draws.cpp, device_shaders.cpp).

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "host/d3d8/fixed_function.h"
#include "host/d3d8/gl.h"
#include "host/d3d8/host_device.h"
#include "host/d3d8/resources.h"
#include "host/d3d8/shader_program.h"
#include "host/d3d8/window_check.h"

namespace D3D8 {

inline constexpr uint32_t kMaxResourceBytes = 0x10000000;  // larger asks: out of video memory
inline constexpr uint32_t kVertexShaderConstants = 96;
inline constexpr uint32_t kMaxShaderTokens = 0x10000;
inline constexpr uint32_t kFirstShaderHandle = 0x10001;  // above every vertex format code
inline constexpr uint32_t kMaxStreams = 16;               // stream selectors of a declaration

inline uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline Matrix Identity() {
  Matrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

inline bool Contains(const std::vector<Format>& formats, Format format) {
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

struct VertexShaderRecord {
  std::vector<uint32_t> declaration;
  bool translated = false;  // made with a function
  VertexLayout layout;      // without a function: the fixed-function pipeline's inputs
  ShaderInputs inputs;      // with a function: the translated program's
};

// What a draw feeds its program: the fixed-function pipeline's vertex
// elements, or a translated vertex shader's input registers.
struct DrawInputs {
  VertexLayout layout;
  const ShaderInputs* shader = nullptr;
  // One bit per stream the inputs read.
  uint32_t Streams() const;
};

class HostDevice final : public Counted<Device> {
 public:
  HostDevice(Direct3D* owner, const AdapterProfile& profile, const CreationParameters& creation, CoreRef core)
      : owner(owner), profile(profile), creation(creation), core(std::move(core)) {
    owner->AddRef();
    this->core->device = this;
  }

  // Makes the GL objects and the presentation's surfaces.
  Result Start(PresentParameters* parameters);

  Result TestCooperativeLevel() override;
  uint32_t GetAvailableTextureMem() override { return profile.videoMemory; }
  Result GetDirect3D(Direct3D** direct3D) override {
    if (!direct3D) return D3DERR_INVALIDCALL;
    owner->AddRef();
    *direct3D = owner;
    return D3D_OK;
  }
  Result GetDeviceCaps(Caps* caps) override {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = profile.caps;
    caps->AdapterOrdinal = creation.AdapterOrdinal;
    return D3D_OK;
  }
  Result GetDisplayMode(DisplayMode* mode) override;
  Result GetCreationParameters(CreationParameters* parameters) override {
    if (!parameters) return D3DERR_INVALIDCALL;
    *parameters = creation;
    return D3D_OK;
  }
  Result Reset(PresentParameters* parameters) override;
  Result Present(const Rect* source, const Rect* destination, host::Window* windowOverride,
                 const void* dirtyRegion) override;
  Result GetBackBuffer(uint32_t index, uint32_t type, Surface** surface) override;

  Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                       Texture** texture) override;
  Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                            VertexBuffer** buffer) override;
  Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IndexBuffer** buffer) override;
  Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                                   Surface** surface) override;
  Result SetRenderTarget(Surface* renderTarget, Surface* depthStencil) override;
  Result GetRenderTarget(Surface** surface) override { return Hand(renderTarget, surface); }
  Result GetDepthStencilSurface(Surface** surface) override {
    return Hand(depthStencil, surface);
  }

  Result BeginScene() override;
  Result EndScene() override;
  Result Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil) override;
  Result SetTransform(TransformStateType state, const Matrix* matrix) override;
  Result GetTransform(TransformStateType state, Matrix* matrix) override;
  Result SetViewport(const Viewport* viewport) override;
  Result GetViewport(Viewport* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = viewport;
    return D3D_OK;
  }
  Result SetMaterial(const Material* value) override {
    if (!value) return D3DERR_INVALIDCALL;
    BeforeChange(std::memcmp(&material, value, sizeof material) != 0);
    material = *value;
    return D3D_OK;
  }
  Result GetMaterial(Material* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = material;
    return D3D_OK;
  }
  Result SetLight(uint32_t index, const Light* light) override;
  Result GetLight(uint32_t index, Light* light) override;
  Result LightEnable(uint32_t index, int32_t enable) override;
  Result GetLightEnable(uint32_t index, int32_t* enable) override;
  Result SetRenderState(RenderStateType state, uint32_t value) override;
  Result GetRenderState(RenderStateType state, uint32_t* value) override;
  Result SetTexture(uint32_t stage, BaseTexture* texture) override;
  Result GetTexture(uint32_t stage, BaseTexture** texture) override;
  Result SetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t value) override;
  Result GetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t* value) override;

  Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
  Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                              uint32_t primitiveCount) override;
  Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                         uint32_t stride) override;
  Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                uint32_t primitiveCount, const void* indices, Format indexFormat,
                                const void* vertices, uint32_t stride) override;

  Result CreateVertexShader(const uint32_t* declaration, const uint32_t* function, uint32_t* handle,
                            uint32_t usage) override;
  Result SetVertexShader(uint32_t handle) override;
  Result GetVertexShader(uint32_t* handle) override {
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = vertexShader;
    return D3D_OK;
  }
  Result DeleteVertexShader(uint32_t handle) override;
  Result SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) override;
  Result CreatePixelShader(const uint32_t* function, uint32_t* handle) override;
  Result SetPixelShader(uint32_t handle) override;
  Result GetPixelShader(uint32_t* handle) override {
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = pixelShader;
    return D3D_OK;
  }
  Result DeletePixelShader(uint32_t handle) override;
  Result SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count) override;
  Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) override;
  Result SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) override;
  Result SetPaletteEntries(uint32_t number, const PaletteEntry* entries) override;
  Result GetPaletteEntries(uint32_t number, PaletteEntry* entries) override;
  Result SetCurrentTexturePalette(uint32_t number) override;
  Result GetCurrentTexturePalette(uint32_t* number) override {
    if (!number) return D3DERR_INVALIDCALL;
    *number = core->currentPalette;
    return D3D_OK;
  }

  void Lose(uint32_t answers, uint32_t failures);

  void BeginInstances() override { batching = true; }
  void EndInstances() override {
    DrawKept();
    batching = false;
  }
  uint64_t DriverDrawCalls() const override { return driverDrawCalls; }
  // Draws the kept instance draws: before anything they use changes or is read.
  void DrawKept();
  // The kept draws' vertex or index buffer is about to be written: its bytes
  // as the kept draws read them are kept.
  void BeforeBufferWrite(const void* buffer, const std::vector<uint8_t>& bytes);

 private:
  enum class Cooperation { kOperational, kLost, kNotReset };

  ~HostDevice() override;
  static Result Hand(Surface* held, Surface** out);
  Result CheckPresentation(PresentParameters* parameters) const;
  Result MakeSurfaces(const PresentParameters& parameters);
  void DefaultStates();
  void DropBindings();
  void BindTargets();
  // Sets up OpenGL for a draw; false when no program can draw it. instanced:
  // the program takes each instance's world-view-projection matrix.
  bool ApplyDrawState(const DrawInputs& inputs, bool instanced = false);
  // Draws what is kept when change is true: a state the kept draws use is
  // about to change.
  void BeforeChange(bool change = true) {
    if (change && !keptDraws.empty()) DrawKept();
  }
  // Whether an indexed draw with these inputs and the current states may be
  // kept for an instanced draw.
  bool Batchable(const DrawInputs& inputs) const;
  // Stream 0's vertices come from the buffer bound to GL_ARRAY_BUFFER with
  // the stride given; the other streams' from their stream sources.
  void SetVertexAttributes(const DrawInputs& inputs, uint32_t stride, uintptr_t base);
  void EnableInput(uint32_t location);
  void DisableInput(uint32_t location, const float constant[4]);
  void SetShaderAttributes(const ShaderInputs& inputs, uint32_t stride, uintptr_t base);
  // Binds the stream's buffer to GL_ARRAY_BUFFER for the attributes of one
  // of the other streams; its stride.
  uint32_t BindOtherStream(uint32_t stream);
  // False (with a debug line naming the caller) when a stream the inputs read
  // has no buffer or ends before vertex end; stream 0 is checked unless the
  // caller's memory feeds it.
  bool StreamsHold(const char* caller, const DrawInputs& inputs, uint64_t end, bool userStream0) const;
  // A draw from the caller's memory leaves stream 0 and the index buffer unset.
  void UnsetUserMemoryBindings();
  // The inputs of the current vertex shader; false when it cannot be drawn.
  bool CurrentLayout(DrawInputs* inputs);
  Result CheckDraw(PrimitiveType type, uint32_t primitiveCount, uint32_t* vertices);
  bool MakeShader(const char* caller, std::span<const uint32_t> tokens, uint32_t handle);
  // Shows the back buffer in the device window when a display exists, paced
  // by the presentation interval.
  void ShowFrame();
  host::Window* PresentationWindow() const;
  // Refreshes of the display per frame (0: at once).
  int SwapInterval() const;
  // Through the window's OpenGL surface, or copied into the window's own.
  // check: the window check's frame, written on its way.
  bool SwapIntoWindow(bool check);
  bool CopyIntoWindow(host::Window* window);
  void Pace();

  Direct3D* owner;
  const AdapterProfile& profile;
  CreationParameters creation;
  CoreRef core;
  PresentParameters present{};
  Cooperation cooperation = Cooperation::kOperational;
  uint32_t lostAnswers = 0, failingResets = 0;
  bool inScene = false;
  std::vector<uint8_t> frame;
  std::chrono::steady_clock::time_point nextFrame{};

  HostSurface* backBuffer = nullptr;
  HostSurface* autoDepthStencil = nullptr;
  HostSurface* renderTarget = nullptr;  // held
  HostSurface* depthStencil = nullptr;  // held, may be null
  // What the draw framebuffer has attached: a held target cannot go away
  // while attached, and every change of target clears this.
  const HostSurface* attachedColour = nullptr;
  const HostSurface* attachedDepth = nullptr;

  uint32_t renderStates[kRenderStateCount] = {};
  uint32_t stageStates[kMaxTextureStages][kTextureStageStateCount] = {};
  Matrix view = Identity(), projection = Identity();
  Matrix textureTransforms[kMaxTextureStages];
  std::map<uint32_t, Matrix> worlds;
  Viewport viewport{};
  Material material{};
  struct LightSlot {
    Light light;
    bool enabled;
  };
  std::map<uint32_t, LightSlot> lights;
  BaseTexture* textures[kMaxTextureStages] = {};  // held
  HostVertexBuffer* streams[kMaxStreams] = {};  // held
  uint32_t streamStrides[kMaxStreams] = {};
  HostIndexBuffer* indices = nullptr;  // held
  uint32_t baseVertexIndex = 0;
  uint32_t vertexShader = 0, pixelShader = 0;
  // The layout of the vertex format drawn last (0: none yet).
  uint32_t lastFvf = 0;
  VertexLayout lastFvfLayout;
  uint32_t nextVertexShader = kFirstShaderHandle, nextPixelShader = kFirstShaderHandle;
  std::map<uint32_t, VertexShaderRecord> vertexShaders;
  std::set<uint32_t> pixelShaders;
  float vertexConstants[kVertexShaderConstants][4] = {};
  float pixelConstants[kPixelShaderConstantCount][4] = {};
  bool pixelShaderNoticePrinted = false;
  ShaderPrograms shaderPrograms;

  WindowCheck windowCheck;

  GLuint framebuffer = 0, presentFramebuffer = 0, vertexArray = 0, streamingVertices = 0, streamingIndices = 0;
  // The vertex array's enabled inputs and the constant each disabled input
  // was last given (a bit per input), so a draw only sends what changes. An
  // input's constant is forgotten when its array is enabled.
  uint32_t enabledInputs = 0, knownConstants = 0;
  float inputConstants[kVertexShaderInputCount][4] = {};
  FixedFunctionProgram program;

  // Instance batches: indexed draws kept in their order, each with its
  // index range, index base and world-view-projection matrix; drawn as one
  // instanced driver call per run of equal index ranges and bases.
  struct KeptDraw {
    uint32_t startIndex, indexCount, baseVertex;
  };
  // The vertex or index buffer of the kept draws and, once it was written
  // after they were kept, the bytes they read from it: a later draw whose
  // buffer holds the same bytes again joins them, as a dynamic stream
  // filled for each instance does.
  struct KeptSource {
    const void* buffer = nullptr;
    bool copied = false;
    std::vector<uint8_t> bytes;
    // Whether the buffer's bytes now differ from those the kept draws read.
    bool Changed(const std::vector<uint8_t>& now) {
      if (!copied) return false;
      if (bytes != now) return true;
      copied = false;
      return false;
    }
  };
  KeptSource keptVertices, keptIndices;
  bool batching = false;
  PrimitiveType keptType = D3DPT_TRIANGLELIST;
  DrawInputs keptInputs;
  std::vector<KeptDraw> keptDraws;
  std::vector<Matrix> keptMatrices;
  GLuint instanceMatrices = 0;
  size_t instanceMatrixCapacity = 0;
  uint64_t driverDrawCalls = 0;
};

}  // namespace D3D8
