/*
 * Plays a transition in two halves. TRANS_Start records the kind, prepares its fade or its model
 * with the captured texture, and posts the kind's sound if it has one. TRANS_Update, called once a
 * frame, then draws or steps that kind until the fade runs out or the animation's end callback
 * sets the type back to 0. While the type is 0, updates start the background load of the preload
 * kind instead. Everything works on one static record, so TRANS_Init comes before the rest and
 * TRANS_Shutdown ends it.
 */
#include "camera/screen_transitions.h"

#include <cstdio>
#include <cstring>

#include "camera/camera_manager.h"
#include "cmn/ai/game_setup.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/game/model_manager.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/events/event_dispatcher.h"
#include "platform/files/asyncload.h"
#include "platform/files/bigfile.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {

constexpr const char* kArchive = "ugi/trans.viv";
constexpr uint32_t kArchiveFlags = 1280;
constexpr int kArchivePriority = 100;
constexpr uint32_t kMemberFlags = 1284;
constexpr int kMemberPriority = 150;
constexpr int kViewportSize = 256;
constexpr int kStartKind = 25;
constexpr int kRow = 0;
constexpr int kInstance = 0;
constexpr int kCaptureKind = 1;
constexpr int kCaptureFadeKind = 27;
constexpr int kSlowFadeKind = 22;
constexpr int kGrowingFadeKind = 23;
constexpr int kFadeEnd = 15;
constexpr int kSlowFadeStep = 4;
constexpr int kFastFadeStep = 24;
constexpr float kDepth = -1000.0f;
// Game render states: 2 alpha blend, 4 view mode (3 the screen), 5 culling.
constexpr int kBlendState = 2;
constexpr int kViewState = 4;
constexpr int kCullState = 5;
constexpr int kScreenView = 3;

#define TRANS_MEMBER(base) "ugi/trans.viv|" base ".viv"

constexpr TransitionKind kKinds[TRANS_KINDS] = {
    {nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0},
    {TRANS_MEMBER("wiped"), "wiped", nullptr, 0x802},
    {TRANS_MEMBER("wipeu"), "wipeu", nullptr, 0x802},
    {TRANS_MEMBER("wipel"), "wipel", nullptr, 0x802},
    {TRANS_MEMBER("wiper"), "wiper", nullptr, 0x802},
    {TRANS_MEMBER("star"), "star", nullptr, 0x806},
    {TRANS_MEMBER("zip"), "zip", nullptr, 0x802},
    {TRANS_MEMBER("w_dul"), "w_dul", nullptr, 0x802},
    {TRANS_MEMBER("w_dur"), "w_dur", nullptr, 0x802},
    {TRANS_MEMBER("w_ddl"), "w_ddl", nullptr, 0x802},
    {TRANS_MEMBER("w_ddr"), "w_ddr", nullptr, 0x802},
    {TRANS_MEMBER("circl"), "circl", nullptr, 0x806},
    {TRANS_MEMBER("fly_l"), "fly_l", nullptr, 0x802},
    {TRANS_MEMBER("fly_r"), "fly_r", nullptr, 0x802},
    {TRANS_MEMBER("lslir"), "lslir", "plgot", 0x802},
    {TRANS_MEMBER("lflyr"), "lflyr", "plgot", 0x802},
    {TRANS_MEMBER("lflyl"), "lflyl", "plgot", 0x802},
    {TRANS_MEMBER("slhor"), "slhor", nullptr, 0x802},
    {TRANS_MEMBER("slver"), "slver", nullptr, 0x802},
    {TRANS_MEMBER("puck"), "puck", "plgot", 0x802},
    {nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0},
    {TRANS_MEMBER("clash"), "clash", "plgot", 0x802},
    {TRANS_MEMBER("pasby"), "pasby", "plgot", 0x802},
    {TRANS_MEMBER("glass"), "glass", nullptr, 0x802},
    {nullptr, nullptr, nullptr, 0},
};

#undef TRANS_MEMBER

// Indexed by kind: 15, 16, 17, 20 and 27 post the value 0 and 23 posts 1. Here 0 is a real value;
// -1 marks silence.
constexpr int32_t kSounds[TRANS_KINDS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                          -1, 0,  0,  0,  -1, -1, 0,  -1, -1, 1,  -1, -1, -1, 0};

