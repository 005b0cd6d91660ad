#include "host/d3d8/host_device.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <span>
#include <thread>
#include <vector>

#include "host/d3d8/fixed_function.h"
#include "host/d3d8/gl.h"
#include "host/d3d8/resources.h"
#include "host/d3d8/shader_program.h"
#include "host/d3d8/shader_tokens.h"
#include "host/d3d8/shader_translator.h"
#include "host/window/video.h"
#include "host/window/window.h"

namespace D3D8 {
namespace {

constexpr uint32_t kMaxResourceBytes = 0x10000000;  // larger asks: out of video memory
constexpr uint32_t kAvailableTextureMemory = 0x10000000;
constexpr uint32_t kVertexShaderConstants = 96;
constexpr uint32_t kMaxShaderTokens = 0x10000;
constexpr uint32_t kFirstShaderHandle = 0x10001;  // above every vertex format code

uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

Matrix Identity() {
  Matrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

bool Contains(const std::vector<Format>& formats, Format format) {
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

GLenum CompareFunction(uint32_t function) {
  static const GLenum kFunctions[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return function <= D3DCMP_ALWAYS ? kFunctions[function] : GL_ALWAYS;
}

GLenum BlendFactor(uint32_t factor) {
  switch (factor) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum BlendEquation(uint32_t operation) {
  switch (operation) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum StencilOperation(uint32_t operation) {
  static const GLenum kOperations[] = {GL_KEEP,      GL_KEEP,   GL_ZERO, GL_REPLACE, GL_INCR,
                                       GL_DECR,      GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return operation <= D3DSTENCILOP_DECR ? kOperations[operation] : GL_KEEP;
}

GLenum AddressMode(uint32_t mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

// Vertices of a draw of count primitives; 0 for an unknown type.
uint32_t VertexCount(PrimitiveType type, uint32_t count) {
  switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return count * 2;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return count * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return count + 2;
    default: return 0;
  }
}

GLenum PrimitiveMode(PrimitiveType type) {
  static const GLenum kModes[] = {GL_POINTS,    GL_POINTS,         GL_LINES,       GL_LINE_STRIP,
                                  GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
  return kModes[type];
}

// The words of a token array up to and including its end token; 0 when
// there is none within the limit or the first token is not a version of the kind.
uint32_t ShaderTokenCount(const uint32_t* function, uint32_t versionKind) {
  if ((function[0] & 0xFFFF0000u) != versionKind) return 0;
  const uint32_t length = ShaderTokenLength(function, kMaxShaderTokens);
  if (length == 0) DebugPrint("ShaderTokenCount: no end token within %u words\n", kMaxShaderTokens);
  return length;
}

// Copies count four-float registers from reg on into a table of size registers.
template <uint32_t size>
Result StoreConstants(float (&table)[size][4], uint32_t reg, const void* data, uint32_t count) {
  if (!data || reg >= size || count > size - reg) return D3DERR_INVALIDCALL;
  std::memcpy(table[reg], data, 16 * static_cast<size_t>(count));
  return D3D_OK;
}

// Forgets a shader handle; the current one becomes none when it was this.
template <class Table>
Result DeleteShader(Table& table, uint32_t handle, uint32_t* current) {
  if (!table.erase(handle)) return D3DERR_INVALIDCALL;
  if (*current == handle) *current = 0;
  return D3D_OK;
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
  uint32_t GetAvailableTextureMem() override { return kAvailableTextureMemory; }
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

 private:
  enum class Cooperation { kOperational, kLost, kNotReset };

  ~HostDevice() override;
  static Result Hand(Surface* held, Surface** out);
  Result CheckPresentation(PresentParameters* parameters) const;
  Result MakeSurfaces(const PresentParameters& parameters);
  void DefaultStates();
  void DropBindings();
  void BindTargets();
  // Sets up OpenGL for a draw; false when no program can draw it.
  bool ApplyDrawState(const DrawInputs& inputs);
  void SetVertexAttributes(const DrawInputs& inputs, uint32_t stride, uintptr_t base);
  void SetShaderAttributes(const ShaderInputs& inputs, uint32_t stride, uintptr_t base);
  // The inputs of the current vertex shader; false when it cannot be drawn.
  bool CurrentLayout(DrawInputs* inputs);
  Result CheckDraw(PrimitiveType type, uint32_t primitiveCount, uint32_t* vertices);
  bool MakeShader(const char* caller, std::span<const uint32_t> tokens, uint32_t handle);
  // Shows the back buffer in the device window when a display exists, paced
  // by the presentation interval.
  void ShowFrame();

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
  HostVertexBuffer* stream = nullptr;              // held
  uint32_t streamStride = 0;
  HostIndexBuffer* indices = nullptr;  // held
  uint32_t baseVertexIndex = 0;
  uint32_t vertexShader = 0, pixelShader = 0;
  uint32_t nextVertexShader = kFirstShaderHandle, nextPixelShader = kFirstShaderHandle;
  std::map<uint32_t, VertexShaderRecord> vertexShaders;
  std::set<uint32_t> pixelShaders;
  float vertexConstants[kVertexShaderConstants][4] = {};
  float pixelConstants[kPixelShaderConstantCount][4] = {};
  bool pixelShaderNoticePrinted = false;
  ShaderPrograms shaderPrograms;

  GLuint framebuffer = 0, vertexArray = 0, streamingVertices = 0, streamingIndices = 0;
  FixedFunctionProgram program;
};

HostDevice::~HostDevice() {
  DropBindings();
  if (renderTarget) renderTarget->Release();
  if (depthStencil) depthStencil->Release();
  core->device = nullptr;
  if (core->MakeCurrent()) {
    program.Destroy();
    shaderPrograms.Destroy();
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteBuffers(1, &streamingVertices);
    glDeleteBuffers(1, &streamingIndices);
  }
  if (backBuffer) {
    backBuffer->Release();
    DebugPrint("device released\n");
  }
  if (autoDepthStencil) autoDepthStencil->Release();
  core->gl.reset();
  owner->Release();
}

Result HostDevice::Hand(Surface* held, Surface** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = held;
  if (held) held->AddRef();
  return held ? D3D_OK : D3DERR_NOTFOUND;
}

Result HostDevice::CheckPresentation(PresentParameters* parameters) const {
  PresentParameters& p = *parameters;
  if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC || p.BackBufferCount > 3 ||
      p.MultiSampleType != D3DMULTISAMPLE_NONE)
    return D3DERR_INVALIDCALL;
  if (p.SwapEffect >= D3DSWAPEFFECT_COPY && p.BackBufferCount > 1) return D3DERR_INVALIDCALL;
  host::Window* window = p.hDeviceWindow ? p.hDeviceWindow : creation.hFocusWindow;
  if (p.Windowed) {
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = profile.currentMode.Format;
    if (p.BackBufferFormat != profile.currentMode.Format || p.FullScreen_RefreshRateInHz != 0 ||
        p.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT)
      return D3DERR_INVALIDCALL;
    int width = 0, height = 0;
    if ((p.BackBufferWidth == 0 || p.BackBufferHeight == 0) && host::getClientSize(window, &width, &height)) {
      if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<uint32_t>(width);
      if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<uint32_t>(height);
    }
  } else {
    const bool paired = std::any_of(profile.fullScreenPairs.begin(), profile.fullScreenPairs.end(),
                                    [&](const auto& pair) { return pair.second == p.BackBufferFormat; });
    const uint32_t interval = p.FullScreen_PresentationInterval;
    const bool intervalOffered = interval == D3DPRESENT_INTERVAL_DEFAULT ||
                                 ((interval & (interval - 1)) == 0 && (profile.caps.PresentationIntervals & interval));
    if (!paired || !intervalOffered) return D3DERR_INVALIDCALL;
  }
  if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0 || p.BackBufferWidth > 16384 ||
      p.BackBufferHeight > 16384 || !Contains(profile.renderTargetFormats, p.BackBufferFormat))
    return D3DERR_INVALIDCALL;
  if (p.EnableAutoDepthStencil) {
    const Format depth = p.AutoDepthStencilFormat;
    const bool mismatched =
        std::find(profile.depthStencilMismatches.begin(), profile.depthStencilMismatches.end(),
                  std::make_pair(p.BackBufferFormat, depth)) != profile.depthStencilMismatches.end();
    if (!Contains(profile.depthStencilFormats, depth) || mismatched) return D3DERR_INVALIDCALL;
  }
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  return D3D_OK;
}

Result HostDevice::MakeSurfaces(const PresentParameters& p) {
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
  renderTarget->AddRef();
  depthStencil = autoDepthStencil;
  if (depthStencil) depthStencil->AddRef();
  present = p;
  DefaultStates();
  return D3D_OK;
}

Result HostDevice::Start(PresentParameters* parameters) {
  const Result checked = CheckPresentation(parameters);
  if (checked != D3D_OK) return checked;
  core->MakeCurrent();
  if (!program.Build()) return D3DERR_NOTAVAILABLE;
  glGenFramebuffers(1, &framebuffer);
  glGenVertexArrays(1, &vertexArray);
  glGenBuffers(1, &streamingVertices);
  glGenBuffers(1, &streamingIndices);
  MakeSurfaces(*parameters);
  DebugPrint("device created: %ux%u, back buffer format %u, %s, depth-stencil format %u, interval 0x%x\n",
             present.BackBufferWidth, present.BackBufferHeight, present.BackBufferFormat,
             present.Windowed ? "windowed" : "full screen",
             present.EnableAutoDepthStencil ? present.AutoDepthStencilFormat : 0,
             present.FullScreen_PresentationInterval);
  return D3D_OK;
}

void HostDevice::DefaultStates() {
  std::fill(std::begin(renderStates), std::end(renderStates), 0);
  uint32_t* rs = renderStates;
  rs[D3DRS_ZENABLE] = present.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = 1;
  rs[D3DRS_LASTPIXEL] = 1;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_FOGEND] = FloatBits(1.0f);
  rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
  rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  rs[D3DRS_CLIPPING] = 1;
  rs[D3DRS_LIGHTING] = 1;
  rs[D3DRS_COLORVERTEX] = 1;
  rs[D3DRS_LOCALVIEWER] = 1;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_SOFTWAREVERTEXPROCESSING] = (creation.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? 1 : 0;
  rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
    uint32_t* ts = stageStates[s];
    std::fill(ts, ts + kTextureStageStateCount, 0);
    ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    ts[D3DTSS_TEXCOORDINDEX] = s;
    ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MAXANISOTROPY] = 1;
    ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    textureTransforms[s] = Identity();
  }
  view = Identity();
  projection = Identity();
  worlds.clear();
  lights.clear();
  material = Material{};
  viewport = {0, 0, present.BackBufferWidth, present.BackBufferHeight, 0.0f, 1.0f};
  vertexShader = 0;
  pixelShader = 0;
  inScene = false;
}

void HostDevice::DropBindings() {
  for (BaseTexture*& texture : textures) {
    if (texture) texture->Release();
    texture = nullptr;
  }
  if (stream) stream->Release();
  stream = nullptr;
  if (indices) indices->Release();
  indices = nullptr;
}

Result HostDevice::TestCooperativeLevel() {
  switch (cooperation) {
    case Cooperation::kOperational: return D3D_OK;
    case Cooperation::kLost:
      if (lostAnswers > 0) {
        --lostAnswers;
        return D3DERR_DEVICELOST;
      }
      cooperation = Cooperation::kNotReset;
      DebugPrint("device can be reset\n");
      return D3DERR_DEVICENOTRESET;
    case Cooperation::kNotReset: return D3DERR_DEVICENOTRESET;
  }
  return D3D_OK;
}

void HostDevice::Lose(uint32_t answers, uint32_t failures) {
  cooperation = Cooperation::kLost;
  lostAnswers = answers;
  failingResets = failures;
  inScene = false;
  DebugPrint("device lost\n");
}

Result HostDevice::GetDisplayMode(DisplayMode* mode) {
  if (!mode) return D3DERR_INVALIDCALL;
  if (present.Windowed) {
    *mode = profile.currentMode;
    return D3D_OK;
  }
  Format display = present.BackBufferFormat;
  for (const auto& pair : profile.fullScreenPairs)
    if (pair.second == present.BackBufferFormat) {
      display = pair.first;
      break;
    }
  *mode = {present.BackBufferWidth, present.BackBufferHeight, 60, display};
  return D3D_OK;
}

Result HostDevice::Reset(PresentParameters* parameters) {
  if (!parameters) return D3DERR_INVALIDCALL;
  if (cooperation == Cooperation::kLost && lostAnswers > 0) return D3DERR_DEVICELOST;
  // A reset returns every state to its default, bindings included.
  DropBindings();
  if (renderTarget) renderTarget->Release();
  renderTarget = nullptr;
  if (depthStencil) depthStencil->Release();
  depthStencil = nullptr;
  const auto refuse = [this](const char* why) {
    cooperation = Cooperation::kNotReset;
    DebugPrint("Reset: refused, %s\n", why);
    return D3DERR_INVALIDCALL;
  };
  if (backBuffer->References() > 1 || (autoDepthStencil && autoDepthStencil->References() > 1))
    return refuse("the back buffer or the depth-stencil surface is still held");
  if (core->defaultPoolResources > 0) return refuse("default-pool resources are still alive");
  if (failingResets > 0) {
    --failingResets;
    return refuse("the driver failed it");
  }
  PresentParameters checked = *parameters;
  if (CheckPresentation(&checked) != D3D_OK) return refuse("the presentation is not offered");
  *parameters = checked;
  backBuffer->Release();
  backBuffer = nullptr;
  if (autoDepthStencil) autoDepthStencil->Release();
  autoDepthStencil = nullptr;
  core->MakeCurrent();
  MakeSurfaces(checked);
  cooperation = Cooperation::kOperational;
  DebugPrint("device reset: %ux%u, back buffer format %u, %s\n", present.BackBufferWidth, present.BackBufferHeight,
             present.BackBufferFormat, present.Windowed ? "windowed" : "full screen");
  return D3D_OK;
}

Result HostDevice::Present(const Rect* source, const Rect* destination, host::Window* windowOverride,
                           const void* dirtyRegion) {
  if (source || destination || windowOverride || dirtyRegion) return D3DERR_INVALIDCALL;
  if (cooperation != Cooperation::kOperational) return D3DERR_DEVICELOST;
  if (inScene) return D3DERR_INVALIDCALL;
  if (core->MakeCurrent()) glFlush();
  ShowFrame();
  return D3D_OK;
}

void HostDevice::ShowFrame() {
  host::Window* window = present.hDeviceWindow ? present.hDeviceWindow : creation.hFocusWindow;
  if (!host::isWindow(window) || host::videoIsHeadless()) return;
  int32_t pitch = 0;
  const bool wide = FormatBitsPerPixel(backBuffer->Desc().Format) == 32;
  if (!backBuffer->ReadPixels(&frame, &pitch) ||
      !host::presentPixels(window, frame.data(), static_cast<int>(present.BackBufferWidth),
                           static_cast<int>(present.BackBufferHeight), pitch,
                           wide ? host::FrameFormat::kXrgb8888 : host::FrameFormat::kRgb565))
    return;
  // The window surface has no vertical sync of its own: the interval is kept
  // by waiting out that many refreshes of the display since the last frame.
  // Windowed devices and the default interval wait one refresh.
  const uint32_t interval = present.Windowed ? D3DPRESENT_INTERVAL_DEFAULT : present.FullScreen_PresentationInterval;
  if (interval == D3DPRESENT_INTERVAL_IMMEDIATE) return;
  const uint32_t refreshes = interval == D3DPRESENT_INTERVAL_TWO     ? 2
                             : interval == D3DPRESENT_INTERVAL_THREE ? 3
                             : interval == D3DPRESENT_INTERVAL_FOUR  ? 4
                                                                     : 1;
  const uint32_t hertz = present.FullScreen_RefreshRateInHz ? present.FullScreen_RefreshRateInHz
                         : profile.currentMode.RefreshRate ? profile.currentMode.RefreshRate
                                                           : 60;
  const auto now = std::chrono::steady_clock::now();
  const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(static_cast<double>(refreshes) / hertz));
  // A frame that came late starts the count afresh rather than hurrying the next ones.
  if (nextFrame < now) nextFrame = now;
  std::this_thread::sleep_until(nextFrame);
  nextFrame += period;
}

Result HostDevice::GetBackBuffer(uint32_t index, uint32_t type, Surface** surface) {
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
  if (width == 0 || height == 0 || width > profile.caps.MaxTextureWidth || height > profile.caps.MaxTextureHeight ||
      pool > D3DPOOL_SYSTEMMEM || (usage & D3DUSAGE_DEPTHSTENCIL) || (target && pool != D3DPOOL_DEFAULT) ||
      levels > FullChainLevels(width, height))
    return D3DERR_INVALIDCALL;
  GlFormat gl{};
  if (!GlFormatOf(format, &gl) || !Contains(target ? profile.renderTargetFormats : profile.textureFormats, format))
    return D3DERR_INVALIDCALL;
  if (static_cast<uint64_t>(width) * height * 4 > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
  try {
    *texture = new HostTexture(core, width, height, levels ? levels : FullChainLevels(width, height), usage, format,
                               pool);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

Result HostDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                      VertexBuffer** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0 || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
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
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || multiSample != D3DMULTISAMPLE_NONE ||
      !Contains(profile.depthStencilFormats, format))
    return D3DERR_INVALIDCALL;
  const SurfaceDesc desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                         width * height * 4, D3DMULTISAMPLE_NONE, width, height};
  *surface = new HostSurface(core, HostSurface::Kind::kDepthStencil, desc, true);
  return D3D_OK;
}

Result HostDevice::SetRenderTarget(Surface* newTarget, Surface* newDepth) {
  auto* target = static_cast<HostSurface*>(newTarget);
  auto* depth = static_cast<HostSurface*>(newDepth);
  if (!target) target = renderTarget;  // null keeps the current target
  if (!target || !target->IsRenderTarget()) return D3DERR_INVALIDCALL;
  if (depth && (depth->GetKind() != HostSurface::Kind::kDepthStencil || depth->Desc().Width < target->Desc().Width ||
                depth->Desc().Height < target->Desc().Height))
    return D3DERR_INVALIDCALL;
  target->AddRef();
  if (depth) depth->AddRef();
  if (renderTarget) renderTarget->Release();
  if (depthStencil) depthStencil->Release();
  renderTarget = target;
  depthStencil = depth;
  viewport = {0, 0, target->Desc().Width, target->Desc().Height, 0.0f, 1.0f};
  return D3D_OK;
}

Result HostDevice::BeginScene() {
  if (inScene) return D3DERR_INVALIDCALL;
  inScene = true;
  return D3D_OK;
}

Result HostDevice::EndScene() {
  if (!inScene) return D3DERR_INVALIDCALL;
  inScene = false;
  return D3D_OK;
}

void HostDevice::BindTargets() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  renderTarget->Attach();
  if (depthStencil)
    depthStencil->Attach();
  else
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
}

Result HostDevice::Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil) {
  if ((count > 0 && !rects) || flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) ||
      !(z >= 0.0f && z <= 1.0f))
    return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !depthStencil->HasStencil()) return D3DERR_INVALIDCALL;
  if (cooperation != Cooperation::kOperational || !core->MakeCurrent()) return D3D_OK;
  BindTargets();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(static_cast<float>(color >> 16 & 0xFF) / 255.0f, static_cast<float>(color >> 8 & 0xFF) / 255.0f,
               static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>(color >> 24) / 255.0f);
  glClearDepth(z);
  glClearStencil(static_cast<GLint>(stencil & 0xFF));
  const GLbitfield bits = ((flags & D3DCLEAR_TARGET) ? GL_COLOR_BUFFER_BIT : 0u) |
                          ((flags & D3DCLEAR_ZBUFFER) ? GL_DEPTH_BUFFER_BIT : 0u) |
                          ((flags & D3DCLEAR_STENCIL) ? GL_STENCIL_BUFFER_BIT : 0u);
  const Rect whole{static_cast<int32_t>(viewport.X), static_cast<int32_t>(viewport.Y),
                   static_cast<int32_t>(viewport.X + viewport.Width), static_cast<int32_t>(viewport.Y + viewport.Height)};
  glEnable(GL_SCISSOR_TEST);
  for (uint32_t i = 0; i < std::max(count, 1u); ++i) {
    const Rect& r = count ? rects[i] : whole;
    const int32_t left = std::max(r.left, whole.left), top = std::max(r.top, whole.top);
    const int32_t right = std::min(r.right, whole.right), bottom = std::min(r.bottom, whole.bottom);
    if (left >= right || top >= bottom) continue;
    glScissor(left, top, right - left, bottom - top);  // row 0 of every target is the top
    glClear(bits);
  }
  glDisable(GL_SCISSOR_TEST);
  return D3D_OK;
}

