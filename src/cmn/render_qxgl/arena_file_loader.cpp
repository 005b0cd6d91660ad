/*
 * Turns the registered components' lists of textures, models, raw files and instances into render
 * objects and links them into a scene. Load counts what the components will ask for, adds the
 * archives, requests the file names and has them resolved, then hands the file table to Build.
 * Build keeps a fixed phase order, because instances look up finished models and the texture
 * library is registered before models are made. Requesting and building derive names from the same
 * entries, so both sides must format them alike. A missing resource is logged and does not end the
 * load.
 */
#include "cmn/render_qxgl/arena_file_loader.h"

#include <cstdio>

#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/files/fileloc.h"
#include "platform/files/multiple_file_loader.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"

namespace {

constexpr int kFilePriority = 100;
// Has to match the AddFile calls made before the team loop in Load, the common archive and the
// arena one, since it goes into the size of the loader's archive table.
constexpr int kFixedArchives = 2;
// Indices into ArenaInfo, not team numbers. Their order decides the order in which the team
// archives are added.
constexpr int kTeamValues[ARENA_TEAM_ARCHIVE_VALUES] = {6, 7, 16, 19, 2, 0};
constexpr int kNameBytes = CMultipleFileLoader::kPathBytes;

// The load-time yield: the periodic tasks run between the phases.
void Yield() { SYNCTASK_run(0); }

// Visits in slot order and skips empty slots. Every phase goes through here, so the components are
// met in the same order each time.
template <typename Visit>
void ForEach(ArenaComponent* const (&components)[ARENA_LOADER_COMPONENTS], Visit visit) {
  for (ArenaComponent* component : components)
    if (component) visit(*component);
}

// A fetched member, or null with a debug print naming it.
void* Fetch(CMultipleFileLoader& files, const char* name, int32_t* size) {
  // The block belongs to the caller from here on: the build steps either free it or pass it to the
  // object that will hold it.
  void* data = files.Find(name, size);
  if (!data) PRINT_print(PRINT_GRAPHICS, "ArenaFileLoader::Build - '%s' is missing\n", name);
  return data;
}

}  // namespace

// Stores the bare pointer and takes no ownership, so the component must stay alive until Load has
// returned. The slot it lands in sets its place in each phase, and with it the run of texture
// library slots and the order of linking.
void ArenaFileLoader::AddComponent(ArenaComponent* component) {
  for (ArenaComponent*& slot : components)
    if (!slot) {
      slot = component;
      return;
    }
}

ArenaComponent* ArenaFileLoader::Component(int slot) const {
  return slot >= 0 && slot < ARENA_LOADER_COMPONENTS ? components[slot] : nullptr;
}

int ArenaFileLoader::TeamArchives(const ArenaInfo& info, int out[ARENA_TEAM_ARCHIVE_VALUES]) {
  int count = 0;
  for (int index : kTeamValues) {
    const int value = info[index];
    bool seen = false;
    // Searches only the part of out already filled. Values 3, 8, 3, 8, 3, 5 leave out holding 3,
    // 8, 5 and return 3; entries past the count stay unwritten.
    for (int i = 0; i < count; ++i) seen = seen || out[i] == value;
    if (!seen) out[count++] = value;
  }
  return count;
}

