/*
 * Opens one package from an archive through the game's own front-end host and prints how its
 * resource requests resolve. OpenWithHost starts the headless player, installs printRequest as the
 * host's resolve callback, loads art and fonts, opens the package and then takes everything down
 * again. The callback gets nothing but the request, so the output stream and the running number
 * are file-level state that must be set before it can run.
 */
#include "fnggen/open_package.h"

#include <cstring>
#include <string>

#include "cmn/feng_support/art_groups.h"
#include "cmn/feng_support/fe_fonts.h"
#include "cmn/feng_support/fe_host.h"
#include "cmn/feng_support/fe_names.h"
#include "cmn/feng_support/fe_package_manager.h"
#include "cmn/fesystem/fe_player_view.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/memory/memory.h"
#include "platform/text/name_hash.h"

namespace fnggen {
namespace {

// The overlays' order of texture rows: boot art when loaded, else the
// overlays' own, else the front end's.
constexpr int kTextureRows[] = {2, 4, 3};

std::FILE* g_out = nullptr;
int g_requests = 0;

// The member of the row's group that holds the texture, -1 when none does.
int memberOf(int row, const CTexture* texture) {
  CArtGroup* group = ArtGroups_Group(row);
  if (!group || !texture) return -1;
  // This kind of group answers with its current index, without comparing textures.
  if (auto* fromDisk = dynamic_cast<CArtGroupFromCD*>(group)) return fromDisk->current;
  for (int i = 0; i < group->Count(); ++i)
    if (group->GetTexture(i) == texture) return i;
  return -1;
}

// Keeps the name after the last folder and drops its extension.
std::string bareName(const char* name) {
  // A null name becomes an empty one. Only the last extension goes: "a.b.tga" gives "a.b".
  std::string bare = FE_StripFolder(name ? name : "");
  const size_t dot = bare.rfind('.');
  return dot == std::string::npos ? bare : bare.substr(0, dot);
}

// Returns true on every path, found or not. handleB is always cleared, while handleA is set to 1
// only when a texture is found.
bool printRequest(FEResourceRequest* request) {
  const std::string bare = bareName(request->name);
  std::fprintf(g_out, "request %d \"%s\" kind %u: ", g_requests++, request->name ? request->name : "",
               request->word2);
  request->handleB = 0;
  switch (request->word2) {
    case 1:
      for (int row : kTextureRows) {
        // Rows that are not loaded are passed over, and the first row holding the texture wins.
        if (!ArtGroups_IsLoaded(row)) continue;
        CTexture* texture = ArtGroups_FindTexture(row, NameHash(bare.c_str()));
        if (!texture) continue;
        std::fprintf(g_out, "group %d member %d (\"%s\", %d x %d)\n", row, memberOf(row, texture), bare.c_str(),
                     texture->GetWidth(), texture->GetHeight());
        request->handleA = 1;
        return true;
      }
      std::fprintf(g_out, "no texture \"%s\" in groups 2, 4, 3\n", bare.c_str());
      return true;
    case 2:
      std::fprintf(g_out, FEFonts_Find(bare.c_str()) ? "font \"%s\"\n" : "no font \"%s\" in the set\n", bare.c_str());
      return true;
    default: std::fprintf(g_out, "not a texture or a font, left alone\n"); return true;
  }
}

}  // namespace

int OpenWithHost(const char* gameFolder, const char* archive, const char* member, std::FILE* out) {
  if (!FEPLAYER_StartHeadless(gameFolder, 64, 48)) return 2;
  CNSMem::CreateCategory(MEMCAT_MENUS, 0, "MP_MENUS", 0, 0);
  g_out = out;
  g_requests = 0;
  CFEngHost* host = CFEngHost::Create();
  FEngine::Get().host = host;
  CFEngHost::SetResolveCallback(printRequest);
  CFEngPackageManager* manager = CFEngPackageManager::Create();
  ArtGroups_Create();
  for (int row : {4, 3, 0}) ArtGroups_Load(row);
  FEFonts_Select(0);
  FEFonts_Load();
  manager->Packager().SetArchive(0, archive);
  manager->Packager().LoadArchive(0);
  // The callback, art rows and fonts must be in place by now, since requests are looked up in
  // them.
  FEPackage* package = manager->OpenPackage(member);
  if (package)
    std::fprintf(out, "opened \"%s\": %u objects, %u packages recorded\n", package->name, package->objects.count,
                 manager->RecordCount());
  else
    std::fprintf(out, "\"%s\" not found in %s\n", member, archive);
  CFEngPackageManager::Destroy();
  FEngine::Get().ReleasePackages();
  FEFonts_Free();
  ArtGroups_Destroy();
  CFEngHost::Destroy();
  FEPLAYER_StopHeadless();
  // The package is only tested for null here, as its contents were printed before the teardown.
  // Results are 0 for opened, 1 for not found and 2 when the headless start fails.
  return package ? 0 : 1;
}

}  // namespace fnggen