Result HostDevice::SetTransform(TransformStateType state, const Matrix* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  if (state == D3DTS_VIEW)
    view = *matrix;
  else if (state == D3DTS_PROJECTION)
    projection = *matrix;
  else if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kMaxTextureStages)
    textureTransforms[state - D3DTS_TEXTURE0] = *matrix;
  else if (state >= D3DTS_WORLD && state < D3DTS_WORLDMATRIX(256))
    worlds[state] = *matrix;
  else
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

Result HostDevice::GetTransform(TransformStateType state, Matrix* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  if (state == D3DTS_VIEW) {
    *matrix = view;
  } else if (state == D3DTS_PROJECTION) {
    *matrix = projection;
  } else if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kMaxTextureStages) {
    *matrix = textureTransforms[state - D3DTS_TEXTURE0];
  } else if (state >= D3DTS_WORLD && state < D3DTS_WORLDMATRIX(256)) {
    const auto found = worlds.find(state);
    *matrix = found == worlds.end() ? Identity() : found->second;
  } else {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

Result HostDevice::SetViewport(const Viewport* value) {
  if (!value) return D3DERR_INVALIDCALL;
  const SurfaceDesc& target = renderTarget->Desc();
  if (value->Width == 0 || value->Height == 0 || value->X + value->Width > target.Width ||
      value->Y + value->Height > target.Height || value->X + value->Width < value->X ||
      value->Y + value->Height < value->Y || !(value->MinZ >= 0.0f && value->MinZ <= value->MaxZ && value->MaxZ <= 1.0f))
    return D3DERR_INVALIDCALL;
  viewport = *value;
  return D3D_OK;
}

Result HostDevice::SetLight(uint32_t index, const Light* light) {
  if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  lights[index].light = *light;
  return D3D_OK;
}

Result HostDevice::GetLight(uint32_t index, Light* light) {
  const auto found = lights.find(index);
  if (!light || found == lights.end()) return D3DERR_INVALIDCALL;
  *light = found->second.light;
  return D3D_OK;
}

Result HostDevice::LightEnable(uint32_t index, int32_t enable) {
  auto found = lights.find(index);
  if (found == lights.end()) {
    // Enabling a light never set makes the default one: white, along +z.
    Light light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    found = lights.emplace(index, LightSlot{light, false}).first;
  }
  found->second.enabled = enable != 0;
  return D3D_OK;
}

Result HostDevice::GetLightEnable(uint32_t index, int32_t* enable) {
  const auto found = lights.find(index);
  if (!enable || found == lights.end()) return D3DERR_INVALIDCALL;
  *enable = found->second.enabled ? 1 : 0;
  return D3D_OK;
}

Result HostDevice::SetRenderState(RenderStateType state, uint32_t value) {
  if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  renderStates[state] = value;
  return D3D_OK;
}

Result HostDevice::GetRenderState(RenderStateType state, uint32_t* value) {
  if (!value || state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  *value = renderStates[state];
  return D3D_OK;
}

Result HostDevice::SetTexture(uint32_t stage, BaseTexture* texture) {
  if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
  if (texture) texture->AddRef();
  if (textures[stage]) textures[stage]->Release();
  textures[stage] = texture;
  return D3D_OK;
}

Result HostDevice::GetTexture(uint32_t stage, BaseTexture** texture) {
  if (!texture || stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
  *texture = textures[stage];
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

Result HostDevice::SetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t value) {
  if (stage >= kMaxTextureStages || type == 0 || type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
  stageStates[stage][type] = value;
  return D3D_OK;
}

Result HostDevice::GetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t* value) {
  if (!value || stage >= kMaxTextureStages || type == 0 || type >= kTextureStageStateCount)
    return D3DERR_INVALIDCALL;
  *value = stageStates[stage][type];
  return D3D_OK;
}

bool HostDevice::CurrentLayout(DrawInputs* inputs) {
  inputs->shader = nullptr;
  if (vertexShader < kFirstShaderHandle) {
    uint32_t size = 0;
    return LayoutFromFvf(vertexShader, &inputs->layout, &size);
  }
  const auto found = vertexShaders.find(vertexShader);
  if (found == vertexShaders.end()) return false;
  if (found->second.translated) inputs->shader = &found->second.inputs;
  inputs->layout = found->second.layout;
  return true;
}

Result HostDevice::CheckDraw(PrimitiveType type, uint32_t primitiveCount, uint32_t* vertices) {
  *vertices = VertexCount(type, primitiveCount);
  if (!inScene || primitiveCount == 0 || *vertices == 0 || primitiveCount > profile.caps.MaxPrimitiveCount)
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

bool HostDevice::ApplyDrawState(const DrawInputs& inputs) {
  const uint32_t* rs = renderStates;
  BindTargets();
  glViewport(static_cast<GLint>(viewport.X), static_cast<GLint>(viewport.Y), static_cast<GLsizei>(viewport.Width),
             static_cast<GLsizei>(viewport.Height));
  glDepthRange(viewport.MinZ, viewport.MaxZ);
  if (depthStencil && rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunction(rs[D3DRS_ZFUNC]));
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // Rows run down the target, so a triangle that turns clockwise on the
  // screen turns counter-clockwise in OpenGL's window coordinates.
  if (rs[D3DRS_CULLMODE] == D3DCULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);
  }
  if (rs[D3DRS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
    glBlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
  } else {
    glDisable(GL_BLEND);
  }
  const uint32_t mask = rs[D3DRS_COLORWRITEENABLE];
  glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
              mask & 8 ? GL_TRUE : GL_FALSE);
  if (depthStencil && depthStencil->HasStencil() && rs[D3DRS_STENCILENABLE]) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(CompareFunction(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]),
                  rs[D3DRS_STENCILMASK]);
    glStencilOp(StencilOperation(rs[D3DRS_STENCILFAIL]), StencilOperation(rs[D3DRS_STENCILZFAIL]),
                StencilOperation(rs[D3DRS_STENCILPASS]));
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                   : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                             : GL_FILL);

  FixedFunctionState state{};
  state.renderStates = renderStates;
  state.stageStates = stageStates;
  state.eyeDistanceFog = (profile.caps.RasterCaps & D3DPRASTERCAPS_WFOG) != 0;
  for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
    glActiveTexture(GL_TEXTURE0 + s);
    auto* texture = static_cast<HostTexture*>(static_cast<Texture*>(textures[s]));
    state.stageHasTexture[s] = texture != nullptr;
    if (!texture) {
      glBindTexture(GL_TEXTURE_2D, 0);
      continue;
    }
    texture->Bind();
    const uint32_t* ts = stageStates[s];
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(ts[D3DTSS_ADDRESSU])));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(ts[D3DTSS_ADDRESSV])));
    const bool linearMin = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    const GLint minFilter = ts[D3DTSS_MIPFILTER] == D3DTEXF_NONE ? (linearMin ? GL_LINEAR : GL_NEAREST)
                            : ts[D3DTSS_MIPFILTER] == D3DTEXF_POINT
                                ? (linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                : (linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
  }
  glActiveTexture(GL_TEXTURE0);
  const auto world = worlds.find(D3DTS_WORLD);
  state.world = world == worlds.end() ? Identity() : world->second;
  state.view = view;
  state.projection = projection;
  state.viewport = viewport;
  state.material = material;
  for (const auto& [index, slot] : lights) {
    if (!slot.enabled || slot.light.Type != D3DLIGHT_DIRECTIONAL || state.lightCount >= 8) continue;
    state.lights[state.lightCount++] = slot.light;
  }
  if (!inputs.shader) {
    if (pixelShader && !pixelShaderNoticePrinted)
      DebugPrint("Draw: a pixel shader is not drawn with a vertex format\n");
    pixelShaderNoticePrinted = pixelShaderNoticePrinted || pixelShader;
    return program.Apply(inputs.layout, state);
  }
  const ShaderDrawState shaderState{vertexConstants, kVertexShaderConstants, pixelConstants, renderStates,
                                    stageStates, viewport};
  if (pixelShader) return shaderPrograms.Use(vertexShader, pixelShader, shaderState);
  // Without a pixel shader the fixed-function stages colour the translated vertices.
  state.vertexConstants = vertexConstants;
  state.vertexConstantCount = kVertexShaderConstants;
  return program.Apply(VertexLayout{}, state, shaderPrograms.ShaderName(vertexShader), vertexShader);
}