class PlatformLoadSource final : public TransitionLoadSource {
 public:
  void* Start(const char* name, uint32_t heapFlags, int priority) override {
    return ASYNCLOAD_start(&g_AsyncLoader, name, heapFlags, priority);
  }
  bool Finished(const void* request) const override {
    const int state = static_cast<const AsyncLoadRequest*>(request)->state.load();
    // Failed and idle requests count as finished too, so TRANS_Load does not wait on them and
    // learns of the failure from Take's null.
    return state == ASYNCLOAD_DONE || state == ASYNCLOAD_FAILED || state == ASYNCLOAD_IDLE;
  }
  void Wait(void* request) override { ASYNCLOAD_wait(static_cast<AsyncLoadRequest*>(request)); }
  uint8_t* Take(void* request, int32_t* size) override {
    auto* r = static_cast<AsyncLoadRequest*>(request);
    if (r->state.load() != ASYNCLOAD_DONE || !r->buffer) return nullptr;
    // Marks the buffer as the caller's before TRANS_Load cancels the request; TRANS_Load later
    // frees the buffer itself.
    r->flags |= ASYNCLOAD_CALLEROWNED;
    *size = r->fileSize;
    return r->buffer;
  }
  void Cancel(void* request) override { ASYNCLOAD_cancel(static_cast<AsyncLoadRequest*>(request)); }
};

PlatformLoadSource platformSource;

struct Transitions {
  HockeyRenderScene* scene = nullptr;
  CRenderViewPortTexture* viewport = nullptr;
  int32_t archive = 0;
  bool archiveOpen = false;
  // The running kind, 0 when idle. It is separate from currentKind, the kind whose model is
  // loaded, and from loadingKind, the kind of the open request.
  int type = 0;
  int fade = 0;
  int preloadKind = 0;
  int currentKind = 0;
  int loadingKind = 0;
  // A kind whose background load could not start is not tried again until asked for.
  int failedKind = 0;
  void* request = nullptr;
  // The block that row 0's model was built from. It has to outlast the row, so the row is unloaded
  // before this block is freed or set aside in imageToFree.
  uint8_t* image = nullptr;
  uint8_t* imageToFree = nullptr;
  CTextureFile* teamFiles[2] = {};
  void* teamImages[2] = {};
  // Set when TRANS_Init itself loaded model set 1; TRANS_Shutdown unloads the models only then,
  // leaving a set that was already there.
  bool ownsModelSet = false;
};

Transitions t;
TransitionLoadSource* source = &platformSource;
TransitionStateTrace stateTrace = nullptr;

void pushState(int state, int value) {
  if (stateTrace) stateTrace(state, value);
  GMPushRenderState(state, value);
}

void popState(int state) {
  if (stateTrace) stateTrace(state, -1);
  GMPopRenderState(state);
}

bool validKind(int kind) { return kind >= 0 && kind < TRANS_KINDS; }

bool hasModel(int kind) { return validKind(kind) && kKinds[kind].base != nullptr; }

void freeBlock(uint8_t*& block) {
  if (block) MEM_free(block);
  block = nullptr;
}

// Has no effect without the texture viewport, which TRANS_Init makes only when QueryCaps(1) holds.
void setCaptureCount(int32_t count) {
  if (t.viewport) t.viewport->renderCount = count;
}

// "HOME" for the home team, "AWAY" for the away team, the lower team number loaded first.
void loadTeamTextures() {
  static constexpr const char* kNames[2] = {"HOME", "AWAY"};
  const int32_t numbers[2] = {g_GameSetup.data.teams[0].teamId, g_GameSetup.data.teams[1].teamId};
  const int first = numbers[1] < numbers[0] ? 1 : 0;
  for (int n = 0; n < 2; ++n) {
    const int team = n == 0 ? first : 1 - first;
    char name[32];
    // The number is padded to three digits: team 7 reads trspot_007.fsh. A missing file is logged
    // and skipped, and the other team's is still tried.
    std::snprintf(name, sizeof name, "trspot_%.3d%s", static_cast<int>(numbers[team]), ".fsh");
    void* image = FILELOC_loadquiet(name, 0);
    if (!image) {
      PRINT_print(PRINT_GRAPHICS, "TRANS_Init - no team spot %s\n", name);
      continue;
    }
    CTextureFile* file =
        RENDER_New<CTextureFile>("CTextureFile", image, static_cast<size_t>(MEM_size(image)), false);
    if (!file) {
      MEM_free(image);
      continue;
    }
    file->CreateTextures(true);
    // The texture takes the name of the team's role, so the model is given the same two names
    // whichever teams play.
    if (CTexture* texture = file->GetTexture(0)) texture->SetName(kNames[team]);
    t.teamFiles[team] = file;
    // The image stays allocated beside its texture file; TRANS_Shutdown deletes the file first and
    // then frees the image.
    t.teamImages[team] = image;
  }
}

