// The render device against OpenGL 3.3 written directly, both on Mesa's
// surfaceless EGL platform at 1280 x 960: frames of a clear and present,
// 4,000 textured triangles in one draw, and 1,000 draws switching between two
// textures. The raw side draws into a framebuffer object with one program
// doing what the device's fixed function does here (the texture's colour at
// pixel centres on whole coordinates), so both produce the same pixels: each
// run ends with a read-back whose checksum (alpha masked) is reported, and
// the pair must agree. Frames per second are the items per second. With a
// display, the present of a cleared frame into a window (blit and swap,
// immediate interval) is measured on its own.
#include <EGL/egl.h>
#include <EGL/eglext.h>
// Must stand before glcorearb.h is included: that header declares the gl functions themselves,
// rather than only their pointer types, when this is set. RawGl calls them directly and loads no
// pointers for them.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "host/d3d8/adapter_profile.h"
#include "host/d3d8/direct3d.h"
#include "host/window/video.h"
#include "host/window/window.h"

namespace {

using namespace D3D8;

// The vertex shader text in BuildProgram repeats this size as literals, so a change here has to be
// made there too.
constexpr uint32_t kWidth = 1280, kHeight = 960;
constexpr int kTexture = 64;
// 0xAARRGGBB, as the device's Clear takes it. The raw frame spells out the same 0x33, 0x66 and
// 0x99 as fractions of 255; the two must stay equal or the checksums part.
constexpr uint32_t kClearColour = 0xFF336699u;

// Six packed floats, 24 bytes, shared by both sides. The order is the one D3DFVF_XYZRHW |
// D3DFVF_TEX1 prescribes, and the raw side's attribute offsets (0 and 16) rest on it as well.
struct Vertex {
  float x, y, z, rhw, u, v;
};

// Workloads: 0 clear and present, 1 one draw of 4,000 triangles, 2 1,000
// draws of one quad each, switching texture every draw.
enum Workload { kClear = 0, kOneDraw = 1, kSwitching = 2 };

// A grid of columns x rows quads over the screen, two triangles each.
std::vector<Vertex> Grid(int columns, int rows) {
  // Positions are already in screen pixels with y downwards. 50 x 40 gives cells of 25.6 x 24
  // pixels, so some edges fall between pixels and both sides have to round coverage alike.
  std::vector<Vertex> vertices;
  const float w = static_cast<float>(kWidth) / columns, h = static_cast<float>(kHeight) / rows;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const float x0 = c * w, y0 = r * h, x1 = x0 + w, y1 = y0 + h;
      // Both triangles run clockwise on screen and share the diagonal from the top right to the
      // bottom left corner. Each quad spans the whole texture, and no vertices are shared, so quad
      // q starts at vertex q * 6.
      const Vertex quad[6] = {{x0, y0, 0.5f, 1, 0, 0}, {x1, y0, 0.5f, 1, 1, 0}, {x0, y1, 0.5f, 1, 0, 1},
                              {x1, y0, 0.5f, 1, 1, 0}, {x1, y1, 0.5f, 1, 1, 1}, {x0, y1, 0.5f, 1, 0, 1}};
      vertices.insert(vertices.end(), quad, quad + 6);
    }
  return vertices;
}

// 50 x 40 is 2,000 quads, hence 4,000 triangles; 40 x 25 is 1,000 quads, one per draw. The clear
// workload gets no vertices, which the callers have to allow for.
std::vector<Vertex> Geometry(Workload workload) {
  return workload == kOneDraw ? Grid(50, 40) : workload == kSwitching ? Grid(40, 25) : std::vector<Vertex>();
}

// 0xAARRGGBB texels: a checker of two colours, different per texture.
std::vector<uint32_t> Texels(int which) {
  std::vector<uint32_t> texels(kTexture * kTexture);
  for (int y = 0; y < kTexture; ++y)
    for (int x = 0; x < kTexture; ++x)
      texels[y * kTexture + x] = ((x / 8 + y / 8) & 1) ? 0xFF10E020u + which * 0x400000u : 0xFFE02010u + which * 0x40u;
  return texels;
}