void HostDevice::SetShaderAttributes(const ShaderInputs& inputs, uint32_t stride, uintptr_t base) {
  struct GlType {
    GLint size;
    GLenum type;
    GLboolean normalised;
  };
  static const GlType kTypes[kDeclTypeCount] = {{1, GL_FLOAT, GL_FALSE}, {2, GL_FLOAT, GL_FALSE},
                                                {3, GL_FLOAT, GL_FALSE}, {4, GL_FLOAT, GL_FALSE},
                                                {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE}, {4, GL_UNSIGNED_BYTE, GL_FALSE},
                                                {2, GL_SHORT, GL_FALSE}, {4, GL_SHORT, GL_FALSE}};
  for (uint32_t reg = 0; reg < kVertexShaderInputCount; ++reg) {
    const ShaderInputs::Input& input = inputs.registers[reg];
    if (input.offset < 0) {
      glDisableVertexAttribArray(reg);
      glVertexAttrib4f(reg, 0.0f, 0.0f, 0.0f, 1.0f);
      continue;
    }
    const GlType& t = kTypes[input.type];
    glEnableVertexAttribArray(reg);
    glVertexAttribPointer(reg, t.size, t.type, t.normalised, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(base + static_cast<uintptr_t>(input.offset)));
  }
}

void HostDevice::SetVertexAttributes(const DrawInputs& inputs, uint32_t stride, uintptr_t base) {
  glBindVertexArray(vertexArray);
  if (inputs.shader) {
    SetShaderAttributes(*inputs.shader, stride, base);
    return;
  }
  const VertexLayout& layout = inputs.layout;
  struct Element {
    GLuint location;
    int32_t offset;
    GLint size;
    GLenum type;
    GLboolean normalised;
    float fallback[4];
  };
  constexpr uint32_t kFixedElements = 4;
  Element elements[kFixedElements + VertexLayout::kTexCoordSets] = {
      {0, layout.position, static_cast<GLint>(layout.positionSize), GL_FLOAT, GL_FALSE, {0, 0, 0, 1}},
      {1, layout.normal, 3, GL_FLOAT, GL_FALSE, {0, 0, 0, 0}},
      {2, layout.diffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, {1, 1, 1, 1}},
      {3, layout.specular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, {0, 0, 0, 0}},
  };
  for (uint32_t set = 0; set < VertexLayout::kTexCoordSets; ++set)
    elements[kFixedElements + set] = {kFixedElements + set, layout.texCoord[set],
                                      static_cast<GLint>(layout.texCoordSize[set]), GL_FLOAT, GL_FALSE, {0, 0, 0, 1}};
  for (const Element& e : elements) {
    if (e.offset < 0) {
      glDisableVertexAttribArray(e.location);
      glVertexAttrib4fv(e.location, e.fallback);
      continue;
    }
    glEnableVertexAttribArray(e.location);
    glVertexAttribPointer(e.location, e.size, e.type, e.normalised, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(base + static_cast<uintptr_t>(e.offset)));
  }
}