void cancelRequest() {
  if (t.request) source->Cancel(t.request);
  t.request = nullptr;
  // Cleared along with the request, or TRANS_Load would take the kind as still loading and go on
  // with a null request.
  t.loadingKind = 0;
}

CRenderObjFastModel* model() { return CModelManager::Get().GetModel(kRow, kInstance); }

// A member's files as the model manager reads them: each at a 16-byte
// boundary of one block (an archive keeps its members where they fall).
// Files: the model, its animation, its skeleton, the shape file (any may be
// missing: size 0).
struct MemberFiles {
  static constexpr int kFiles = 4;
  static constexpr size_t kAlign = 16;
  uint32_t offset[kFiles];
  uint32_t size[kFiles];
  // Offsets count from the start of this header, so At works only on the header inside the block,
  // not on a copy elsewhere.
  uint8_t* At(int i) { return size[i] ? reinterpret_cast<uint8_t*>(this) + offset[i] : nullptr; }
};
static_assert(sizeof(MemberFiles) % MemberFiles::kAlign == 0, "the first file starts aligned");

// The member's files copied into an aligned block (tagged as the member);
// null when there is no room.
uint8_t* alignedFiles(const TransitionKind& k, const uint8_t* member, int32_t memberSize) {
  char names[MemberFiles::kFiles][64];
  std::snprintf(names[0], sizeof names[0], "%s.o", k.base);
  std::snprintf(names[1], sizeof names[1], "%s_an.o", k.base);
  std::snprintf(names[2], sizeof names[2], "%s_sk.o", k.base);
  std::snprintf(names[3], sizeof names[3], "%s%s", k.shape ? k.shape : "", k.shape ? ".fsh" : "");
  MemberFiles files{};
  const uint8_t* data[MemberFiles::kFiles] = {};
  size_t total = sizeof(MemberFiles);
  for (int i = 0; i < MemberFiles::kFiles; ++i) {
    // A kind without a shape file leaves the fourth entry at size 0 and logs nothing about it.
    if (i == 3 && !k.shape) break;
    data[i] = BIGF_databyname(member, static_cast<size_t>(memberSize), names[i], &files.size[i]);
    if (!data[i]) {
      PRINT_print(PRINT_GRAPHICS, "TRANS_Load - %s has no %s\n", k.member, names[i]);
      // At tells a missing file by its size, so the size must be 0 whatever the lookup left there.
      files.size[i] = 0;
      continue;
    }
    files.offset[i] = static_cast<uint32_t>(total);
    // Sizes are rounded up to 16: a first file of 100 bytes at offset 32, just past the header,
    // takes 112, so the next one starts at 144.
    total += (files.size[i] + MemberFiles::kAlign - 1) / MemberFiles::kAlign * MemberFiles::kAlign;
  }
  auto* block = static_cast<uint8_t*>(NSMEM_alloc(k.member, static_cast<int32_t>(total), kMemberFlags));
  if (!block) return nullptr;
  std::memcpy(block, &files, sizeof files);
  for (int i = 0; i < MemberFiles::kFiles; ++i)
    if (data[i]) std::memcpy(block + files.offset[i], data[i], files.size[i]);
  return block;
}

// Steps 6-9 of a load: the row's models from the member, then its states,
// lights and textures.
void buildRow(int kind) {
  const TransitionKind& k = kKinds[kind];
  auto* files = reinterpret_cast<MemberFiles*>(t.image);
  CModelManager::Get().Load(kRow, files->At(0), static_cast<int32_t>(files->size[0]), nullptr, 0, files->At(1),
                            static_cast<int32_t>(files->size[1]), files->At(2), static_cast<int32_t>(files->size[2]),
                            nullptr, 0, 1, k.loadFlags);
  CRenderObjFastModel* object = model();
  if (!object) return;
  object->SetRenderState(kBlendState, 1);
  // Of the kinds that have a model, this leaves out just 16 and 17, the two that TRANS_Update
  // steps without drawing.
  const bool lit = kind <= 15 || (kind >= 18 && kind <= 20) || (kind >= 24 && kind <= 26);
  if (lit) {
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    constexpr uint32_t kBlack = 0xFF000000u;
    object->SetStateValue(0, kWhite);
    object->SetLight(0, {1, 0, 0}, kBlack);
    object->SetLight(1, {0, -1, 1}, kBlack);
    object->SetLight(2, {0, 0, 1}, kBlack);
  }
  for (CTextureFile* file : {t.teamFiles[0], t.teamFiles[1]})
    if (file && file->GetTexture(0)) object->SetTexture(file->GetTexture(0));
  if (uint8_t* shape = files->At(3)) {
    // The wrapper ends with this block, while the shape data it was given stays in t.image for as
    // long as the row is loaded.
    CTextureFile wrapper(shape, files->size[3], false);
    wrapper.CreateTextures(false);
    object->SetTextureFile(&wrapper);
  }
}