// Counts first, because the file table is sized once, before the requests are made. A failed table
// ends the load early with no component hook having run.
void ArenaFileLoader::Load(const ArenaInfo& info, CHRScene* scene) {
  const int32_t startTime = g_ZYVTimer.realTimeClock.Now();
  const int32_t startFree = MEM_totalfree(0);
  int models = 0, textures = 0, raw = 0;
  ForEach(components, [&](ArenaComponent& c) {
    models += c.ModelCount();
    textures += c.TextureCount();
    raw += c.FileCount();
  });
  int32_t archive = 0;
  if (!FILELOC_openbig(ARENA_ARCHIVE, 0, kFilePriority, &archive)) {
    PRINT_print(PRINT_GRAPHICS, "ArenaFileLoader::Load - no '%s': the files are looked up one by one\n",
                ARENA_ARCHIVE);
    // Zero marks that there is nothing to close, which both later closes test.
    archive = 0;
  }
  int teams[ARENA_TEAM_ARCHIVE_VALUES];
  const int teamCount = TeamArchives(info, teams);
  CMultipleFileLoader files;
  // Every distinct team value gets its archive, so the table holds them all.
  if (!files.Init(textures + 2 * models + raw, kFixedArchives + teamCount, MEMCAT_MODELS)) {
    PRINT_print(PRINT_GRAPHICS, "ArenaFileLoader::Load - no room for the file loader\n");
    // This early return skips the normal close further down, so the archive is closed here.
    if (archive) FILELOC_closebig(archive, kFilePriority);
    return;
  }
  Yield();
  files.AddFile("|common.viv", true);
  files.AddFile(info[ArenaInfo::kRinkKind] ? "|intarena.viv" : "|zyvarena.viv", true);
  char name[kNameBytes];
  for (int i = 0; i < teamCount; ++i) {
    // Pads to two digits, so team 7 asks for team_07.viv.
    std::snprintf(name, sizeof name, "team_%02d.viv", teams[i]);
    files.AddFile(name, true);
  }
  ForEach(components, [&](ArenaComponent& c) {
    for (int i = 0; i < c.ModelCount(); ++i) {
      const ArenaModelEntry& entry = c.ModelEntry(i);
      ARENA_EntryName(name, sizeof name, entry.name, entry.formatIndex, info, ".ord");
      files.Request(name, 1);
      ARENA_EntryName(name, sizeof name, entry.name, entry.formatIndex, info, ".orl");
      // Only the .orl half follows the entry's temporary flag; the .ord half is requested with 1
      // whatever the entry says.
      files.Request(name, entry.temporary == 0);
    }
    for (int i = 0; i < c.TextureCount(); ++i) {
      const ArenaTextureEntry& entry = c.TextureEntry(i);
      ARENA_EntryName(name, sizeof name, entry.name, entry.formatIndex, info, ".fsh");
      files.Request(name, entry.temporary == 0);
    }
    for (int i = 0; i < c.FileCount(); ++i) {
      const ArenaFileEntry& entry = c.FileEntry(i);
      ARENA_EntryName(name, sizeof name, entry.name, entry.formatIndex, info, "");
      files.Request(name, entry.temporary == 0);
    }
  });
  Yield();
  // Must follow the last Request and come before Build, whose steps fetch the results by name.
  files.ResolveAll();
  Yield();
  Build(files, info, scene);
  if (archive) FILELOC_closebig(archive, kFilePriority);
  // Memory change is positive when less is free than at the start: 50000 before and 42000 now
  // prints 8000. It is taken before files is released, so what the file table still holds counts
  // too.
  PRINT_print(PRINT_GENERAL, "    ARENAFILELOADER: Time Loading %d, Memory Change %d\n",
              g_ZYVTimer.realTimeClock.Now() - startTime, startFree - MEM_totalfree(0));
  files.Release();
}

// Each hook runs once its phase is done for all components, so a hook may rely on the other
// components' results of that phase. The texture hook is the exception in timing: BuildTextures
// calls it component by component.
void ArenaFileLoader::Build(CMultipleFileLoader& files, const ArenaInfo& info, CHRScene* scene) {
  int textures = 0;
  ForEach(components, [&](ArenaComponent& c) { textures += c.TextureCount(); });
  // Sized for every listed texture, so missing files just leave spare slots at the end. The later
  // steps check for a null library and go on without one.
  library = RENDER_New<CTextureLibrary>("CTextureLibrary", textures, 0);
  BuildTextures(files, info);
  CTextureManager* manager = CTextureManager::Get();
  if (manager && library) {
    manager->AddLibrary(library);
    CRender::ApplyRenderStates();
    manager->ReleaseTextures();
  }
  BuildModels(files, info);
  ForEach(components, [&](ArenaComponent& c) { c.OnModelsCreated(info); });
  BuildFiles(files, info);
  ForEach(components, [&](ArenaComponent& c) { c.OnFilesLoaded(info); });
  BuildInstances(info, scene);
  ForEach(components, [&](ArenaComponent& c) { c.OnInstancesCreated(info, scene); });
  // The manager lets go of the library before it is deleted, so it is not left holding a dead
  // pointer.
  if (manager && library) manager->RemoveLibrary(library);
  RENDER_Delete(library);
  library = nullptr;
}