Result HostDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  uint32_t vertices = 0;
  const Result checked = CheckDraw(type, primitiveCount, &vertices);
  if (checked != D3D_OK) return checked;
  if (!stream || streamStride == 0) return D3DERR_INVALIDCALL;
  const uint64_t end = (static_cast<uint64_t>(startVertex) + vertices) * streamStride;
  if (end > stream->Bytes().size()) {
    DebugPrint("DrawPrimitive: vertices %u + %u outside the stream\n", startVertex, vertices);
    return D3DERR_INVALIDCALL;
  }
  DrawInputs layout;
  if (cooperation != Cooperation::kOperational || !CurrentLayout(&layout) || !core->MakeCurrent()) return D3D_OK;
  if (!ApplyDrawState(layout)) return D3D_OK;
  stream->Bind(GL_ARRAY_BUFFER);
  SetVertexAttributes(layout, streamStride, 0);
  glDrawArrays(PrimitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertices));
  return D3D_OK;
}

// The largest index of count indices from first, in a buffer of the format.
uint32_t LargestIndex(const uint8_t* data, Format format, uint32_t first, uint32_t count) {
  uint32_t largest = 0;
  for (uint32_t i = first; i < first + count; ++i) {
    uint32_t value;
    if (format == D3DFMT_INDEX16) {
      uint16_t v;
      std::memcpy(&v, data + 2 * static_cast<size_t>(i), 2);
      value = v;
    } else {
      std::memcpy(&value, data + 4 * static_cast<size_t>(i), 4);
    }
    largest = std::max(largest, value);
  }
  return largest;
}

