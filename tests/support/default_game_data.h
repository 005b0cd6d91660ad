#pragma once
// The default data's skeleton, animation set, solver files and body-check
// tables, built as mkdata builds them into the game folder of a temporary home
// and loaded as the match start loads them: the figures get their animations,
// and the match start reads the four solver files and the check tables from
// that folder.

#include <filesystem>
#include <fstream>
#include <string>

#include "cached_builds.h"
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
    if (!StartFiles()) return false;
    const fs::path data = fs::path(GELVARO_DATA_DIR) / "gamedata";
    const fs::path out = home.root / "game" / "gamedata";
    fs::create_directories(out);
    for (const char* source : {"skel.skeleton.txt", "anims.animset.txt", "shoots.bin.solver.txt",
                               "pickups.bin.solver.txt", "puckpick.bin.solver.txt", "onetimes.bin.solver.txt",
                               "chkiddat.bin.chk.txt", "chkreact.bin.chk.txt", "stories.st2.txt"})
      if (!CachedBuildSource(data / source, out)) return false;
    return true;
  }
  // The skeleton, animation set and banks loaded from the built files, as
  // every match start loads them (the match end releases them).
  bool LoadBuilt() { return StartFiles() && StartFigures("gamedata/anims.o", "gamedata/zyv.map"); }
  // As Load, with a player bank of the test's own: an animation set text
  // (naming "skel.skeleton.txt" and the index "NAME.map") built into the bank
  // "NAME.o". No solver files.
  bool LoadAnimSet(const std::string& name, const std::string& animSetText) {
    namespace fs = std::filesystem;
    if (!StartFiles()) return false;
    const fs::path source = home.root / "source";
    const fs::path out = home.root / "game" / "gamedata";
    fs::create_directories(source);
    fs::create_directories(out);
    fs::copy_file(fs::path(GELVARO_DATA_DIR) / "gamedata" / "skel.skeleton.txt", source / "skel.skeleton.txt");
    std::ofstream(source / (name + ".animset.txt")) << animSetText;
    for (const std::string& file : {std::string("skel.skeleton.txt"), name + ".animset.txt"})
      if (!tools::buildSource(source / file, out)) return false;
    return StartFigures(("gamedata/" + name + ".o").c_str(), ("gamedata/" + name + ".map").c_str());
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

 private:
  // The memory and the file system the builds and loads go through.
  static bool StartFiles() {
    if (!NSMEM_ensureinit()) return false;
    host::setPathRoots("", "", "");
    if (!FILESYS_init(0, 0, 0)) return false;
    MEM_aliasheap(MEMCAT_ANIMATION, MEMCAT_SYSTEM);
    return true;
  }
  // The figures over the built skeleton, then the player bank.
  static bool StartFigures(const char* bankPath, const char* indexPath) {
    CSkeleton::InitMaxBones(50);
    InitZYVSkeletons("gamedata/skel.o");
    InitZYVAnim(&g_ZYVTimer.simClock, &g_ZYVTimer.interpolatedClock);
    return LoadPlayerBanks(bankPath, indexPath);
  }
};
