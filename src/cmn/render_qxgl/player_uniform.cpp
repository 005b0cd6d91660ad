/*
 * Builds the textures each player wears and owns them until the next build or the manager's end.
 * Build requests the files named by the teams' uniform and logo numbers, turns them into texture
 * files, stamps the logos on the jerseys, and fills one texture library per player with helmet,
 * mask, stick, skate, hand and name. The files are shared between players, so the sets only refer
 * to them, while the manager deletes them. The player render entries must be set up beforehand,
 * because goalie roles, face ids and printed names are read from them.
 */
#include "cmn/render_qxgl/player_uniform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "cmn/render_qxgl/packed_members.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/texture_stamp.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/files/fileapi.h"
#include "platform/files/fileloc.h"
#include "platform/files/viv_header.h"
#include "platform/image/shape.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

constexpr char kTag[] = "player_uniform.cpp";
constexpr int kSetSlots = 5;
// Two logos, three files for each of two teams and three common files: 2 + 6 + 3 = 11. A further
// request in Build needs a higher count.
constexpr int kLoaderRequests = 11;
// The common archive and one uniform archive per team.
constexpr int kLoaderArchives = 3;
constexpr int kNameBytes = 32;
constexpr uint32_t kTeamFileFlags = 0x400;
constexpr uint32_t kLettersFlags = 0x500;
constexpr uint32_t kMaskFlags = 0x400;
constexpr int kStickAndSkateTextures = 6;
constexpr int kHands = 4;
constexpr float kLogoX = 0.375f, kLogoY = 0.625f;
// Tuning of the name's placement: glyph x advances with u, y does not.
constexpr float kNameScaleX = 1.0f, kNameScaleY = 0.0f;
constexpr int kLargeNameWidth = 512, kLargeNameHeight = 64;
constexpr int kSmallNameWidth = 256, kSmallNameHeight = 32;
constexpr uint32_t kSpecialHelmetBit = 1u << 20;
constexpr int kCopyBlit = 0;
constexpr int kInformationBytes = 64;

// Code-page bytes of accented A, O and U and the glyph each prints as.
constexpr char kNameFoldSource[] =
    "\xC0\xC1\xC2\xC3\xC4\xC5\x8F\x8E\x99\x9A\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD2\xD3\xD4\xD5\xD6\xD9\xDA\xDB\xDC";
// Each position pairs with the same position in the source string, so both must be edited
// together; the assertion compares lengths, not pairs. The digits are glyph names too, which
// UNIFORM_PrintName accepts from 1 to 4.
constexpr char kNameFoldTarget[] = "AAAA211234EEEEIIIIOOOO3UUU4";
static_assert(sizeof kNameFoldSource == 28 && sizeof kNameFoldTarget == 28, "27 folds");

// The numbers index a team's file array and must match the order of the formats in BuildTeam.
enum TeamFile : int { kJersey = 0, kGloves = 1, kLetters = 2 };

// Formats a member name from a number of the match set-up; false when the
// number does not fit its field (the name would not be the member's).
bool MemberName(char (&name)[kNameBytes], const char* format, int32_t number, int digits) {
  const int written = std::snprintf(name, sizeof name, format, number);
  // The width in the format is a minimum, so 10000 in a four-digit field would print five digits;
  // with digits = 4 the bound is 10000 and 9999 still passes. The buffer is written even when the
  // result is false.
  return number >= 0 && written > 0 && written < kNameBytes && number < static_cast<int32_t>(std::pow(10, digits));
}

// Takes over the block: if no texture file comes of it, because the size is not positive or the
// creation fails, the block is freed here and the caller must not free it again.
CTextureFile* NewTextureFile(void* block, int32_t size) {
  if (!block) return nullptr;
  CTextureFile* file = size > 0 ? RENDER_New<CTextureFile>("CTextureFile", block, static_cast<size_t>(size), true)
                                : nullptr;
  if (!file) MEM_free(block);
  return file;
}

// A null result stands for an absent or unusable file, and the callers go on without it.
CTextureFile* FindFile(CMultipleFileLoader& loader, const char* name) {
  int32_t size = 0;
  void* block = loader.Find(name, &size);
  return NewTextureFile(block, size);
}