void drawModel() {
  const float w = CRender::GetScreenWidth(), h = CRender::GetScreenHeight();
  // Places the model in screen pixels around the centre. On a 640 by 480 screen, model point (1,
  // 1) lands at (480, 80): x is scaled by 160, and y by -160 so that the model's up is toward the
  // top.
  const Matrix4 matrix{{w / 4, 0, 0, 0, 0, -h / 3, 0, 0, 0, 0, 1, 0, w / 2, h / 2, kDepth, 1}};
  pushState(kCullState, 0);
  pushState(kViewState, kScreenView);
  // The same call that TRANS_Update makes for kinds it does not draw, to keep the animation
  // running to its end.
  CModelManager::Get().ResetAnimation(kRow, kInstance);
  CModelManager::Get().RenderModel(kRow, kInstance, &matrix);
  popState(kViewState);
  popState(kCullState);
}

void drawFade(float scale) {
  const float w = CRender::GetScreenWidth(), h = CRender::GetScreenHeight();
  // The picture grows about the screen centre: at scale 2 on a 640-wide screen it spans x -320 to
  // 960.
  const float halfW = w * scale / 2, halfH = h * scale / 2, cx = w / 2, cy = h / 2;
  const Vector4 corners[4] = {{cx - halfW, cy - halfH, kDepth, 1},
                              {cx + halfW, cy - halfH, kDepth, 1},
                              {cx + halfW, cy + halfH, kDepth, 1},
                              {cx - halfW, cy + halfH, kDepth, 1}};
  const Vector4 uv[4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
  pushState(kCullState, 0);
  pushState(kBlendState, 1);
  pushState(kViewState, kScreenView);
  // The fade value is the alpha byte over white, so 255 draws the picture solid and 127 about half
  // through. The viewport must exist here; TRANS_Update returns earlier when it does not.
  CRender::DrawTAR(corners, uv, t.viewport->ColourTarget(), static_cast<uint32_t>(t.fade) << 24 | 0xFFFFFFu);
  popState(kViewState);
  popState(kBlendState);
  popState(kCullState);
  // From 255 the fast step reaches the end value 15 after 10 draws and the slow step after 60, so
  // a fade's length is counted in drawn frames, not in time.
  t.fade -= t.type == kSlowFadeKind ? kSlowFadeStep : kFastFadeStep;
  if (t.fade <= kFadeEnd) {
    t.type = 0;
    setCaptureCount(0);
  }
}

void onAnimEnd(void* argument) { TRANS_OnAnimEnd(static_cast<int>(reinterpret_cast<intptr_t>(argument))); }

}  // namespace

const TransitionKind* TRANS_GetKind(int kind) { return validKind(kind) ? &kKinds[kind] : nullptr; }

int32_t TRANS_SoundValue(int kind) { return validKind(kind) ? kSounds[kind] : -1; }

void TRANS_SetLoadSource(TransitionLoadSource* loads) { source = loads ? loads : &platformSource; }

TransitionLoadSource* TRANS_PlatformLoadSource() { return &platformSource; }

void TRANS_SetStateTrace(TransitionStateTrace trace) { stateTrace = trace; }

