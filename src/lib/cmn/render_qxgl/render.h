#pragma once
// The game's render facade over the graphics library.

#include <cstdint>

#include "cmn/render_qxgl/render_allocator.h"

class CRenderObjFastModel;
class CTexture;
class DynamicLoader;
struct Matrix4;
struct Vector4;
namespace QXGL {
class TAR;
class Device;
class GeoPrimState;
class PrimitiveBatch;
class TexturedBatch;
struct IrradianceSet;
}  // namespace QXGL

// The light-parameter block that goes with the immediate state block (and
// that render models copy): the x, y and z of directional lights 0 to 3 (only
// 0 to 2 are used), the colour of lights 0 to 2 (red, green, blue, 0) and the
// ambient colour, every channel a byte / 255.
struct LightParameters {
  float x[4];
  float y[4];
  float z[4];
  float colour[3][4];
  float ambient[4];
};
static_assert(sizeof(LightParameters) == 112);

// The process-wide shader-parameter blocks that data modules bind by name.
enum class ShaderBlock { kColourScaleFactor, kShadowColour, kEnvmapColour, kReflectionParams, kFixedZValue };

// What CRender::Init was given.
struct RenderInitParams {
  float width;
  float height;
  void* window;
  bool fullScreen;
  int flags;
};

class CRenderFont;

class CRender {
 public:
  // Creates the library's device once (surveying the adapter; the alternate,
  // windowed survey unless primaryCaps); false when no device can be created.
  static bool CreateDevice(bool primaryCaps);
  // True when the device offers a display mode of that size in the current colour format.
  static bool FindDisplayMode(int width, int height);
  // Releases the device; it can be created again.
  static void Shutdown();
  // The default font over the platform's built-in font, with the library's
  // font hooks installed and the font code started (Init does it once);
  // DestroyDefaultFont ends the font code and frees it (Shutdown does it).
  static void InitDefaultFont();
  static void DestroyDefaultFont();
  static CRenderFont* GetDefaultFont();
  // The second step of the render start: the window context (made the first
  // time) on the given window, or a window of its own without one, sized and
  // opened; false without a device or when no display mode can be set.
  static bool Init(float width, float height, void* window, bool fullScreen, int flags);
  // Gives the context the colour depth and depth bits and opens it, falling
  // back to 16 depth bits and then 16-bit colour.
  static bool ApplyDisplayMode();
  // True after a successful Init, until Shutdown.
  static bool IsInitialised();
  static RenderInitParams InitParams();
  // Capability questions: false without a valid capability record; 0 true;
  // 1-7 quirk bits (1 and 4-7 clear, 2 and 3 set); 8 active lights in 1..256;
  // 9 hardware vertex shaders; other codes false.
  static bool QueryCaps(int code);
  // Texture formats: whether the capability record lists the Direct3D format
  // (-1 and no record: false); whether the device holds a shape image type
  // (0x7F never); the type an unsupported one converts to (0x7E for DXT1 and
  // 0x7F, 0x6D for DXT3, DXT5 and 8888), the type itself when supported, -1
  // when it has no fallback.
  static bool IsFormatSupported(int32_t format);
  static bool IsShapeTypeSupported(int type);
  static int FallbackShapeType(int type);
  static bool IsFrameOpen();
  // Opens a frame; pump: the window context handles waiting messages first.
  static void BeginFrame(int pump);
  // Closes the frame; present: the back buffer is shown.
  static void EndFrame(int present);
  static bool HasDevice();
  static QXGL::Device* GetDevice();
  // The depth buffer's bits as the display mode set them.
  static int32_t GetDepthBits();
  // The largest value of the depth buffer.
  static float GetDepthClearMax();
  // The render allocator every render object comes from.
  static CRenderHeap* GetAllocator();
  // The graphics library's allocation hooks: blocks of the library's pool
  // word (size 0 gives null), freed whatever the size.
  static void* LibAlloc(int32_t size, const char* tag);
  static void LibFree(void* block, int32_t size);
  // Screen size as Init was given it, and its height in whole pixels.
  static float GetScreenWidth();
  static float GetScreenHeight();
  static int GetScreenHeightPixels();
  // A pixel count from a float: truncation toward zero.
  static int ToPixels(float value);
  // Stored, never read back here.
  static void SetFrameParam(int32_t word);
  static int32_t GetFrameParam();
  // Installs the window context's reset-failed callback.
  static void SetContextCallback(void (*callback)());
  // The window context's callbacks: while the device is lost nothing draws;
  // each restore counts a new frame generation.
  static void OnDeviceLost();
  static void OnDeviceRestored();
  static bool IsDrawingAllowed();
  static uint8_t GetFrameGeneration();

  // Game render states, colour values, lights and shader-parameter slots
  // (render_states.cpp). Every stack holds four entries: a push onto a full
  // stack is refused with a debug print, a pop at the base entry does nothing.
  static constexpr int kRenderStateCount = 11;
  static constexpr int kColourValueCount = 4;
  static constexpr int kDirectionalLightCount = 3;
  static constexpr int kIrradianceSlotCount = 4;
  static constexpr int kShaderSlotCount = 7;  // slots A to G
  static constexpr int kStackDepth = 4;