// Rounds half away from zero.
int RoundedCoordinate(double value) { return static_cast<int>(std::lround(value)); }

// The graphics library keeps a texture's record in its entry's information
// block: a blank entry gets one so that the name can be drawn.
void GiveInformationBlock(CTexture* texture) {
  const Shape* entry = texture->GetEntry();
  // An entry that already has the block is left alone, so it never gets a second one.
  if (!entry || SHAPE_findinfo(entry)) return;
  uint8_t block[16 + kInformationBytes] = {SHAPE_BLOCK_INFO};
  block[6] = SHAPE_INFO_PRESENT;
  // The block is added to give a new shape, and the texture is set up again on that shape; if
  // adding fails, the texture keeps its old entry.
  if (Shape* informed = SHAPE_addblock(entry, block, sizeof block, "NAME")) texture->Init(informed, "NAME", true);
}

// Splits a player number running through both teams into team and roster place. There is no range
// check, so callers stay below UNIFORM_PLAYERS.
const GameSetupPlayer& RosterEntry(int player) {
  return g_GameSetup.data.teams[player / UNIFORM_TEAM_PLAYERS].players[player % UNIFORM_TEAM_PLAYERS];
}

}  // namespace

// Creating this creates a library for each player, and deleting it deletes them together with the
// name textures.
struct PlayerUniformManager::TextureSets {
  int32_t count = UNIFORM_PLAYERS;
  PlayerTextureSet sets[UNIFORM_PLAYERS];
};