void TRANS_Init(HockeyRenderScene* scene) {
  // Overwrites the record without freeing what it held, so a repeated TRANS_Init needs a
  // TRANS_Shutdown before it.
  t = Transitions{};
  t.scene = scene;
  if (CRender::QueryCaps(1)) {
    // The capture viewport borrows the main viewport's camera, scene and depth range so that it
    // sees the same picture; without a scene the range is 1 to 1000.
    CRenderViewPort* main = scene ? scene->viewports[0] : nullptr;
    t.viewport = RENDER_New<CRenderViewPortTexture>(
        "CRenderViewPortTexture", 0.0f, 0.0f, static_cast<float>(kViewportSize), static_cast<float>(kViewportSize),
        main ? main->nearPlane : 1.0f, main ? main->farPlane : 1000.0f, main ? main->camera : nullptr,
        main ? main->scene : nullptr, 0.0f, 0.0f, 0.0f);
    setCaptureCount(1);
  }
  if (scene) scene->SetViewport(1, t.viewport);
  // Row 0 of the match's one-row model set holds the transition model; its
  // animations run on the camera clock.
  if (CRender::IsInitialised() && CModelManager::Get().CurrentSet() != 1) {
    CClock* clock = CM_GetCameraClock();
    CModelManager::Get().LoadSet(1, nullptr, clock ? clock : &g_ZYVTimer.realTimeClock);
    t.ownsModelSet = CModelManager::Get().CurrentSet() == 1;
  }
  // Without files (a test of the cameras alone) there is no archive and no team texture.
  const bool files = FILESYS_isrunning();
  t.archiveOpen = files && FILELOC_openbig(kArchive, kArchiveFlags, kArchivePriority, &t.archive);
  if (!t.archiveOpen) PRINT_print(PRINT_GRAPHICS, "TRANS_Init - no %s; its members load one by one\n", kArchive);
  EVAddHandler(TRANS_START_EVENT, TRANS_OnEvent);
  if (files) loadTeamTextures();
  // Loaded at once rather than in the background, so a model is in place before the first update.
  TRANS_Load(kStartKind, true);
}

void TRANS_Shutdown() {
  cancelRequest();
  t.currentKind = 0;
  if (t.image) {
    CModelManager::Get().UnloadRow(kRow);
    freeBlock(t.image);
  }
  freeBlock(t.imageToFree);
  if (t.ownsModelSet) CModelManager::Get().UnloadAll();
  if (t.archiveOpen) FILELOC_closebig(t.archive, kArchivePriority);
  // The scene lets go of the viewport before it is deleted, unless another viewport has since
  // taken the place.
  if (t.scene && t.scene->viewports[1] == t.viewport) t.scene->SetViewport(1, nullptr);
  RENDER_Delete(t.viewport);
  for (int team = 0; team < 2; ++team) {
    RENDER_Delete(t.teamFiles[team]);
    if (t.teamImages[team]) MEM_free(t.teamImages[team]);
  }
  t = Transitions{};
}

void TRANS_OnEvent(intptr_t, intptr_t, intptr_t kind, intptr_t) {
  // The range is tested at full width, before the cast to int could turn a large value into a
  // valid kind.
  if (kind >= 0 && kind < TRANS_KINDS) TRANS_Start(static_cast<int>(kind));
}

int TRANS_Start(int kind) {
  if (!validKind(kind)) return -1;
  t.type = kind;
  if (kind == kCaptureKind) {
    // Kind 1 just asks for a capture: with the type at 0 nothing is drawn, and the model branch
    // below is skipped.
    t.type = 0;
    setCaptureCount(1);
  }
  if (kind == kCaptureFadeKind) setCaptureCount(1);
  if (kind == kCaptureFadeKind || (kind >= 21 && kind <= 23)) t.fade = TRANS_FADE_START;
  if (hasModel(t.type)) {
    // Waits for the load if it is not finished. A kind preloaded far enough ahead starts without
    // that delay.
    TRANS_Load(t.type, true);
    // Set at every start, because a freshly built model does not carry the captured texture yet.
    if (CRenderObjFastModel* object = model(); object && t.viewport)
      object->SetTextureByName("TRAN", t.viewport->ColourTarget());
    // The kind travels through the callback's pointer argument, and onAnimEnd turns it back into a
    // number for TRANS_OnAnimEnd.
    CModelManager::Get().SetModel(kRow, kInstance, 0, 0, onAnimEnd, reinterpret_cast<void*>(intptr_t{t.type}), 1.0f,
                                  0);
  }
  if (kSounds[kind] == -1) return -1;
  return EVPost(-1, 0, TRANS_SOUND_EVENT, kSounds[kind], 0) ? 1 : 0;
}

void TRANS_Stop() { t.type = 0; }

void TRANS_SetPreload(int kind) { t.preloadKind = kind; }

int TRANS_GetPreload() { return t.preloadKind; }

