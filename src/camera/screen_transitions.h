#pragma once
// Screen transitions between camera shots: a picture of the scene is captured
// into a texture (the scene's secondary viewport), and over the next frames
// an animated model whose "TRAN" surfaces carry that picture wipes, flies or
// slides it off the screen, or the picture itself fades. The models come
// from "ugi/trans.viv"; the one loaded sits in row 0 of the model manager.
// Kinds 0-27 are asked for through dispatcher event 14; between transitions
// the kind to preload is loaded in the background.

#include <cstdint>

class HockeyRenderScene;
class CRenderViewPortTexture;

constexpr int TRANS_KINDS = 28;
constexpr int TRANS_START_EVENT = 14;
constexpr int TRANS_SOUND_EVENT = 10;
constexpr int TRANS_FADE_START = 255;

// A kind's row of the table: its archive member ("ugi/trans.viv|<base>.viv"),
// model base name and shape file (null when none) and the model manager's load flags.
struct TransitionKind {
  const char* member;
  const char* base;
  const char* shape;
  uint32_t loadFlags;
};
// Null outside 0..27.
const TransitionKind* TRANS_GetKind(int kind);
// The sound value a kind posts (-1 none).
int32_t TRANS_SoundValue(int kind);

// The background loads of the members. The platform's asynchronous loader
// by default; tests put in one they complete by hand.
class TransitionLoadSource {
 public:
  virtual ~TransitionLoadSource() = default;
  // A started request, null when none could be started.
  virtual void* Start(const char* name, uint32_t heapFlags, int priority) = 0;
  // Done or failed.
  virtual bool Finished(const void* request) const = 0;
  virtual void Wait(void* request) = 0;
  // The loaded buffer, now the caller's (a game-heap block), and its size;
  // null when the load failed.
  virtual uint8_t* Take(void* request, int32_t* size) = 0;
  // Gives the request back (stopping it when it still runs).
  virtual void Cancel(void* request) = 0;
};
// Null puts the platform's loader back.
void TRANS_SetLoadSource(TransitionLoadSource* source);
// The platform's loader, for a source that watches its loads.
TransitionLoadSource* TRANS_PlatformLoadSource();

// Sees each game render state the draws push (value) and pop (-1), in order;
// null: none.
using TransitionStateTrace = void (*)(int state, int value);
void TRANS_SetStateTrace(TransitionStateTrace trace);

// With the scene the transitions draw in (null: none).
void TRANS_Init(HockeyRenderScene* scene);
void TRANS_Shutdown();
void TRANS_SetPreload(int kind);
int TRANS_GetPreload();
// Loads a kind, making it current when asked: true when it is loaded and
// current (or nothing was to be done), false when only a background load began.
bool TRANS_Load(int kind, bool makeCurrent);
// Starts a kind; the result of its sound post, -1 when it has none.
int TRANS_Start(int kind);
// The running transition stops drawing at once; its model stays loaded.
void TRANS_Stop();
void TRANS_OnAnimEnd(int kind);
void TRANS_OnEvent(intptr_t contextValue, intptr_t contextPointer, intptr_t kind, intptr_t argument);
// Once a frame while the main viewport is drawn.
void TRANS_Update();

// The module's state, for the scene and the tests.
int TRANS_GetType();
int TRANS_GetFade();
int TRANS_GetCurrentKind();
int TRANS_GetLoadingKind();
// The current member's files and the previous ones waiting for the next update (null: none).
const void* TRANS_GetImage();
const void* TRANS_GetImageToFree();
CRenderViewPortTexture* TRANS_GetViewport();
