/*
 * Brings the front-end engine up for the match, steps it each frame and takes it down again. The
 * constructor creates the host, renderer and package manager, then sets the callbacks, words, art,
 * archive and fonts before it opens the start packages that rely on them. Each frame runs the
 * packages' code through UpdatePackages and the engine through Tick. The destructor frees the
 * shared word tables and art groups only if this system created them.
 */
#include "cmn/feng_support/overlay_system.h"

#include <cstring>

#include "cmn/feng_support/art_groups.h"
#include "cmn/feng_support/fe_fonts.h"
#include "cmn/feng_support/fe_package_manager.h"
#include "cmn/feng_support/feng_renderer.h"
#include "cmn/feng_support/overlay_packages.h"
#include "lib/cmn/feng/fe_package.h"
#include "lib/cmn/feng/fengine.h"
#include "lib/cmn/render_qxgl/render.h"
#include "platform/memory/ptr32.h"
#include "platform/text/name_hash.h"
#include "platform/text/wordapi.h"

namespace {

constexpr float kUnitsPerSecond = 1200.0f;
constexpr uint32_t kImageRequest = 1;
constexpr uint32_t kFontRequest = 2;
constexpr int kOverlayArtGroup = 4;
constexpr int kResolveOrder[] = {2, 4, 3};
constexpr size_t kResourceName = 256;

OverlaySystem* g_system = nullptr;

// The resolver hands out textures and fonts it has looked up, not created, so a single request has
// nothing of its own to free.
bool releaseNothing(FEResourceRequest*) { return true; }

// Answers 1 when the package has code, either already registered or made now. Looking first avoids
// creating a second code object for the same name.
int makePackageCode(const char* name, uint32_t) {
  CFEngPackageManager* manager = CFEngPackageManager::Instance();
  if (manager && manager->FindCode(name)) return 1;
  return OverlayCreatePackageCode(name) ? 1 : 0;
}

template <class T>
uint32_t handleOf(T* resource) {
  // Requests store 32-bit handles, so a resource that Ptr32 cannot represent gives 0 instead of a
  // cut-off address.
  Ptr32<T> pointer{0};
  return pointer.Set(resource) ? pointer.word : 0;
}

}  // namespace

const char* const OVERLAY_StartPackages[OVERLAY_START_PACKAGES] = {
    "Clock.fng",  "Master_Overlay.fng",        "Fight_InitiationNEW.fng",  "Quick_Plays.fng",
    "LINE_CHANGE_HOME_temp.fng", "LINE_CHANGE_AWAY_temp.fng", "Pause_Menu_Background.fng"};

bool OverlayResolveResource(FEResourceRequest* request) {
  if (!request) return true;
  char base[kResourceName] = {};
  const char* path = request->name ? request->name : "";
  for (const char* at = path; *at; ++at)
    if (*at == '/' || *at == '\\') path = at + 1;
  // The buffer starts zeroed and its last byte is never written, so a name of 256 characters or
  // more is cut but still terminated.
  std::strncpy(base, path, sizeof base - 1);
  // Only the last extension goes: "art/logo.big.tga" is looked up as "logo.big".
  if (char* dot = std::strrchr(base, '.')) *dot = 0;
  request->handleA = 0;
  if (request->word2 == kImageRequest) {
    for (int row : kResolveOrder) {
      if (!ArtGroups_IsLoaded(row)) continue;
      request->handleA = handleOf(ArtGroups_FindTexture(row, NameHash(base)));
      // The search ends at the first loaded group, whether or not it holds the texture; later
      // groups serve only when the earlier ones are not loaded.
      break;
    }
  } else if (request->word2 == kFontRequest) {
    CRenderFont* font = FEFonts_Find(base);
    request->handleA = handleOf(font ? font : CRender::GetDefaultFont());
  }
  request->handleB = 0;
  return true;
}

OverlaySystem::OverlaySystem() {
  FEngine& engine = FEngine::Get();
  CFEngHost* host = CFEngHost::Create();
  CFEngRenderer* renderer = CFEngRenderer::Create();
  CFEngPackageManager* manager = CFEngPackageManager::Create();
  renderer->SetMode(1);
  engine.host = host;
  engine.ResetAll();
  engine.SetRunning(true);
  renderer->enabled = true;
  CFEngHost::SetResolveCallback(OverlayResolveResource);
  CFEngHost::SetReleaseCallback(releaseNothing);
  if (!WORDAPI_get()) madeWords = WORDAPI_create() != nullptr;
  FE_SetOnlineArchives(OVERLAY_ART_ARCHIVE);
  // An existing set of art groups is used as it stands; the overlay group is loaded only when the
  // set is created here.
  if (!ArtGroups_Get()) {
    madeArtGroups = ArtGroups_Create() != nullptr;
    ArtGroups_Load(kOverlayArtGroup);
  }
  manager->Packager().SetArchive(0, OVERLAY_ARCHIVE);
  manager->Packager().LoadArchive(0);
  FEFonts_Select(1);
  FEFonts_Load();
  manager->SetPackageLoadedCallback(makePackageCode);
  for (const char* name : OVERLAY_StartPackages) {
    FEPackage* package = manager->OpenPackage(name);
    if (!package) continue;
    // A start package is kept only if the loaded callback gave it code; the others are unloaded at
    // once. Those kept begin asleep and with no controller assigned.
    if (!manager->FindCode(name)) {
      manager->UnloadByName(name);
      continue;
    }
    package->flags |= FEPKG_ASLEEP;
    package->controllerMask = 0;
  }
  engine.inputEnabled = false;
  engine.mouseEnabled = false;
}

OverlaySystem::~OverlaySystem() {
  FEngine& engine = FEngine::Get();
  CFEngPackageManager* manager = CFEngPackageManager::Instance();
  if (manager) manager->Packager().FreeArchives();
  FEFonts_Free();
  // The front end's font set again, as the overlays found it.
  FEFonts_Select(0);
  if (madeArtGroups && ArtGroups_Get()) {
    ArtGroups_ReleaseAll();
    ArtGroups_Destroy();
  }
  if (madeWords) WORDAPI_destroy();
  if (manager) manager->SetPackageLoadedCallback(nullptr);
  CFEngPackageManager::Destroy();
  for (int i = 0; i < OVERLAY_SLOTS; ++i) OVERLAY_Slot(static_cast<OverlaySlotId>(i)).Forget();
  CFEngRenderer::Destroy();
  // The engine outlives this object, so its host pointer is cleared before the host is destroyed
  // and never dangles.
  engine.host = nullptr;
  CFEngHost::Destroy();
  engine.inputEnabled = true;
}

OverlaySystem* OverlaySystem::Create() {
  // The pointer is set only after the constructor returns, so code that runs while the start
  // packages open still gets null from Instance().
  if (!g_system) g_system = new OverlaySystem;
  return g_system;
}

OverlaySystem* OverlaySystem::Instance() { return g_system; }

void OverlaySystem::Destroy() {
  delete g_system;
  g_system = nullptr;
}

void OverlaySystem::UpdatePackages(float delta) {
  if (CFEngPackageManager* manager = CFEngPackageManager::Instance()) manager->Update(delta);
}

void OverlaySystem::Tick(float delta) {
  FEngine& engine = FEngine::Get();
  // The fraction is dropped, not carried over: a step of 0.03125 seconds is 37.5 units and
  // advances the engine by 37.
  lastUnits = static_cast<int32_t>(delta * kUnitsPerSecond);
  engine.Update(lastUnits);
  engine.Render();
}
