#pragma once
// The textures that dress the players of a match: each team's jersey,
// gloves and jersey letters with the team logo stamped on the torso, the
// helmets chosen per player, the goalie masks, and for each of the 40
// players a texture set binding those with his own stick, skate and hand
// textures and a texture with his name printed from the jersey letters.

#include <cstddef>
#include <cstdint>

#include "cmn/render_qxgl/render_file_manager.h"
#include "platform/files/multiple_file_loader.h"

class CTexture;
class CTextureFile;
class CTextureLibrary;

constexpr int UNIFORM_PLAYERS = 40;
constexpr int UNIFORM_TEAM_PLAYERS = 20;
constexpr char UNIFORM_ARCHIVE[] = "gamedata/jerseys.viv";
constexpr char UNIFORM_COMMON_ARCHIVE[] = "common.viv";
constexpr char UNIFORM_MASK_ARCHIVE[] = "gamedata/masks.viv";
// The team mask of team numbers from 100 up.
constexpr int UNIFORM_FALLBACK_MASK = 9999;

// File slots and texture slots of a player's texture set.
enum PlayerTextureSlot : int {
  PTS_JERSEY_FILE = 0,
  PTS_GLOVE_FILE = 1,
  PTS_MASK_FILE = 3,
  PTS_COMMON_FILE = 4,
  PTS_NAME = 0,
  PTS_STICK = 1,
  PTS_SKATE = 2,
  PTS_HELMET = 3,
  PTS_HAND = 4,
};

// One player's textures: a library of five file and five texture slots and
// the name texture it owns.
class PlayerTextureSet {
 public:
  PlayerTextureSet();
  ~PlayerTextureSet();
  PlayerTextureSet(const PlayerTextureSet&) = delete;
  PlayerTextureSet& operator=(const PlayerTextureSet&) = delete;

  // The team's jersey and glove files into file slots 0 and 1, and the name
  // printed from the letters into a new name texture in texture slot 0.
  void SetUp(CTextureFile* jersey, CTextureFile* gloves, CTextureFile* letters, const char* name);

  CTextureLibrary* library;
  CTexture* nameTexture = nullptr;
};

// The character a name letter prints as: accented A, O and U fold to their
// letter or to the glyphs '1' to '4', any other byte is upper-cased.
char UNIFORM_FoldNameCharacter(char c);
// Prints the name centred into the texture (squeezed to fill it when longer
// than its glyph slots) from the letters' "PNM" glyphs; characters without a
// glyph take their space. False, printing nothing, without an "A" glyph.
bool UNIFORM_PrintName(CTexture* nameTexture, CTextureFile* letters, const char* name);

class CPlayerUniform {
 public:
  // An in-memory uniform archive of exactly three packed members: those
  // whose names hold "uni", "glov" and "let", unpacked into new blocks
  // (jersey and gloves with flags | 0x400, letters with 0x500).
  static bool UnpackUniformArchive(const void* archive, size_t size, void** jersey, void** gloves, void** letters,
                                   uint32_t flags);
};

class PlayerUniformManager : public RenderFileManager {
 public:
  PlayerUniformManager() = default;
  ~PlayerUniformManager() override;

  void Build() override;
  void ReleaseTextures() override;
  const char* GetName() const override { return "PlayerUniformManager"; }

  // Player 0-39's set; null outside or before the build.
  PlayerTextureSet* Set(int player) const;
  // Team 0 or 1's jersey (0), gloves (1) or letters (2) file.
  CTextureFile* TeamFile(int team, int which) const;
  // "skate" (0), "sticks" (1), "plyrcomn" (2).
  CTextureFile* CommonFile(int which) const;
  int MaskCount() const { return maskCount; }
  CTextureFile* MaskFile(int goalie) const;

 private:
  void BuildTeam(int team, int32_t uniform, int32_t logo);
  void ChooseHelmets(int team);
  void LoadMasks();
  void DressPlayers();

  struct TextureSets;
  TextureSets* sets = nullptr;
  CTextureFile* teams[2][4] = {};
  CTextureFile** masks = nullptr;
  int maskCount = 0;
  CTextureFile* skate = nullptr;
  CTextureFile* sticks = nullptr;
  CTextureFile* plyrcomn = nullptr;
  CMultipleFileLoader loader;
  bool environmentPushed = false;
};
