#pragma once
// Loads every arena component's resources in one pass out of
// "gamedata/arena.viv": the common archive, the league or international
// arena archive and the team archives named by the arena info are each read
// whole, every file is requested before any is read, and the components'
// hooks run between the phases (textures, models, files, instances).

#include "cmn/render_qxgl/arena_component.h"

class CHRScene;
class CMultipleFileLoader;
class CTextureLibrary;

constexpr char ARENA_ARCHIVE[] = "gamedata/arena.viv";
constexpr int ARENA_LOADER_COMPONENTS = 9;
// The six arena-info values that name team archives, in their order.
constexpr int ARENA_TEAM_ARCHIVE_VALUES = 6;

class ArenaFileLoader {
 public:
  ArenaFileLoader() = default;

  // The first free of the nine slots takes it; nothing when all are taken.
  void AddComponent(ArenaComponent* component);
  ArenaComponent* Component(int slot) const;
  // The shared texture library of the load; null outside the build.
  CTextureLibrary* Library() const { return library; }
  void Load(const ArenaInfo& info, CHRScene* scene);

  // The distinct team archive numbers in order of first appearance; their count.
  static int TeamArchives(const ArenaInfo& info, int out[ARENA_TEAM_ARCHIVE_VALUES]);

 private:
  void Build(CMultipleFileLoader& files, const ArenaInfo& info, CHRScene* scene);
  void BuildTextures(CMultipleFileLoader& files, const ArenaInfo& info);
  void BuildModels(CMultipleFileLoader& files, const ArenaInfo& info);
  void BuildFiles(CMultipleFileLoader& files, const ArenaInfo& info);
  void BuildInstances(const ArenaInfo& info, CHRScene* scene);

  ArenaComponent* components[ARENA_LOADER_COMPONENTS] = {};
  CTextureLibrary* library = nullptr;
};

// Links an instance by its link kind relative to the scene's sub-group list.
void ARENA_LinkInstance(CHRScene* scene, int list, int linkKind, CRenderObj* instance);