// Hashes byte by byte, xor then multiply, so the order of rows and bytes counts. Only rowBytes of
// each row are read; pitch merely steps to the next row, which keeps padding out of the result.
uint64_t Checksum(const uint8_t* pixels, size_t rows, size_t rowBytes, size_t pitch) {
  uint64_t hash = 1469598103934665603ull;
  for (size_t y = 0; y < rows; ++y)
    for (size_t i = 0; i < rowBytes; ++i) {
      // Pixels lie in memory as B, G, R, A, so byte 3 is the alpha. The device's back buffer is
      // X8R8G8B8, where that byte has no defined meaning.
      if (i % 4 == 3) continue;
      hash = (hash ^ pixels[y * pitch + i]) * 1099511628211ull;
    }
  return hash;
}

// Describes an adapter with just what the benchmarks ask for: the one mode, the back buffer and
// texture formats, and the immediate interval. A workload that needs another format or larger
// limits needs them added here first.
AdapterProfile BenchProfile() {
  AdapterProfile profile;
  profile.description = "Benchmark adapter";
  profile.currentMode = {kWidth, kHeight, 60, D3DFMT_X8R8G8B8};
  profile.modes = {profile.currentMode};
  profile.fullScreenPairs = {{D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8}};
  profile.textureFormats = {D3DFMT_A8R8G8B8};
  profile.renderTargetFormats = {D3DFMT_X8R8G8B8};
  profile.depthStencilFormats = {D3DFMT_D24S8};
  profile.caps.DeviceType = D3DDEVTYPE_HAL;
  profile.caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE;
  profile.caps.MaxTextureWidth = 4096;
  profile.caps.MaxTextureHeight = 4096;
  // 0xFFFFF is 1,048,575, far above the largest draw here of 4,000 triangles from 12,000 vertices.
  profile.caps.MaxPrimitiveCount = 0xFFFFF;
  profile.caps.MaxVertexIndex = 0xFFFFF;
  profile.caps.MaxStreams = 1;
  profile.caps.MaxStreamStride = 255;
  return profile;
}

void BM_Device_Gelvaro_D3D8(benchmark::State& state) {
  const auto workload = static_cast<Workload>(state.range(0));
  // The profile is in place before the Direct3D object is made and is removed only after that
  // object's release, on the failure path too.
  InstallAdapterProfile(BenchProfile());
  Direct3D* direct3D = Direct3DCreate8(kSdkVersion);
  PresentParameters p{};
  p.BackBufferWidth = kWidth;
  p.BackBufferHeight = kHeight;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  // No window is given, neither here nor in the present parameters, so this run needs no display.
  Device* device = nullptr;
  if (!direct3D ||
      direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device) != D3D_OK) {
    state.SkipWithError("no device");
    if (direct3D) direct3D->Release();
    RemoveAdapterProfile();
    return;
  }
  Texture* textures[2] = {};
  for (int t = 0; t < 2; ++t) {
    device->CreateTexture(kTexture, kTexture, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t]);
    LockedRect locked{};
    textures[t]->LockRect(0, &locked, nullptr, 0);
    const std::vector<uint32_t> texels = Texels(t);
    // Copied row by row because the locked pitch may be larger than the 256 bytes of a texel row.
    for (int y = 0; y < kTexture; ++y)
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &texels[y * kTexture], kTexture * 4);
    textures[t]->UnlockRect(0);
  }
  const std::vector<Vertex> vertices = Geometry(workload);
  VertexBuffer* buffer = nullptr;
  const uint32_t format = D3DFVF_XYZRHW | D3DFVF_TEX1;
  // The clear workload has no geometry, so it makes no buffer; the stream binding and the release
  // below check for that.
  if (!vertices.empty()) {
    const auto bytes = static_cast<uint32_t>(vertices.size() * sizeof(Vertex));
    device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, format, D3DPOOL_MANAGED, &buffer);
    uint8_t* data = nullptr;
    buffer->Lock(0, bytes, &data, 0);
    std::memcpy(data, vertices.data(), bytes);
    buffer->Unlock();
  }
  // The raw side never enables culling, which OpenGL leaves off by default, so it is turned off
  // here to match.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_LIGHTING, 0);
  // In Direct3D 8 a vertex format code passed here selects the fixed function instead of a shader.
  device->SetVertexShader(format);
  if (buffer) device->SetStreamSource(0, buffer, sizeof(Vertex));
  device->SetTexture(0, textures[0]);
  const auto quads = static_cast<uint32_t>(vertices.size() / 6);
  const auto frame = [&] {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kClearColour, 1.0f, 0);
    if (workload != kClear) {
      device->BeginScene();
      if (workload == kOneDraw) {
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, quads * 2);
      } else {
        for (uint32_t q = 0; q < quads; ++q) {
          // Neighbouring quads take different textures, so no two draws in a row can be merged
          // without a texture change.
          device->SetTexture(0, textures[q & 1]);
          device->DrawPrimitive(D3DPT_TRIANGLELIST, q * 6, 2);
        }
      }
      device->EndScene();
    }
    device->Present(nullptr, nullptr, nullptr, nullptr);
  };
  frame();  // programs compiled and buffers uploaded outside the timing
  for (auto _ : state) frame();
  Surface* back = nullptr;
  // Hands back a reference that must be released. If the surface cannot be had or locked, the run
  // still reports its times, only without a checksum.
  device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
  LockedRect locked{};
  if (back && back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    // A counter is a double, which holds whole numbers exactly only up to 2^53. The remainder
    // stays below about 2^30, so equal hashes print equal and no bits are lost. The raw side has
    // to use the same modulus.
    state.counters["checksum"] = static_cast<double>(
        Checksum(static_cast<const uint8_t*>(locked.pBits), kHeight, kWidth * 4, static_cast<size_t>(locked.Pitch)) %
        1000000007u);
    back->UnlockRect();
  }
  if (back) back->Release();
  state.SetItemsProcessed(state.iterations());
  // Unbound first, so that the device holds no reference to the textures or the buffer when they
  // are released; the device goes next and the Direct3D object last.
  device->SetTexture(0, nullptr);
  device->SetStreamSource(0, nullptr, 0);
  for (Texture* texture : textures) texture->Release();
  if (buffer) buffer->Release();
  device->Release();
  direct3D->Release();
  RemoveAdapterProfile();
}