  // Creates the immediate blocks and gives every state, colour value, light
  // and irradiance slot its initial value.
  static void InitRenderStates();
  // Empties the seven shader-parameter slots.
  static void ResetShaderSlots();
  // Pops the initial entries of slots A, B, F and G and frees the immediate blocks.
  static void ReleaseRenderStates();
  // Every render state back to its base value; every colour value's current
  // colour becomes its base.
  static void ApplyRenderStates();

  // Applies a value of a game render state (0 to 10) without touching its stack.
  static void SetRenderState(int state, int value);
  static void PushGameRenderState(int state, int value);
  static void PopGameRenderState(int state);
  // The current value of a render state; 0 outside 0 to 10.
  static int GetRenderState(int state);
  // Game depth and blend values as the library's compare method and blend mode.
  static int32_t DepthMethodFor(int value);
  struct BlendSetting {
    int32_t mode;
    bool enable;
  };
  static BlendSetting BlendSettingFor(int value);
  // Applies game render state 1, 2, 6, 7 or 8 to a state block; false (nothing
  // changed) for any other state or no block.
  static bool ApplyStateToGeoPrim(QXGL::GeoPrimState* block, int state, int value);
  // Copies the current game states into a model's state block.
  static void ApplyStatesToGeoPrim(QXGL::GeoPrimState* block);
  // The immediate state block set to strips or lists and texturing on or off;
  // null while it is absent.
  static QXGL::GeoPrimState* GetImmediateState(bool strip, bool textured);
  // The immediate light-parameter block; null while it is absent.
  static LightParameters* GetLightParameters();

  // Colour values 0 to 3 (0xAARRGGBB): 0 the ambient light, 1 "EnvmapColour",
  // 2 "gShadowColour", 3 "ColourScaleFactor".
  static void ApplyStateValue(int n, uint32_t colour);
  static void PushStateValue(int n, uint32_t colour);
  static void PopStateValue(int n);
  // The current colour of a value; 0 outside 0 to 3.
  static uint32_t GetStateValue(int n);
  // Four floats ("gFixedZValue": one).
  static float* GetShaderBlock(ShaderBlock block);

  // Directional lights 0 to 2: direction x, y, z and colour.
  static void SetDirectionalLight(int n, const float direction[3], uint32_t colour);
  static void PushDirectionalLight(int n, const float direction[3], uint32_t colour);
  static void PopDirectionalLight(int n);
  // Lights 0 to 2 and the ambient colour of the immediate light block into
  // block; the fourth light column stays.
  static void CopyLightParameters(LightParameters* block);

  // Irradiance slots 0 to 3, each with four saves.
  static void SetLight(int n, const QXGL::IrradianceSet& block);
  static void PushLight(int n, const QXGL::IrradianceSet& block);
  static void PopLight(int n);
  static QXGL::IrradianceSet* GetIrradianceSlot(int n);

  // The resolver every data module of the game is opened with: the top of
  // the shader-parameter slot a name belongs to ("spectexture": the library
  // texture of the CTexture on top of slot E; an empty slot: not found),
  // "gFixedZValue" and "ReflectionParams" their blocks, any other name the
  // library's global symbols. Bindings are fixed when the module loads.
  static void* ResolveShaderSymbol(const char* name, bool& found);

  // Data modules opened with ResolveShaderSymbol; each gives a loader of the
  // library's blocks (null when the file does not load or no room is left),
  // to be given back with CloseModule. LoadModule's image is a game-heap
  // block of the models pool, handed back through image.
  static DynamicLoader* LoadModule(const char* path, bool pack, void** image);
  static DynamicLoader* OpenModule(void* image, uint32_t size);
  static DynamicLoader* OpenSplitModule(void* first, uint32_t split, void* second, uint32_t secondSize);
  // Destroys a loader from the three above (its objects released) and frees its block.
  static void CloseModule(DynamicLoader* loader);

  // The video memory of the adapter: the device stand-in's figure, 0 without one.
  static uint32_t GetVideoMemory();
  // The untextured and the textured batch of immediate drawing, made by the
  // first Init (a second call makes them afresh) and destroyed at Shutdown.
  static void CreatePrimitiveBatches();
  static void DestroyPrimitiveBatches();
  static QXGL::PrimitiveBatch* GetPrimitiveBatch();
  static QXGL::TexturedBatch* GetTexturedBatch();
  // The render-method module "gamedata/qxglrm.o" the first Init loaded, or null.
  static DynamicLoader* GetMethodModule();
  // Two empty frames, then the texture manager's textures are released.
  static void FlushFrames();