Result HostDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t, uint32_t, uint32_t startIndex,
                                        uint32_t primitiveCount) {
  uint32_t count = 0;
  const Result checked = CheckDraw(type, primitiveCount, &count);
  if (checked != D3D_OK) return checked;
  if (!stream || streamStride == 0 || !indices) return D3DERR_INVALIDCALL;
  IndexBufferDesc desc{};
  indices->GetDesc(&desc);
  const uint32_t indexSize = desc.Format == D3DFMT_INDEX16 ? 2 : 4;
  if ((static_cast<uint64_t>(startIndex) + count) * indexSize > desc.Size) {
    DebugPrint("DrawIndexedPrimitive: indices %u + %u outside the index buffer\n", startIndex, count);
    return D3DERR_INVALIDCALL;
  }
  // Every vertex an index names must lie inside the stream.
  const uint64_t largest = static_cast<uint64_t>(LargestIndex(indices->Bytes().data(), desc.Format, startIndex, count)) +
                           baseVertexIndex;
  if ((largest + 1) * streamStride > stream->Bytes().size()) {
    DebugPrint("DrawIndexedPrimitive: vertex %llu outside the stream\n", static_cast<unsigned long long>(largest));
    return D3DERR_INVALIDCALL;
  }
  DrawInputs layout;
  if (cooperation != Cooperation::kOperational || !CurrentLayout(&layout) || !core->MakeCurrent()) return D3D_OK;
  if (!ApplyDrawState(layout)) return D3D_OK;
  glBindVertexArray(vertexArray);
  stream->Bind(GL_ARRAY_BUFFER);
  SetVertexAttributes(layout, streamStride, 0);
  indices->Bind(GL_ELEMENT_ARRAY_BUFFER);
  glDrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(count),
                           indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * indexSize),
                           static_cast<GLint>(baseVertexIndex));
  return D3D_OK;
}