// OpenGL written directly: its own surfaceless context, a framebuffer object
// of the same size, one program.
class RawGl {
 public:
  // Makes the context current on the calling thread and leaves the framebuffer object bound for
  // the rest of the object's life. Returns false at the first step that fails; Load and the draws
  // need a true result.
  bool Start() {
    // An extension function, so it is looked up at run time and may be absent.
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    display = getDisplay ? getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
    // The API must be bound before the context is created, since EGL otherwise makes OpenGL ES
    // contexts.
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
      return false;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return false;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    // Allocated without data. With no surface there is no default framebuffer to draw into, so
    // this texture takes the place of the back buffer.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glViewport(0, 0, kWidth, kHeight);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && BuildProgram();
  }
  // The GL names are deleted while the context is still current. Those still zero after an early
  // failure are ignored by the glDelete calls.
  ~RawGl() {
    if (context == EGL_NO_CONTEXT) return;
    glDeleteProgram(program);
    glDeleteTextures(2, textures);
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
  }

  // Call once, after Start has succeeded, since it puts the linked program in use. An empty vertex
  // list is allowed as long as nothing is drawn.
  void Load(const std::vector<Vertex>& vertices) {
    glGenTextures(2, textures);
    for (int t = 0; t < 2; ++t) {
      glBindTexture(GL_TEXTURE_2D, textures[t]);
      // GL_BGRA with unsigned bytes reads the 0xAARRGGBB texels as they lie in little-endian
      // memory, with no swizzling by hand.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTexture, kTexture, 0, GL_BGRA, GL_UNSIGNED_BYTE, Texels(t).data());
      // Nearest filtering matches Direct3D 8's default point sampling, which the device side
      // leaves unchanged.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    // The core profile draws nothing without a vertex array object bound.
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    // 16 is the byte offset of u, behind the four position floats.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(16));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glUseProgram(program);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
  }

  GLuint textures[2] = {};

  // glReadPixels waits for the drawing to finish, so it belongs outside the timed loop. Its first
  // row is OpenGL's bottom one, which the vertex shader makes the top of the picture, so rows
  // arrive in the order the device side hashes them.
  uint64_t ReadChecksum() {
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    return Checksum(pixels.data(), kHeight, kWidth * 4, kWidth * 4);
  }

 private:
  bool BuildProgram() {
    // Adding 0.5 puts whole coordinates on pixel centres: x = 0 lands at 0.5, the middle of the
    // first column. y is not flipped, so row 0 goes to the bottom of the framebuffer. Depth 0.5
    // becomes 0, and w is fixed at 1, as every rhw is 1.
    static const char* kVertex = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec2 aTexCoord;
out vec2 vTexCoord;
void main() {
  vec2 ndc = (aPosition.xy + 0.5) / vec2(1280.0, 960.0) * 2.0 - 1.0;
  gl_Position = vec4(ndc, aPosition.z * 2.0 - 1.0, 1.0);
  vTexCoord = aTexCoord;
})";
    static const char* kFragment = R"(#version 330 core
in vec2 vTexCoord;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vTexCoord); })";
    program = glCreateProgram();
    for (const auto& [kind, text] : {std::pair{GL_VERTEX_SHADER, kVertex}, std::pair{GL_FRAGMENT_SHADER, kFragment}}) {
      const GLuint shader = glCreateShader(kind);
      glShaderSource(shader, 1, &text, nullptr);
      glCompileShader(shader);
      glAttachShader(program, shader);
      // Only marks the shader; it lives on until the program it is attached to is deleted.
      glDeleteShader(shader);
    }
    // Compile results are not looked at separately: a shader that failed to compile makes the link
    // fail, and Start then returns false.
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked != 0;
  }

  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint target = 0, framebuffer = 0, program = 0, vertexArray = 0, buffer = 0;
};