// Works in two passes: the first wraps the images of all components, the second calls the hooks,
// fills the library and creates the textures. A component's hook therefore runs when every image
// is loaded but before its own textures are created.
void ArenaFileLoader::BuildTextures(CMultipleFileLoader& files, const ArenaInfo& info) {
  char name[kNameBytes];
  ForEach(components, [&](ArenaComponent& c) {
    for (int i = 0; i < c.TextureCount(); ++i) {
      const ArenaTextureEntry& entry = c.TextureEntry(i);
      ARENA_EntryName(name, sizeof name, entry.name, entry.formatIndex, info, ".fsh");
      int32_t size = 0;
      void* image = Fetch(files, name, &size);
      if (!image) continue;
      auto* file = RENDER_New<CTextureFile>("CTextureFile", image, static_cast<size_t>(size), true);
      // With no CTextureFile to take the image over, it would leak unless freed here.
      if (!file) MEM_free(image);
      c.textureFiles->Set(i, file);
    }
  });
  // The library's slots run on across components.
  int slot = 0;
  // Slots advance only for files that exist. If the first component lists three textures and the
  // second of them is missing, it uses slots 0 and 1 and the next component starts at 2.
  ForEach(components, [&](ArenaComponent& c) {
    c.OnTexturesLoaded(info);
    for (int i = 0; i < c.TextureCount(); ++i) {
      CTextureFile* file = c.textureFiles->At(i);
      if (!file) continue;
      if (library) library->SetFile(slot, file, false);
      ++slot;
      file->CreateTextures(true);
    }
  });
}

void ArenaFileLoader::BuildModels(CMultipleFileLoader& files, const ArenaInfo& info) {
  char name[kNameBytes];
  ForEach(components, [&](ArenaComponent& c) {
    for (int i = 0; i < c.ModelCount(); ++i) {
      const ArenaModelEntry& entry = c.ModelEntry(i);
      char model[kNameBytes - 8];  // room for the extension
      ARENA_EntryName(model, sizeof model, entry.name, entry.formatIndex, info, "");
      int32_t firstSize = 0, secondSize = 0;
      std::snprintf(name, sizeof name, "%s.ord", model);
      void* first = Fetch(files, name, &firstSize);
      std::snprintf(name, sizeof name, "%s.orl", model);
      void* second = Fetch(files, name, &secondSize);
      CRenderFastModel* built = nullptr;
      // The model keeps both blocks: its objects live in the late half.
      if (first && second)
        built = RENDER_New<CRenderFastModel>("CRenderFastModel", model, first, static_cast<uint32_t>(firstSize),
                                             second, static_cast<uint32_t>(secondSize), true);
      // Half a model is of no use, so when one block is missing or construction fails, whatever
      // was fetched is given back.
      if (!built) {
        MEM_free(first);
        MEM_free(second);
      }
      // A null is stored on failure too, which keeps index i in step with the modelIndex that
      // instance entries use.
      c.models->Set(i, built);
    }
  });
}

void ArenaFileLoader::BuildFiles(CMultipleFileLoader& files, const ArenaInfo& info) {
  char name[kNameBytes];
  ForEach(components, [&](ArenaComponent& c) {
    for (int i = 0; i < c.FileCount(); ++i) {
      const ArenaFileEntry& entry = c.FileEntry(i);
      ARENA_EntryName(name, sizeof name, entry.name, entry.formatIndex, info, "");
      int32_t size = 0;
      void* file = Fetch(files, name, &size);
      // Unlike a missing texture, a missing raw file is still passed on, as a null pointer.
      c.files->SetFile(i, file, size);
    }
  });
}

void ArenaFileLoader::BuildInstances(const ArenaInfo&, CHRScene* scene) {
  ForEach(components, [&](ArenaComponent& c) {
    for (int i = 0; i < c.InstanceCount(); ++i) {
      const ArenaInstanceEntry& entry = c.InstanceEntry(i);
      // The model may be null here, and the instance is created all the same.
      CRenderFastModel* model = c.models ? c.models->At(entry.modelIndex) : nullptr;
      auto* instance = RENDER_New<CRenderObjFastModel>("CRenderObjFastModel", model);
      if (!instance) continue;
      instance->matrix = entry.placement ? *entry.placement : g_IdentityMatrix4;
      instance->preRender = entry.preDraw;
      instance->postRender = entry.postDraw;
      instance->update = entry.update;
      if (entry.material) entry.material->Apply(instance);
      // Without a scene the instances are still built and stored, just not linked.
      if (scene) ARENA_LinkInstance(scene, entry.sceneList, entry.linkKind, instance);
      c.instances->Set(i, instance);
    }
  });
}

void ARENA_LinkInstance(CHRScene* scene, int list, int linkKind, CRenderObj* instance) {
  if (!scene || !instance) return;
  CRenderObjNamedGroup* group = scene->Group(list);
  switch (linkKind) {
    case kArenaBeforeGroup:
      // If the list has no group, the instance goes in front of the scene's first child instead.
      scene->InsertBefore(group ? group : scene->FirstChild(), instance);
      break;
    case kArenaInGroup:
      // Without a group the instance stays unlinked, as it does for an unknown link kind.
      if (group) group->Append(instance);
      break;
    case kArenaAfterGroup:
      scene->InsertAfter(group, instance);
      break;
    default: break;
  }
}
