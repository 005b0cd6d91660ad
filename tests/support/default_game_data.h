#pragma once
// The default data's skeleton, animation set and solver files, built as mkdata
// builds them into the game folder of a temporary home and loaded as the
// match start loads them: the figures get their animations, and the match
// start's solver load reads the four solver files from that folder.

#include <filesystem>

#include "anim/anim_init.h"
#include "anim/banks/player_banks.h"
#include "anim/skeleton/anim_buffer.h"
#include "data_source.h"
#include "host/files/file_path.h"
#include "platform/files/file.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "temp_home.h"

class DefaultGameData {
 public:
  // Before the match world is made; false when a source did not build or load.
  bool Load() { return Build() && LoadBuilt(); }
  // The files built into the game folder, once.
  bool Build() {
    namespace fs = std::filesystem;
    if (!NSMEM_ensureinit()) return false;
    host::setPathRoots("", "", "");
    if (!FILESYS_init(0, 0, 0)) return false;
    MEM_aliasheap(MEMCAT_ANIMATION, MEMCAT_SYSTEM);
    const fs::path data = fs::path(GELVARO_DATA_DIR) / "gamedata";
    const fs::path out = home.root / "game" / "gamedata";
    fs::create_directories(out);
    for (const char* source : {"skel.skeleton.txt", "anims.animset.txt", "shoots.bin.solver.txt",
                               "pickups.bin.solver.txt", "puckpick.bin.solver.txt", "onetimes.bin.solver.txt"})
      if (!tools::buildSource(data / source, out)) return false;
    return true;
  }
  // The skeleton, animation set and banks loaded from the built files, as
  // every match start loads them (the match end releases them).
  bool LoadBuilt() {
    CSkeleton::InitMaxBones(50);
    InitZYVSkeletons("gamedata/skel.o");
    InitZYVAnim(&g_ZYVTimer.simClock, &g_ZYVTimer.interpolatedClock);
    return LoadPlayerBanks("gamedata/anims.o", "gamedata/zyv.map");
  }
  // After the match world is gone.
  void Unload() {
    UnloadPlayerBanks();
    ANIM_ShutdownMatch();
    ANIM_HeapShutdown();
    SKEL_ReleaseAll();
    FILE_shutdown();
  }
  TempHome home;
};