char UNIFORM_FoldNameCharacter(char c) {
  // The length leaves out the terminator, so only real table characters are matched. What is not
  // in the table is raised to upper case or returned as it is.
  if (const auto* at = static_cast<const char*>(std::memchr(kNameFoldSource, c, sizeof kNameFoldSource - 1)))
    return kNameFoldTarget[at - kNameFoldSource];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool UNIFORM_PrintName(CTexture* nameTexture, CTextureFile* letters, const char* name) {
  if (!nameTexture || !letters || !name) return false;
  // Glyph PNMA sets the slot width for the whole name, whatever the widths of the other glyphs.
  const CTexture* reference = letters->FindTexture("PNMA");
  const int glyphWidth = reference ? reference->GetWidth() : 0;
  int x0, y0, width, height;
  nameTexture->GetRect(&x0, &y0, &width, &height);
  // The second test also guarantees at least one slot, so the divisions below never divide by
  // zero.
  if (glyphWidth <= 0 || width < glyphWidth) {
    PRINT_print(PRINT_GRAPHICS, "UNIFORM_PrintName - the letters have no glyph 'PNMA' to size '%s' by\n", name);
    return false;
  }
  const int slots = width / glyphWidth;
  const int n = static_cast<int>(std::strlen(name));
  double step = 1.0 / slots;
  // Centres the name. With width 512 and glyphs 32 wide there are 16 slots; six letters start at u
  // = 10 / 32 = 0.3125, pixel 160, and advance 32 pixels each, leaving 160 pixels free on the
  // right.
  double u = static_cast<double>(slots - n) / (2.0 * slots);
  // A name longer than the slots starts at the left edge and is squeezed: 20 letters on 512 pixels
  // advance 25.6 pixels each, so 32-pixel glyphs overlap.
  if (n > slots) {
    u = 0.0;
    step = 1.0 / n;
  }
  for (int i = 0; i < n; ++i, u += step) {
    const char c = UNIFORM_FoldNameCharacter(name[i]);
    // A character without a glyph is skipped, but the loop still advances u, so a space leaves a
    // gap one slot wide.
    if (!((c >= 'A' && c <= 'Z') || (c >= '1' && c <= '4'))) continue;
    char glyphName[8];
    std::snprintf(glyphName, sizeof glyphName, "%s%c", "PNM", c);
    CTexture* glyph = letters->FindTexture(glyphName);
    if (!glyph) continue;
    // Only the drawn position is rounded; u keeps its fraction, so the error does not add up along
    // the name.
    const int x = RoundedCoordinate(x0 + kNameScaleX * u * width);
    const int y = RoundedCoordinate(y0 + kNameScaleY * u * height);
    RenderTextureBlit(nameTexture, glyph, static_cast<float>(x), static_cast<float>(y), kCopyBlit);
  }
  return true;
}

PlayerTextureSet::PlayerTextureSet() : library(RENDER_New<CTextureLibrary>("CTextureLibrary", kSetSlots, kSetSlots)) {}

PlayerTextureSet::~PlayerTextureSet() {
  // The library goes first because its name slot still refers to the texture deleted next.
  RENDER_Delete(library);
  RENDER_Delete(nameTexture);
}

void PlayerTextureSet::SetUp(CTextureFile* jersey, CTextureFile* gloves, CTextureFile* letters, const char* name) {
  if (!library) return;
  // The jersey and glove files serve the whole team and are deleted in ReleaseTextures, not with
  // this set.
  library->SetFile(PTS_JERSEY_FILE, jersey, false);
  library->SetFile(PTS_GLOVE_FILE, gloves, false);
  RENDER_Delete(nameTexture);
  nameTexture = nullptr;
  // Emptied before the early returns below, so the library is not left with the name texture just
  // deleted.
  library->SetTexture(PTS_NAME, nullptr, false);
  // The first texture of the letters serves as the model for the blank one; without letters the
  // player has no name texture.
  CTexture* like = letters ? letters->GetTexture(0) : nullptr;
  if (!like) return;
  const bool large = CRender::IsShapeTypeSupported(SHAPE_DXT1);
  nameTexture = CTexture::CreateBlankLike("NAME", large ? kLargeNameWidth : kSmallNameWidth,
                                          large ? kLargeNameHeight : kSmallNameHeight, like, 0);
  if (!nameTexture) return;
  // Has to come before the clearing and printing, which draw into the texture.
  GiveInformationBlock(nameTexture);
  RenderTextureClear(nameTexture);
  // The result is not needed: if the letters cannot be measured, the cleared texture is used and
  // the name stays blank.
  UNIFORM_PrintName(nameTexture, letters, name ? name : "");
  library->SetTexture(PTS_NAME, nameTexture, false);
}

bool CPlayerUniform::UnpackUniformArchive(const void* archive, size_t size, void** jersey, void** gloves,
                                          void** letters, uint32_t flags) {
  if (!jersey || !gloves || !letters) return false;
  PackedMember members[3] = {{"uni", flags | kTeamFileFlags, nullptr, 0},
                             {"glov", flags | kTeamFileFlags, nullptr, 0},
                             {"let", kLettersFlags, nullptr, 0}};
  // The outputs are written only on success, so after false the caller's pointers are as they
  // were. The caller's flags reach the first two members, while the letters use their own fixed
  // flags.
  if (!RENDER_UnpackMembers(archive, size, members, 3, kTag, "CPlayerUniform::UnpackUniformArchive")) return false;
  *jersey = members[0].block;
  *gloves = members[1].block;
  *letters = members[2].block;
  return true;
}

PlayerUniformManager::~PlayerUniformManager() { ReleaseTextures(); }

PlayerTextureSet* PlayerUniformManager::Set(int player) const {
  return sets && player >= 0 && player < UNIFORM_PLAYERS ? &sets->sets[player] : nullptr;
}

CTextureFile* PlayerUniformManager::TeamFile(int team, int which) const {
  // The letters are deleted at the end of Build, so asking for them afterwards gives null.
  return team >= 0 && team < 2 && which >= 0 && which < 4 ? teams[team][which] : nullptr;
}

CTextureFile* PlayerUniformManager::CommonFile(int which) const {
  return which == 0 ? skate : which == 1 ? sticks : which == 2 ? plyrcomn : nullptr;
}

CTextureFile* PlayerUniformManager::MaskFile(int goalie) const {
  // The argument counts goalies in player order and is not a player number; the result is also
  // null for a goalie whose mask did not load.
  return goalie >= 0 && goalie < maskCount ? masks[goalie] : nullptr;
}

void PlayerUniformManager::Build() {
  // Lets Build be called again for another match without keeping the earlier textures.
  ReleaseTextures();
  int32_t uniform[2], logo[2];
  for (int team = 0; team < 2; ++team) GAMESETUP_GetUniformIds(team, &uniform[team], &logo[team]);
  int32_t archiveId = 0;
  // A failed open is only reported; the build goes on, and the flag makes sure that only an
  // archive that opened is closed.
  const bool opened = FILELOC_openbig(UNIFORM_ARCHIVE, 0, FILE_CALL_PRIORITY, &archiveId);
  if (!opened) PRINT_print(PRINT_GRAPHICS, "PlayerUniformManager::Build - '%s' did not open\n", UNIFORM_ARCHIVE);

  loader.Init(kLoaderRequests, kLoaderArchives, 0);
  loader.AddFile(UNIFORM_COMMON_ARCHIVE, true);
  // Ascending by number, team 1's first when both are equal.
  const int first = logo[1] <= logo[0] ? 1 : 0;
  char name[kNameBytes];
  for (int team : {first, 1 - first})
    if (logo[team] != -1 && MemberName(name, "LOGO_%03d.fsh", logo[team], 3)) loader.Request(name, 0);
  const int firstUniform = uniform[1] <= uniform[0] ? 1 : 0;
  for (int team : {firstUniform, 1 - firstUniform})
    if (MemberName(name, "uni%04d.viv", uniform[team], 4)) loader.AddFile(name, true);

  // Stays null if the allocation fails, so the steps that use the sets test for it.
  sets = RENDER_New<TextureSets>("CPlayerUniform");
  for (int team = 0; team < 2; ++team) {
    const struct {
      const char* format;
      int placement;
    } files[] = {{"uni%04d.fsh", 1}, {"glov%04d.fsh", 1}, {"letrs%04d.fsh", 0}};
    for (const auto& file : files)
      if (MemberName(name, file.format, uniform[team], 4)) loader.Request(name, file.placement);
  }
  for (const char* common : {"skate.fsh", "sticks.fsh", "plyrcomn.fsh"}) loader.Request(common, 1);
  // The requests come before this call and the finds after it; Release below ends the loader's
  // part, so each file must be fetched before then.
  loader.ResolveAll();

  for (int team = 0; team < 2; ++team) BuildTeam(team, uniform[team], logo[team]);
  skate = FindFile(loader, "skate.fsh");
  sticks = FindFile(loader, "sticks.fsh");
  plyrcomn = FindFile(loader, "plyrcomn.fsh");
  if (plyrcomn) {
    plyrcomn->CreateTextures(true);
    if (sets)
      for (PlayerTextureSet& set : sets->sets)
        if (set.library) set.library->SetFile(PTS_COMMON_FILE, plyrcomn, false);
    if (CTexture* emap = plyrcomn->FindTexture("EMAP")) {
      // The flag records the push so that ReleaseTextures pops the slot once, and only if the map
      // was found.
      CRender::PushShaderSlot(CRender::ShaderSlotOf("spectexture"), emap);
      environmentPushed = true;
    }
  }
  loader.Release();
  if (opened) FILELOC_closebig(archiveId, FILE_CALL_PRIORITY);

  // Helmets go before masks because both write the same library slot: a goalie's mask then
  // replaces the helmet chosen here.
  for (int team = 0; team < 2; ++team) ChooseHelmets(team);
  LoadMasks();
  // Textures must exist before DressPlayers picks sticks and skates by number.
  for (CTextureFile* file : {sticks, skate, plyrcomn})
    if (file) file->CreateTextures(true);
  DressPlayers();
  // Letters are needed only while names are being printed, so they are dropped once the players
  // are dressed.
  for (auto& files : teams) {
    RENDER_Delete(files[kLetters]);
    files[kLetters] = nullptr;
  }
}

void PlayerUniformManager::BuildTeam(int team, int32_t uniform, int32_t logo) {
  char name[kNameBytes];
  const char* formats[3] = {"uni%04d.fsh", "glov%04d.fsh", "letrs%04d.fsh"};
  for (int which = 0; which < 3; ++which) {
    if (!MemberName(name, formats[which], uniform, 4)) continue;
    teams[team][which] = FindFile(loader, name);
    if (teams[team][which]) teams[team][which]->CreateTextures(false);
  }
  if (logo < 0 || !MemberName(name, "LOGO_%03d.fsh", logo, 3)) return;
  CTextureFile* logoFile = FindFile(loader, name);
  CTexture* torso = teams[team][kJersey] ? teams[team][kJersey]->FindTexture("TORS") : nullptr;
  // The logo is drawn into the jersey's own torso texture, which the whole team shares, so the
  // logo file can be deleted straight afterwards.
  if (logoFile && logoFile->CreateTextures(false) > 0 && torso)
    TextureStampAt(torso, logoFile->GetTexture(0), kLogoX, kLogoY);
  RENDER_Delete(logoFile);
}

void PlayerUniformManager::ChooseHelmets(int team) {
  if (!sets) return;
  CTexture* special = plyrcomn ? plyrcomn->FindTexture("GPHM") : nullptr;
  // A texture chosen for one team is renamed to HELM below, so this second search can still find
  // it when the other team's turn comes.
  if (!special && plyrcomn) special = plyrcomn->FindTexture("HELM");
  CTexture* styles[4] = {};
  if (CTextureFile* jersey = teams[team][kJersey]) {
    const char* names[4] = {"HEL1", "HEL2", "HEL3", "HELM"};
    // The styles are looked up before the loop starts renaming, because after that their own names
    // no longer tell them apart.
    for (int style = 0; style < 4; ++style) styles[style] = jersey->FindTexture(names[style]);
  }
  for (int record = 0; record < UNIFORM_TEAM_PLAYERS; ++record) {
    const int player = team * UNIFORM_TEAM_PLAYERS + record;
    const GameSetupPlayer& entry = RosterEntry(player);
    // Bits 14 and 15 choose the style: flags 0x8000 give 2, which is HEL3.
    CTexture* helmet = styles[(entry.flags >> 14) & 3];
    // The roster bit overrides the style only if the common file has a special helmet.
    if ((entry.word & kSpecialHelmetBit) && special) helmet = special;
    if (!helmet || !sets->sets[player].library) continue;
    helmet->SetName("HELM");
    sets->sets[player].library->SetTexture(PTS_HELMET, helmet, false);
  }
}

void PlayerUniformManager::LoadMasks() {
  std::vector<int> goalies;
  // Reads the role from the render entries, so players not yet set up would not count as goalies.
  for (int player = 0; player < UNIFORM_PLAYERS; ++player)
    if (RENDER_GetPlayerObject(player)->IsGoalie()) goalies.push_back(player);
  VIVHeader archive;
  if (goalies.empty() || !archive.Open(UNIFORM_MASK_ARCHIVE)) return;
  maskCount = static_cast<int>(goalies.size());
  // The array comes back unfilled; the load loop below visits each goalie once and writes a
  // pointer or null. ReleaseTextures frees it with RENDER_HeapFree.
  masks = static_cast<CTextureFile**>(RenderAllocator().Allocate("CPlayerUniform", maskCount * sizeof(void*), 0));
  if (!masks) {
    maskCount = 0;
    return;
  }
  std::vector<std::string> names(goalies.size());
  for (size_t g = 0; g < goalies.size(); ++g) {
    const PlayerRenderEntry& entry = *RENDER_GetPlayerObject(goalies[g]);
    char name[kNameBytes] = "";
    // A goalie's own mask, named by face id, comes first; offset 0 means the archive has no such
    // member, and then the team's mask is tried.
    if (!MemberName(name, "PMSK%04d.fsh", entry.faceId, 4) || archive.MemberOffset(name) == 0) {
      const int32_t teamNumber = g_GameSetup.data.teams[goalies[g] / UNIFORM_TEAM_PLAYERS].teamId;
      // Team 7 takes TMSK0007.fsh, while ids from 100 up share the fallback mask.
      const int32_t mask = teamNumber >= 100 ? UNIFORM_FALLBACK_MASK : teamNumber;
      if (!MemberName(name, "TMSK%04d.fsh", mask, 4)) name[0] = '\0';
    }
    names[g] = name;
  }
  // The archive is read front to back: files load in the order of their names.
  std::vector<size_t> order(goalies.size());
  for (size_t g = 0; g < order.size(); ++g) order[g] = g;
  // Only the reading order is sorted. Results are stored under the goalie's own number, so masks
  // stays in player order, and goalies with equal names each load a file of their own.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return strcasecmp(names[a].c_str(), names[b].c_str()) < 0; });
  for (size_t g : order) {
    void* block = names[g].empty() ? nullptr : archive.LoadMember(names[g].c_str(), kMaskFlags);
    masks[g] = block ? NewTextureFile(block, MEM_size(block)) : nullptr;
  }
  archive.Close();
  for (size_t g = 0; g < goalies.size(); ++g) {
    CTextureFile* file = masks[g];
    CTextureLibrary* library = sets ? sets->sets[goalies[g]].library : nullptr;
    if (!file || !library) continue;
    file->CreateTextures(false);
    // Takes the slot that ChooseHelmets filled; a mask file without this texture leaves that
    // helmet in place.
    if (CTexture* mask = file->FindTexture("HELM")) library->SetTexture(PTS_HELMET, mask, false);
    library->SetFile(PTS_MASK_FILE, file, false);
  }
}

void PlayerUniformManager::DressPlayers() {
  if (!sets) return;
  for (int player = 0; player < UNIFORM_PLAYERS; ++player) {
    CTextureLibrary* library = sets->sets[player].library;
    if (!library) continue;
    const uint32_t word = RosterEntry(player).flags;
    // Three bits give 0 to 7 but there are six textures, so the remainder wraps 6 to 0 and 7 to 1.
    if (sticks) library->SetTexture(PTS_STICK, sticks->GetTexture(((word >> 8) & 7) % kStickAndSkateTextures), false);
    if (skate) library->SetTexture(PTS_SKATE, skate->GetTexture(((word >> 11) & 7) % kStickAndSkateTextures), false);
    char hand[16];
    // Two bits give HND0 to HND3, the same four names the renaming loop below goes through.
    std::snprintf(hand, sizeof hand, "HND%1d", static_cast<int>((word >> 5) & 3));
    if (plyrcomn) library->SetTexture(PTS_HAND, plyrcomn->FindTexture(hand), false);
  }
  if (plyrcomn)
    for (int n = 0; n < kHands; ++n) {
      char hand[16];
      std::snprintf(hand, sizeof hand, "HND%1d", n);
      // Renaming waits until each player has a hand texture; done earlier, the searches by number
      // above would miss.
      if (CTexture* texture = plyrcomn->FindTexture(hand)) texture->SetName("HND1");
    }
  for (int player = 0; player < UNIFORM_PLAYERS; ++player) {
    const int team = player / UNIFORM_TEAM_PLAYERS;
    // The name is the entry's copy, already folded and in upper case, and at most 19 characters
    // long.
    sets->sets[player].SetUp(teams[team][kJersey], teams[team][kGloves], teams[team][kLetters],
                             RENDER_GetPlayerObject(player)->name);
  }
}

void PlayerUniformManager::ReleaseTextures() {
  // Popped before the common file is deleted, since the environment map pushed in Build belongs to
  // it.
  if (environmentPushed) CRender::PopShaderSlot(CRender::ShaderSlotOf("spectexture"));
  environmentPushed = false;
  // The sets go before the files because their libraries still refer to them.
  RENDER_Delete(sets);
  sets = nullptr;
  for (auto& files : teams)
    for (CTextureFile*& file : files) {
      RENDER_Delete(file);
      file = nullptr;
    }
  for (int g = 0; g < maskCount; ++g) RENDER_Delete(masks[g]);
  RENDER_HeapFree(masks);
  masks = nullptr;
  // With the count at zero MaskFile returns null and a second release finds no masks to delete.
  maskCount = 0;
  // Goes through the addresses of the members so that the members themselves become null, not
  // copies of them.
  for (CTextureFile** file : {&skate, &sticks, &plyrcomn}) {
    RENDER_Delete(*file);
    *file = nullptr;
  }
}