Result HostDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                   uint32_t stride) {
  uint32_t count = 0;
  const Result checked = CheckDraw(type, primitiveCount, &count);
  if (checked != D3D_OK) return checked;
  if (!vertices || stride == 0) return D3DERR_INVALIDCALL;
  DrawInputs layout;
  if (cooperation != Cooperation::kOperational || !CurrentLayout(&layout) || !core->MakeCurrent()) return D3D_OK;
  if (!ApplyDrawState(layout)) return D3D_OK;
  glBindVertexArray(vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, streamingVertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * stride, vertices, GL_STREAM_DRAW);
  SetVertexAttributes(layout, stride, 0);
  glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(count));
  return D3D_OK;
}

Result HostDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                          uint32_t primitiveCount, const void* indexData, Format indexFormat,
                                          const void* vertices, uint32_t stride) {
  uint32_t count = 0;
  const Result checked = CheckDraw(type, primitiveCount, &count);
  if (checked != D3D_OK) return checked;
  if (!indexData || !vertices || stride == 0 || numVertices == 0 ||
      (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  const uint32_t indexSize = indexFormat == D3DFMT_INDEX16 ? 2 : 4;
  const auto* data = static_cast<const uint8_t*>(indexData);
  if (static_cast<uint64_t>(LargestIndex(data, indexFormat, 0, count)) >= static_cast<uint64_t>(minIndex) + numVertices)
    return D3DERR_INVALIDCALL;
  DrawInputs layout;
  if (cooperation != Cooperation::kOperational || !CurrentLayout(&layout) || !core->MakeCurrent()) return D3D_OK;
  if (!ApplyDrawState(layout)) return D3D_OK;
  glBindVertexArray(vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, streamingVertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(minIndex + numVertices) * stride, vertices, GL_STREAM_DRAW);
  SetVertexAttributes(layout, stride, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamingIndices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * indexSize, data, GL_STREAM_DRAW);
  glDrawElements(PrimitiveMode(type), static_cast<GLsizei>(count),
                 indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr);
  return D3D_OK;
}

// Translates a shader's tokens and compiles the result under the handle it
// will get; false (with a debug line naming the caller) when either fails.
bool HostDevice::MakeShader(const char* caller, std::span<const uint32_t> tokens, uint32_t handle) {
  ShaderLimits limits;
  limits.vertexConstants = kVertexShaderConstants;
  limits.pixelValueRange = profile.caps.MaxPixelShaderValue;
  ShaderTranslation translation;
  std::string error;
  if (!TranslateShader(tokens, limits, &translation, &error)) {
    DebugPrint("%s: %s\n", caller, error.c_str());
    return false;
  }
  if (!core->MakeCurrent() || !shaderPrograms.Add(handle, translation)) {
    DebugPrint("%s: the translated shader does not compile\n", caller);
    return false;
  }
  return true;
}

Result HostDevice::CreateVertexShader(const uint32_t* declaration, const uint32_t* function, uint32_t* handle,
                                      uint32_t usage) {
  if (!declaration || !handle || (usage & ~D3DUSAGE_SOFTWAREPROCESSING)) return D3DERR_INVALIDCALL;
  VertexShaderRecord record;
  uint32_t tokens = 0;
  if (function) {
    const uint32_t length = ShaderTokenCount(function, kVertexShaderVersionKind);
    if (!ShaderInputsFromDeclaration(declaration, kMaxShaderTokens, &record.inputs, &tokens) || length == 0 ||
        !MakeShader("CreateVertexShader", {function, length}, nextVertexShader))
      return D3DERR_INVALIDCALL;
    record.translated = true;
  } else if (!LayoutFromDeclaration(declaration, kMaxShaderTokens, &record.layout, &tokens)) {
    return D3DERR_INVALIDCALL;
  }
  record.declaration.assign(declaration, declaration + tokens);
  *handle = nextVertexShader;
  nextVertexShader += 2;
  vertexShaders.emplace(*handle, std::move(record));
  return D3D_OK;
}

Result HostDevice::SetVertexShader(uint32_t handle) {
  if (handle >= kFirstShaderHandle ? !vertexShaders.count(handle)
                                   : (handle & D3DFVF_POSITION_MASK) == 0 || handle > 0xFFFF)
    return D3DERR_INVALIDCALL;
  vertexShader = handle;
  // The declaration's constants are loaded as the shader is set.
  if (handle >= kFirstShaderHandle) {
    for (const auto& [reg, values] : vertexShaders.at(handle).inputs.constants)
      if (reg < kVertexShaderConstants) std::copy(values.begin(), values.end(), vertexConstants[reg]);
  }
  return D3D_OK;
}

Result HostDevice::DeleteVertexShader(uint32_t handle) {
  const Result result = DeleteShader(vertexShaders, handle, &vertexShader);
  if (result == D3D_OK && core->MakeCurrent()) {
    shaderPrograms.Remove(handle, false);
    program.ForgetVertexShader(handle);
  }
  return result;
}

Result HostDevice::SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) {
  return StoreConstants(vertexConstants, reg, data, count);
}

Result HostDevice::CreatePixelShader(const uint32_t* function, uint32_t* handle) {
  if (!function || !handle) return D3DERR_INVALIDCALL;
  const uint32_t length = ShaderTokenCount(function, kPixelShaderVersionKind);
  if (length == 0 || !MakeShader("CreatePixelShader", {function, length}, nextPixelShader))
    return D3DERR_INVALIDCALL;
  *handle = nextPixelShader;
  nextPixelShader += 2;
  pixelShaders.insert(*handle);
  return D3D_OK;
}

Result HostDevice::SetPixelShader(uint32_t handle) {
  if (handle != 0 && !pixelShaders.count(handle)) return D3DERR_INVALIDCALL;
  pixelShader = handle;
  return D3D_OK;
}

Result HostDevice::DeletePixelShader(uint32_t handle) {
  const Result result = DeleteShader(pixelShaders, handle, &pixelShader);
  if (result == D3D_OK && core->MakeCurrent()) shaderPrograms.Remove(handle, true);
  return result;
}

Result HostDevice::SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count) {
  return StoreConstants(pixelConstants, reg, data, count);
}

