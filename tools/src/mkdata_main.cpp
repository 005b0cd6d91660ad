// mkdata: builds the default data set from its text sources into a game
// folder. Every source folder whose name ends in ".viv" becomes an archive
// of its files (kind 2, members as they are, except word sources, which
// become packed word tables: word_source.h; database sources become the
// database images: db_source.h; geometry sources become geometry images:
// gldgen/geometry_members.h; package sources become packages:
// fnggen/package_members.h; model texts become split model modules and
// text pictures and font descriptions shape files and fonts
// (data_source.h); script bank texts the bank and its members
// (sbkgen/sbk_source.h); credits texts are packed); behaviour sources (".bhv") become library
// images (".blb"), or graph files (".mgd") when they hold graphs
// (bhvasm/bhv_assembler.h); text pictures and font
// descriptions become shape files and fonts (data_source.h); text pictures
// named ".gif.txt" become GIF pictures (feart/gif_writer.h); every other
// file is copied;
// the machine's settings (the installer's "Language") are written beside
// them. Symbolic links in the source are passed over, and a game folder
// inside the source is refused.
//
//   mkdata SOURCE_FOLDER GAME_FOLDER
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "bhvasm/bhv_assembler.h"
#include "data_source.h"
#include "db_source.h"
#include "feart/gif_writer.h"
#include "feart/team_logo.h"
#include "fnggen/package_members.h"
#include "gldgen/geometry_members.h"
#include "sbkgen/sbk_source.h"
#include "word_source.h"
#include "host/files/registry.h"
#include "platform/files/bigfile.h"
#include "platform/settings/registry.h"

namespace {

namespace fs = std::filesystem;

bool isArchiveFolder(const fs::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".viv";
}

// The credits texts are stored packed, as the game reads them.
bool packCreditsMembers(std::vector<BigfMember>& members, std::string& error) {
  for (BigfMember& member : members) {
    std::string name = member.name;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.rfind("credits_", 0) != 0 || name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0) continue;
    std::vector<uint8_t> packed = tools::pack(member.data, false);
    if (packed.empty() && !member.data.empty()) {
      error = "cannot pack " + member.name;
      return false;
    }
    member.data = std::move(packed);
  }
  return true;
}

bool buildArchive(const fs::path& source, const fs::path& target) {
  std::vector<BigfMember> members;
  std::vector<uint8_t> image;
  std::string error;
  if (!tools::membersOf(source, false, &members, &error) || !tools::buildWordMembers(source, members, error) ||
      !tools::buildDatabaseMembers(source, members, error) || !gldgen::BuildGeometryMembers(source, members, error) ||
      !fnggen::BuildPackageMembers(source, members, error) || !tools::buildModelMembers(source, members, error) ||
      !tools::buildPictureMembers(source, members, error) || !sbkgen::BuildScriptMembers(members, error) ||
      !packCreditsMembers(members, error) ||
      !BIGF_build({}, members, &image) || !tools::writeFile(target, image, &error)) {
    std::fprintf(stderr, "mkdata: unable to build %s%s%s\n", target.c_str(), error.empty() ? "" : ": ", error.c_str());
    return false;
  }
  std::printf("mkdata: %s (%zu members)\n", target.c_str(), members.size());
  return true;
}

// Copies one file; the copy is written through the checked writer, never
// through a link already in the target.
bool copyFile(const fs::path& source, const fs::path& destination) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (tools::readFile(source, &bytes, &error) && tools::writeFile(destination, bytes, &error)) return true;
  std::fprintf(stderr, "mkdata: unable to copy %s: %s\n", source.c_str(), error.c_str());
  return false;
}

bool isBehaviourSource(const fs::path& path) { return path.extension() == ".bhv"; }

bool isGifSource(const fs::path& path) {
  const std::string name = path.filename().string();
  return name.size() > 8 && name.compare(name.size() - 8, 8, ".gif.txt") == 0;
}

bool buildGif(const fs::path& source, const fs::path& target) {
  std::vector<uint8_t> bytes;
  std::string error;
  const fs::path output = target / source.stem();  // NAME.gif
  if (feart::BuildGif(source, &bytes, &error) && tools::writeFile(output, bytes, &error)) {
    std::printf("mkdata: %s\n", output.c_str());
    return true;
  }
  std::fprintf(stderr, "mkdata: unable to build %s: %s\n", source.c_str(), error.c_str());
  return false;
}