  // Immediate drawing (immediate.cpp): each call fills a batch with the
  // immediate state block and flushes it at once; nothing while drawing is
  // not allowed. A null matrix is the identity. Positions are (x, y, z, w);
  // colours 0xAARRGGBB; texture coordinates (u, v, ...).
  static void DrawLine(const Vector4& p0, const Vector4& p1, uint32_t colour0, uint32_t colour1,
                       const Matrix4* matrix);
  // n triangles of three indices.
  static void DrawIndexedTriangles(int n, const uint16_t* indices, const Vector4* positions, const uint32_t* colours,
                                   const Matrix4* matrix);
  static void DrawLines(int n, const uint16_t* indices, const Vector4* positions, const uint32_t* colours,
                        const Matrix4* matrix) {
    DrawIndexedTriangles(n, indices, positions, colours, matrix);
  }
  // n quads of four indices (a, b, c, d) as triangles a, b, c and a, c, d.
  static void DrawIndexedQuads(int n, const uint16_t* quads, const Vector4* positions, const uint32_t* colours,
                               const Matrix4* matrix);
  static void DrawPolygon(int n, const uint16_t* quads, const Vector4* positions, const uint32_t* colours,
                          const Matrix4* matrix) {
    DrawIndexedQuads(n, quads, positions, colours, matrix);
  }
  static void DrawFilledRect(float x, float y, float width, float height, float z, uint32_t colour,
                             const Matrix4* matrix);
  // Corners p0, p1, p2, p3 go round the quad (drawn as the strip p0, p1, p3, p2).
  static void DrawQuad(const Vector4 corners[4], const uint32_t colours[4], const Matrix4* matrix);
  static void DrawTexture(const Vector4 corners[4], uint32_t colour, CTexture* texture, const Matrix4* matrix);
  static void DrawTexturedQuad(const Vector4 corners[4], const uint32_t colours[4], const Vector4 uv[4],
                               CTexture* texture, const Matrix4* matrix);
  static void DrawTAR(const Vector4 corners[4], const Vector4 uv[4], QXGL::TAR* tar, uint32_t colour);
  static void DrawTextureRect(float x, float y, float z, float x2, float y2, CTexture* texture, uint32_t colour);
  static void DrawTextureScaled(const Vector4& position, float scaleX, float scaleY, CTexture* texture,
                                uint32_t colour);
  static void DrawTextureScaled(const Vector4& position, float scale, CTexture* texture, uint32_t colour) {
    DrawTextureScaled(position, scale, scale, texture, colour);
  }
  // The registered objects: slots 0 to 10 (the hockey scene uses the last).
  static constexpr int kRegisteredObjects = 11;
  static void SetRegisteredObject(int index, CRenderObjFastModel* object);
  static CRenderObjFastModel* GetRegisteredObject(int index);
  // Draws registered object index scaled by scale, moved to the position and
  // then transformed by the matrix, with viewport culling off and colour value
  // 0 set to the colour; an index outside 0 to 10 or an empty slot draws nothing.
  static void DrawRegisteredObject(int index, const Vector4& position, float scale, uint32_t colour,
                                   const Matrix4* matrix);
  // The render context's marker model of that index (the scene puts its
  // replay indicator in slot 10): a registered object.
  static void DrawMarker(int index, const Vector4& position, float scale, uint32_t colour, const Matrix4* matrix) {
    DrawRegisteredObject(index, position, scale, colour, matrix);
  }
  // Colour helpers on 0xAARRGGBB words and on float channels.
  // Every channel, alpha included, times f (truncated, at most 255).
  static void ScaleColourBytes(uint32_t& colour, float f);
  // The name the render scene multiplies a colour by: each channel times f, truncated.
  static void MultiplyColour(uint32_t& colour, float f) { ScaleColourBytes(colour, f); }
  // Every channel becomes (channel x other's channel + 255) >> 8.
  static void ModulateColour(uint32_t& colour, uint32_t other);
  // f <= 1 scales each channel; f > 1 moves each toward 1 by (f - 1)(1 - channel).
  static void ScaleColour(float rgb[3], float f);
  // As ScaleColour on red, green and blue bytes (toward 255); alpha unchanged.
  static void ScaleColourRGB(uint32_t& colour, float f);
  // x, y, z summed; w the mean of both.
  static void AddVectors(Vector4& out, const Vector4& a, const Vector4& b);
  static float PlaneDistance(const Vector4& plane, const Vector4& point);

  // Shader-parameter slots 0 to 6 (A to G): what a data module binds when it loads.
  static void PushShaderSlot(int slot, void* block);
  // The slot a parameter name binds from ("MultiPassScale", "spectexture",
  // "gpIrradiance" ...), -1 for a name of no slot.
  static int ShaderSlotOf(const char* name);
  static void PopShaderSlot(int slot);
  // The top of a slot; null when it is empty.
  static void* GetShaderSlotTop(int slot);

  // The stencil reference that marks shadow pixels (1 to 255, set to 1 at
  // initialisation). Each operation does nothing unless the window context
  // has stencil bits.
  static uint8_t GetStencilRef();
  // The next reference (after 255 comes 1) to the context, with mask 255.
  static void NextStencilRef();
  // Depth writes off and stencil on: a pixel drawn now takes the reference,
  // and one that already holds it is not drawn again.
  static void BeginStencilMask();
  static void EndStencilMask();
};