Result HostDevice::SetStreamSource(uint32_t streamNumber, VertexBuffer* buffer, uint32_t stride) {
  if (streamNumber >= std::max(1u, profile.caps.MaxStreams) || stride > profile.caps.MaxStreamStride ||
      (buffer && stride == 0))
    return D3DERR_INVALIDCALL;
  if (buffer) buffer->AddRef();
  if (stream) stream->Release();
  stream = static_cast<HostVertexBuffer*>(buffer);
  streamStride = stride;
  return D3D_OK;
}

Result HostDevice::SetIndices(IndexBuffer* buffer, uint32_t base) {
  if (buffer) buffer->AddRef();
  if (indices) indices->Release();
  indices = static_cast<HostIndexBuffer*>(buffer);
  baseVertexIndex = base;
  return D3D_OK;
}

Result HostDevice::SetPaletteEntries(uint32_t number, const PaletteEntry* entries) {
  if (!entries) return D3DERR_INVALIDCALL;
  std::copy(entries, entries + kPaletteEntries, core->palettes[number].begin());
  if (number == core->currentPalette) ++core->paletteChanges;
  return D3D_OK;
}

Result HostDevice::GetPaletteEntries(uint32_t number, PaletteEntry* entries) {
  const auto found = core->palettes.find(number);
  if (!entries || found == core->palettes.end()) return D3DERR_INVALIDCALL;
  std::copy(found->second.begin(), found->second.end(), entries);
  return D3D_OK;
}