bool TRANS_Load(int kind, bool makeCurrent) {
  // Kinds without a model, such as 0 or 21, also answer true, since they have nothing to load.
  if (!hasModel(kind) || kind == t.currentKind) return true;
  if (t.image) {
    // Two loads between two updates: the older image goes at once, so that
    // only one waits and row 0 is known to hold nothing.
    freeBlock(t.imageToFree);
    CModelManager::Get().UnloadRow(kRow);
    t.imageToFree = t.image;
    t.image = nullptr;
    t.currentKind = 0;
  }
  // A request already open for this kind is kept, so starting a kind during its preload waits only
  // for the remainder.
  if (t.loadingKind != kind) {
    cancelRequest();
    t.request = source->Start(kKinds[kind].member, kMemberFlags, kMemberPriority);
    if (!t.request) {
      PRINT_print(PRINT_GRAPHICS, "TRANS_Load - the load of %s did not start\n", kKinds[kind].member);
      t.failedKind = kind;
      return false;
    }
    t.loadingKind = kind;
  }
  // The background request stays open from here, even once finished. A later call with makeCurrent
  // set takes its buffer and builds the row.
  if (!makeCurrent) return false;
  if (!source->Finished(t.request)) source->Wait(t.request);
  int32_t size = 0;
  uint8_t* loaded = source->Take(t.request, &size);
  source->Cancel(t.request);
  t.request = nullptr;
  t.loadingKind = 0;
  // The files are copied into their own aligned block, so the loaded buffer can be freed whether
  // or not the copy succeeded.
  uint8_t* image = loaded ? alignedFiles(kKinds[kind], loaded, size) : nullptr;
  if (loaded) MEM_free(loaded);
  if (!image) {
    PRINT_print(PRINT_GRAPHICS, "TRANS_Load - %s did not load\n", kKinds[kind].member);
    t.failedKind = kind;
    return false;
  }
  t.failedKind = 0;
  t.currentKind = kind;
  // Must be set before buildRow, which reads the file header from t.image.
  t.image = image;
  buildRow(kind);
  return true;
}

void TRANS_OnAnimEnd(int kind) {
  // Kinds 16 and 17 go straight on to kind 27, which captures a new picture and fades it out; the
  // other kinds end here.
  if (kind == 16 || kind == 17) TRANS_Start(kCaptureFadeKind);
  else t.type = 0;
}

void TRANS_Update() {
  // A replaced image is thus kept until the update after its replacement, or until another load
  // replaces one first.
  freeBlock(t.imageToFree);
  if (t.type == 0) {
    // The three tests stop an idle frame from repeating work: the kind is already in place,
    // already on its way, or has failed and is left alone.
    if (t.preloadKind != t.currentKind && t.preloadKind != t.loadingKind && t.preloadKind != t.failedKind)
      TRANS_Load(t.preloadKind, false);
    return;
  }
  // Outside live mode the transition stands still: the type is kept, and neither the fade nor the
  // animation is stepped from here.
  if (CM_GetMode() != CM_MODE_LIVE) return;
  if (!t.viewport) {
    // Nothing to show: a model's animation still runs to its end (and its
    // chain), a fade of no picture ends at once.
    if (hasModel(t.type)) CModelManager::Get().ResetAnimation(kRow, kInstance);
    else t.type = 0;
    return;
  }
  switch (t.type) {
    case 16:
    case 17:
      // Not drawn, but its animation runs on to the end that chains kind 27.
      CModelManager::Get().ResetAnimation(kRow, kInstance);
      break;
    case 21:
    case 22:
    case kCaptureFadeKind:
      drawFade(1.0f);
      break;
    case kGrowingFadeKind:
      // The scale grows as the alpha falls: 1 at fade 255, about 2 at 127. The divisor cannot
      // reach 0, because drawFade ends the transition at 15 or below.
      drawFade(static_cast<float>(TRANS_FADE_START) / static_cast<float>(t.fade));
      break;
    default:
      drawModel();
      break;
  }
}

int TRANS_GetType() { return t.type; }
int TRANS_GetFade() { return t.fade; }
int TRANS_GetCurrentKind() { return t.currentKind; }
int TRANS_GetLoadingKind() { return t.loadingKind; }
const void* TRANS_GetImage() { return t.image; }
const void* TRANS_GetImageToFree() { return t.imageToFree; }
CRenderViewPortTexture* TRANS_GetViewport() { return t.viewport; }