// A source with graphs becomes a graph file, any other a library image.
bool buildBehaviour(const fs::path& source, const fs::path& target) {
  std::string text, error;
  std::vector<uint8_t> bytes;
  fs::path output = target / source.filename();
  bool ok = tools::readFile(source, &text, &error);
  if (ok) {
    ok = bhvasm::Assemble(text, bhvasm::Output::kLibrary, &bytes, &error);
    output.replace_extension(".blb");
    if (!ok) {
      ok = bhvasm::Assemble(text, bhvasm::Output::kGraphFile, &bytes, &error);
      output.replace_extension(".mgd");
    }
  }
  if (ok && tools::writeFile(output, bytes, &error)) {
    std::printf("mkdata: %s\n", output.c_str());
    return true;
  }
  std::fprintf(stderr, "mkdata: unable to build %s: %s\n", source.c_str(), error.c_str());
  return false;
}

// The camera system's archive "gamedata/KORUND.VIV": the native libraries'
// declarations, the camera natives' library and the camera graphs, each
// assembled from its source in the behaviour folder. A data set without the
// camera graphs has no archive.
struct CameraMember {
  const char* member;
  const char* source;
};
constexpr CameraMember kCameraMembers[] = {
    {"OxaColou.blb", "OxaColou.bhv"}, {"OxaContr.blb", "OxaContr.bhv"}, {"OxaEntit.blb", "entities.bhv"},
    {"OxaEvent.blb", "events.bhv"},   {"OxaFloat.blb", "OxaFloat.bhv"}, {"OxaIntMa.blb", "OxaIntMa.bhv"},
    {"OxaLogic.blb", "OxaLogic.bhv"}, {"OxaMisc.blb", "OxaMisc.bhv"},   {"OxaNativ.blb", "OxaNativ.bhv"},
    {"OxaStrin.blb", "OxaStrin.bhv"}, {"OxaTime.blb", "OxaTime.bhv"},   {"OxaTypes.blb", "OxaTypes.bhv"},
    {"OxaVecto.blb", "OxaVecto.bhv"}, {"Korund.blb", "Korund.bhv"},     {"Korlib.mgd", "Korlib.bhv"},
};

bool buildCameraArchive(const fs::path& behaviours, const fs::path& target) {
  std::error_code missing;
  if (!fs::exists(behaviours / "Korlib.bhv", missing)) return true;
  std::vector<BigfMember> members;
  std::vector<uint8_t> image;
  std::string error;
  bool ok = true;
  for (const CameraMember& entry : kCameraMembers) {
    std::string text;
    BigfMember member{entry.member, {}};
    const fs::path source = behaviours / entry.source;
    const bhvasm::Output kind = fs::path(entry.member).extension() == ".mgd" ? bhvasm::Output::kGraphFile
                                                                           : bhvasm::Output::kLibrary;
    ok = tools::readFile(source, &text, &error) && bhvasm::Assemble(text, kind, &member.data, &error);
    if (!ok) {
      error = source.string() + ": " + error;
      break;
    }
    members.push_back(std::move(member));
  }
  ok = ok && BIGF_build({}, members, &image) && tools::writeFile(target, image, &error);
  if (!ok) {
    std::fprintf(stderr, "mkdata: unable to build %s: %s\n", target.c_str(), error.c_str());
    return false;
  }
  std::printf("mkdata: %s (%zu members)\n", target.c_str(), members.size());
  return true;
}

// The two-player pairs are measured into the game's code at build time
// (tools/twopgen): no file of the data set.
bool isCodeSource(const fs::path& path) { return path.filename().string().ends_with(".pairs.txt"); }

// Figure texts are read by the model sets beside them: no file of the data set.
bool isFigureSource(const fs::path& path) { return path.filename().string().ends_with(".figure.txt"); }

// Symbolic links in the source are passed over, never followed: a link to a
// folder above would copy the tree into itself without end.
bool copyTree(const fs::path& source, const fs::path& target) {
  std::error_code error;
  fs::create_directories(target, error);
  if (error) {
    std::fprintf(stderr, "mkdata: unable to make %s: %s\n", target.c_str(), error.message().c_str());
    return false;
  }
  fs::directory_iterator entries(source, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::directory_entry& entry = *entries;
    fs::path destination = target / entry.path().filename();
    bool ok = true;
    if (entry.is_symlink())
      tools::passOverLink(entry.path());
    else if (entry.is_directory())
      ok = isArchiveFolder(entry.path()) ? buildArchive(entry.path(), destination) : copyTree(entry.path(), destination);
    else if (entry.is_regular_file() && isBehaviourSource(entry.path()))
      ok = buildBehaviour(entry.path(), target);
    else if (entry.is_regular_file() && isGifSource(entry.path()))
      ok = buildGif(entry.path(), target);
    else if (isCodeSource(entry.path()) || isFigureSource(entry.path()))
      continue;
    else if (tools::isBuiltSource(entry.path()))
      ok = tools::buildSource(entry.path(), target);
    else if (entry.is_regular_file())
      ok = copyFile(entry.path(), destination);
    if (!ok) return false;
  }
  if (error)
    std::fprintf(stderr, "mkdata: unable to read the folder %s: %s\n", source.c_str(), error.message().c_str());
  return !error;
}