Result HostDevice::SetCurrentTexturePalette(uint32_t number) {
  if (!core->palettes.count(number)) return D3DERR_INVALIDCALL;
  if (number != core->currentPalette) ++core->paletteChanges;
  core->currentPalette = number;
  return D3D_OK;
}

}  // namespace

Result CreateHostDevice(Direct3D* owner, const AdapterProfile& profile, const CreationParameters& creation,
                        PresentParameters* parameters, Device** device) {
  const uint32_t processing = creation.BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                                        D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                                        D3DCREATE_MIXED_VERTEXPROCESSING);
  if (processing == 0 || (processing & (processing - 1)) != 0) return D3DERR_INVALIDCALL;
  auto core = std::make_shared<DeviceCore>();
  core->compressedUpload = profile.compressedUpload;
  core->gl.reset(GlContext::Create());
  if (!core->gl) return D3DERR_NOTAVAILABLE;
  auto* made = new HostDevice(owner, profile, creation, core);
  const Result result = made->Start(parameters);
  if (result != D3D_OK) {
    made->Release();
    return result;
  }
  *device = made;
  return D3D_OK;
}

void LoseDevice(Device* device, uint32_t lostAnswers, uint32_t failingResets) {
  if (auto* host = dynamic_cast<HostDevice*>(device)) host->Lose(lostAnswers, failingResets);
}

}  // namespace D3D8