void BM_Device_RawGL_EGL(benchmark::State& state) {
  const auto workload = static_cast<Workload>(state.range(0));
  RawGl gl;
  if (!gl.Start()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  const std::vector<Vertex> vertices = Geometry(workload);
  gl.Load(vertices);
  const auto quads = static_cast<GLint>(vertices.size() / 6);
  const auto frame = [&] {
    glClearColor(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (workload == kOneDraw) {
      glDrawArrays(GL_TRIANGLES, 0, quads * 6);
    } else if (workload == kSwitching) {
      for (GLint q = 0; q < quads; ++q) {
        glBindTexture(GL_TEXTURE_2D, gl.textures[q & 1]);
        glDrawArrays(GL_TRIANGLES, q * 6, 6);
      }
    }
    // Stands in for the device's present: it submits the frame's commands without waiting for them
    // to finish.
    glFlush();
  };
  frame();  // the program compiled by the driver outside the timing
  for (auto _ : state) frame();
  state.counters["checksum"] = static_cast<double>(gl.ReadChecksum() % 1000000007u);
  state.SetItemsProcessed(state.iterations());
}

// A clear and present into a window of the display: the display path's cost.
void BM_DevicePresentToWindow_Gelvaro_D3D8(benchmark::State& state) {
  // The tests run left to right, so a window is made only if video has started and is not
  // headless; otherwise the benchmark is skipped before any profile is installed.
  host::Window* window = host::startVideo() && !host::videoIsHeadless()
                             ? host::createWindow("bench", 0, 0, kWidth, kHeight, false, nullptr)
                             : nullptr;
  if (!window) {
    state.SkipWithError("no display");
    return;
  }
  host::showWindow(window, 1);
  InstallAdapterProfile(BenchProfile());
  Direct3D* direct3D = Direct3DCreate8(kSdkVersion);
  PresentParameters p{};
  p.BackBufferWidth = kWidth;
  p.BackBufferHeight = kHeight;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.hDeviceWindow = window;
  p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  Device* device = nullptr;
  if (direct3D &&
      direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device) == D3D_OK) {
    for (auto _ : state) {
      device->Clear(0, nullptr, D3DCLEAR_TARGET, kClearColour, 1.0f, 0);
      device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations());
    // Released ahead of the Direct3D object, and the window is destroyed last, because the device
    // presents into it.
    device->Release();
  } else {
    state.SkipWithError("no device");
  }
  if (direct3D) direct3D->Release();
  RemoveAdapterProfile();
  host::destroyWindow(window);
}

// Wall-clock time, here and below, so that frames per second include time spent waiting outside
// this thread's own CPU use.
BENCHMARK(BM_DevicePresentToWindow_Gelvaro_D3D8)->UseRealTime();
// The argument arrives as state.range(0). Both sides register the same three workloads, so the
// rows pair up by number and their checksums can be compared.
BENCHMARK(BM_Device_Gelvaro_D3D8)->ArgName("workload")->Arg(kClear)->Arg(kOneDraw)->Arg(kSwitching)->UseRealTime();
BENCHMARK(BM_Device_RawGL_EGL)->ArgName("workload")->Arg(kClear)->Arg(kOneDraw)->Arg(kSwitching)->UseRealTime();

}  // namespace