// The default database's teams; false (with nothing read) when the data set
// has no default database.
bool readDefaultTeams(const fs::path& source, tools::DatabaseSource* database, std::string* error) {
  const fs::path teams = source / "db" / "db.viv" / "gelvaro.dbgen";
  std::error_code exists;
  if (!fs::exists(teams, exists)) return false;
  std::string text;
  if (!tools::readFile(teams, &text, error) || !tools::readDatabaseSource(text, database, error)) {
    std::fprintf(stderr, "mkdata: unable to read the default teams: %s\n", error->c_str());
    *error = "unreadable";
  }
  return true;
}

// The default teams' logos, "logo%02d.gif" by art id (the team id), drawn
// from the default database's teams into the front end's logo folder. A data
// set without that database has none to draw.
bool buildTeamLogos(const fs::path& source, const fs::path& target) {
  std::string error;
  tools::DatabaseSource database;
  if (!readDefaultTeams(source, &database, &error)) return true;
  const fs::path folder = target / "fe" / "zyv" / "images2" / "logos";
  std::error_code made;
  fs::create_directories(folder, made);
  bool ok = !made && error.empty();
  if (made) error = made.message();
  for (size_t n = 0; ok && n < database.teams.size(); ++n) {
    const tools::DatabaseTeam& team = database.teams[n];
    char name[32];
    std::snprintf(name, sizeof name, "logo%02d.gif", team.id);
    std::vector<uint8_t> gif;
    ok = feart::BuildTeamLogo(team.id, team.abbreviation, &gif, &error) && tools::writeFile(folder / name, gif, &error);
  }
  if (!ok) std::fprintf(stderr, "mkdata: unable to draw the team logos: %s\n", error.c_str());
  else std::printf("mkdata: %s: %zu team logos\n", folder.c_str(), database.teams.size());
  return ok;
}

// The screen transitions' team spots: the built mark "ugi/trspot.fsh" as
// "trspot_%03d.fsh" for every default team by its number.
bool buildTeamSpots(const fs::path& source, const fs::path& target) {
  std::string error;
  tools::DatabaseSource database;
  const fs::path mark = target / "ugi" / "trspot.fsh";
  std::error_code exists;
  if (!fs::exists(mark, exists) || !readDefaultTeams(source, &database, &error)) return true;
  std::vector<uint8_t> bytes;
  bool ok = error.empty() && tools::readFile(mark, &bytes, &error);
  for (size_t n = 0; ok && n < database.teams.size(); ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "trspot_%03d.fsh", database.teams[n].id);
    ok = tools::writeFile(target / name, bytes, &error);
  }
  if (!ok) std::fprintf(stderr, "mkdata: unable to write the team spots: %s\n", error.c_str());
  else std::printf("mkdata: %s: %zu team spots\n", target.c_str(), database.teams.size());
  return ok;
}

// A source that is a readable folder, and a target that does not lie inside
// it (the copy would then copy itself); false, said on stderr, otherwise.
bool checkFolders(const fs::path& source, const fs::path& target) {
  std::error_code error;
  if (!fs::is_directory(source, error)) {
    std::fprintf(stderr, "mkdata: the source %s %s\n", source.c_str(),
                 fs::exists(source, error) ? "is not a folder" : "does not exist");
    return false;
  }
  const fs::path realSource = fs::weakly_canonical(source, error);
  const fs::path realTarget = error ? fs::path() : fs::weakly_canonical(target, error);
  if (error) {
    std::fprintf(stderr, "mkdata: unable to resolve %s: %s\n", target.c_str(), error.message().c_str());
    return false;
  }
  if (std::mismatch(realSource.begin(), realSource.end(), realTarget.begin(), realTarget.end()).first ==
      realSource.end()) {
    std::fprintf(stderr,
                 "mkdata: the game folder %s lies inside the source %s: it would copy itself; choose a folder "
                 "outside it\n",
                 target.c_str(), source.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkdata SOURCE_FOLDER GAME_FOLDER\n");
    return 2;
  }
  tools::start();
  fs::path source = argv[1];
  fs::path target = argv[2];
  if (!checkFolders(source, target) || !copyTree(source, target) || !buildTeamLogos(source, target) ||
      !buildTeamSpots(source, target) ||
      !buildCameraArchive(source / "behaviour", target / "gamedata" / "KORUND.VIV"))
    return 1;
  host::RegistryStore machine;
  host::RegistryValue language;
  language.text = "English";
  machine.set(REG_PRODUCT_KEY, "Language", language);
  if (!host::saveRegistryFile((target / host::REGISTRY_MACHINE_FILE).string(), machine)) {
    std::fprintf(stderr, "mkdata: unable to write %s\n", (target / host::REGISTRY_MACHINE_FILE).c_str());
    return 1;
  }
  return 0;
}
