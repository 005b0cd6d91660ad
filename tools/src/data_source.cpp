#include "data_source.h"
#include "trans_source.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arena_source.h"
#include "archive_tool.h"
#include "atrgen/atr_writer.h"
#include "font_tool.h"
#include "modgen/anim_set.h"
#include "modgen/bank_source.h"
#include "modgen/model_encoder.h"
#include "modgen/module_text.h"
#include "modgen/module_writer.h"
#include "modgen/skeleton_encoder.h"
#include "picture_tool.h"
#include "player_sources.h"
#include "sndgen/asf_text.h"
#include "sndgen/bank_text.h"
#include "sndgen/descriptor_writer.h"
#include "sndgen/fx_text.h"
#include "sndgen/tvi_writer.h"
#include "setupgen/setup_writer.h"
#include "chkgen/check_writer.h"
#include "storygen/story_writer.h"
#include "solvergen/solver_writer.h"

namespace tools {

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A skeleton description becomes the data module NAME.o.
bool buildSkeleton(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text;
  return readFile(path, &text, error) && modgen::anim::BuildSkeletonModule(text, path.string(), bytes, error);
}

// An animation bank text becomes the data module NAME.o; the skeleton it
// names is a plain file name in the bank text's own folder.
// The skeleton a bank text names: a plain file name in the bank's own folder.
modgen::anim::SkeletonReader skeletonReaderOf(const std::filesystem::path& path) {
  return [path](const std::string& file, std::string* out, std::string* readError) {
    if (file.empty() || file.find_first_of("/\\") != std::string::npos || file == "." || file == "..") {
      *readError = "not a file name of the bank's folder";
      return false;
    }
    return readFile(path.parent_path() / file, out, readError);
  };
}

bool buildBank(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text;
  return readFile(path, &text, error) &&
         modgen::anim::BuildBankModule(text, path.string(), skeletonReaderOf(path), bytes, error);
}

// An animation set "NAME.animset.txt" becomes the bank NAME.o and the index file it names.
bool buildAnimSet(const std::filesystem::path& path, const std::filesystem::path& targetFolder, std::string* error) {
  std::string text, bankText, indexText, indexName;
  std::vector<modgen::anim::AnimSetRow> rows;
  std::vector<uint8_t> bank, index;
  if (!readFile(path, &text, error) ||
      !modgen::anim::ParseAnimSet(text, path.string(), &bankText, &indexText, &indexName, &rows, error) ||
      !modgen::anim::BuildBankModule(bankText, path.string(), skeletonReaderOf(path), &bank, error) ||
      !modgen::anim::BuildIndexFile(indexText, path.string(), &index, error))
    return false;
  const std::filesystem::path bankFile = targetFolder / (path.stem().stem().string() + ".o");
  if (!writeFile(bankFile, bank, error) || !writeFile(targetFolder / indexName, index, error)) return false;
  std::printf("mkdata: %s (%zu numbered animations)\n", bankFile.c_str(), rows.size());
  std::printf("mkdata: %s\n", (targetFolder / indexName).c_str());
  return true;
}

bool buildIndex(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text;
  return readFile(path, &text, error) && modgen::anim::BuildIndexFile(text, path.string(), bytes, error);
}

// A module description (modgen's text, render-method programs included) becomes NAME.o.
// A module description, or a model text (its models' module), becomes the data module NAME.o.
bool writeModuleOf(const std::filesystem::path& path, modgen::Written* written, std::string* error) {
  std::string text;
  modgen::Module module;
  if (!readFile(path, &text, error)) return false;
  if (endsWith(path.filename().string(), ".model.txt")) return writeModuleText(text, path.string(), written, error);
  return modgen::parseModuleText(text, path.string(), &module, error) && modgen::writeModule(module, written, error);
}

bool buildModule(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  modgen::Written written;
  if (!writeModuleOf(path, &written, error)) return false;
  *bytes = std::move(written.bytes);
  return true;
}

// A model set outside an archive: its one row, with every variation, as one module.
bool buildModelSetModule(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::vector<BigfMember> rows;
  if (!expandModelSet(path.parent_path(), {path.filename().string(), {}}, &rows, error)) return false;
  if (rows.size() != 1) return *error = "a model set of its own module has one row", false;
  modgen::Written written;
  const std::string text(rows[0].data.begin(), rows[0].data.end());
  if (!writeModuleText(text, path.string(), &written, error)) return false;
  *bytes = std::move(written.bytes);
  return true;
}

bool buildShape(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  return buildShapeFile({{path.stem().stem().string(), path}}, ShapeOptions{}, bytes, *error);
}

bool buildPpmSource(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  return buildPpm(path, bytes, *error);
}

bool buildFontSource(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  return buildFont(path, false, bytes, *error);
}

// Sound-interface modules, module descriptors and sound banks from sndgen's
// texts; the deke tree, the solver files and the check tables from atrgen's,
// solvergen's and chkgen's; the story file from storygen's.
template <bool (*Compile)(const std::string&, std::vector<uint8_t>*, std::string*)>
bool buildSound(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text;
  return readFile(path, &text, error) && Compile(text, bytes, error);
}

// A bank reads its WAV samples from beside its text.
bool buildSoundBank(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text;
  return readFile(path, &text, error) &&
         sndgen::CompileBankWithFiles(text, sndgen::FolderReader(path.parent_path(), readFile), bytes, error);
}

// A match set-up description becomes NAME.set; its players are named from the
// default league's database source (db/db.viv/gelvaro.dbgen of the data folder),
// its sliders take the tweak defaults of its level (db/tuning.viv/tweaksDefaults.txt).
bool buildSetup(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string description;
  std::string names;
  std::string tweaks;
  const std::filesystem::path db = path.parent_path().parent_path() / "db";
  return readFile(path, &description, error) && readFile(db / "db.viv" / "gelvaro.dbgen", &names, error) &&
         readFile(db / "tuning.viv" / "tweaksDefaults.txt", &tweaks, error) &&
         setupgen::BuildSetup(description, names, bytes, error, tweaks);
}

// A word list "NAME.int32.txt" becomes the file NAME: its integers (decimal
// or 0x hexadecimal, '#' starts a comment to the line's end) as little-endian
// 32-bit words, as the match AI's numbered data files hold them.
bool buildWords(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text;
  if (!readFile(path, &text, error)) return false;
  size_t line = 1;
  for (size_t at = 0; at < text.size();) {
    char c = text[at];
    if (c == '#') {
      while (at < text.size() && text[at] != '\n') ++at;
      continue;
    }
    if (c == '\n') ++line;
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '#') ++end;
    std::string token = text.substr(at, end - at);
    char* stop = nullptr;
    errno = 0;
    long long value = std::strtoll(token.c_str(), &stop, 0);
    if (errno != 0 || *stop != '\0' || value < INT32_MIN || value > UINT32_MAX) {
      *error = "line " + std::to_string(line) + ": \"" + token + "\" is not a 32-bit integer";
      return false;
    }
    uint32_t word = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes->push_back(static_cast<uint8_t>(word >> shift));
    at = end;
  }
  return true;
}

// Each kind of source: its file name's end, what it becomes ("NAME" + ending)
// and its builder.
struct SourceKind {
  const char* suffix;
  const char* output;
  bool (*build)(const std::filesystem::path&, std::vector<uint8_t>*, std::string*);
};

constexpr SourceKind kSourceKinds[] = {
    {".fsh.txt", ".fsh", buildShape},           {".ffn.txt", ".ffn", buildFontSource},
    // Front-end art: shape files under their bare names, as art groups look them up.
    {".art.txt", "", buildShape},
    {".ppm.txt", ".ppm", buildPpmSource},
    {".skeleton.txt", ".o", buildSkeleton},     {".bank.txt", ".o", buildBank},
    {".map.txt", ".map", buildIndex},           {".module.txt", ".o", buildModule},
    {".model.txt", ".o", buildModule},          {".modelset.txt", ".o", buildModelSetModule},
    {".tvi.txt", ".TVI", buildSound<sndgen::CompileTvi>}, {".a1c.txt", ".A1C", buildSound<sndgen::CompileDescriptor>},
    {".abk.txt", ".ABK", buildSoundBank},       {".asf.txt", ".ASF", buildSound<sndgen::CompileAsf>},
    {".ast.txt", ".AST", buildSound<sndgen::CompileAsf>}, {".fx.txt", ".FX", buildSound<sndgen::CompileFx>},
    {".setup.txt", ".set", buildSetup},         {".int32.txt", "", buildWords},
    {".uniforms.txt", ".viv", buildUniformArchive}, {".masks.txt", ".viv", buildMaskArchive},
    {".faces.txt", ".viv", buildFaceArchive},   {".arena.txt", ".viv", buildArenaSource},
    {".atr.txt", ".atr", buildSound<atrgen::BuildDekeTree>},
    {".solver.txt", "", buildSound<solvergen::BuildSolverFile>},
    {".chk.txt", "", buildSound<chkgen::BuildCheckFile>},
    {".st2.txt", ".st2", buildSound<STORYGEN_Build>},
    {".trans.txt", ".viv", buildTransitionArchive},
};

const SourceKind* kindOf(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  for (const SourceKind& kind : kSourceKinds)
    if (endsWith(name, kind.suffix)) return &kind;
  return nullptr;
}

bool isAnimSet(const std::filesystem::path& path) { return endsWith(path.filename().string(), ".animset.txt"); }

}  // namespace

bool writeModuleText(const std::string& modelText, const std::string& source, modgen::Written* written,
                     std::string* error) {
  std::string text;
  modgen::Module module;
  return modgen::ModelModuleText(modelText, source, &text, error) &&
         modgen::parseModuleText(text, source, &module, error) && modgen::writeModule(module, written, error);
}

bool buildModelMembers(const std::filesystem::path& folder, std::vector<BigfMember>& members, std::string& error) {
  constexpr char kModelText[] = ".model.txt";
  constexpr char kModelSet[] = ".modelset.txt";
  std::vector<BigfMember> expanded, fromSets;
  for (BigfMember& member : members) {
    if (!endsWith(member.name, kModelSet)) {
      expanded.push_back(std::move(member));
      continue;
    }
    if (!expandModelSet(folder, member, &fromSets, &error)) {
      error = (folder / member.name).string() + ": " + error;
      return false;
    }
  }
  // A model set's row replaces the folder's model text of its name.
  std::erase_if(expanded, [&](const BigfMember& member) {
    return std::any_of(fromSets.begin(), fromSets.end(), [&](const BigfMember& row) { return row.name == member.name; });
  });
  for (BigfMember& row : fromSets) expanded.push_back(std::move(row));
  std::vector<BigfMember> built;
  for (BigfMember& member : expanded) {
    if (!endsWith(member.name, kModelText)) {
      built.push_back(std::move(member));
      continue;
    }
    modgen::Written written;
    // A model set's texts come with their bytes; a folder's are read where they lie.
    std::string text(member.data.begin(), member.data.end());
    if ((text.empty() && !readFile(folder / member.name, &text, &error)) ||
        !writeModuleText(text, (folder / member.name).string(), &written, &error)) {
      error = (folder / member.name).string() + ": " + error;
      return false;
    }
    const std::string name = member.name.substr(0, member.name.size() - std::string(kModelText).size());
    const auto split = written.bytes.begin() + written.dataStart;
    built.push_back({name + ".ord", std::vector<uint8_t>(written.bytes.begin(), split)});
    built.push_back({name + ".orl", std::vector<uint8_t>(split, written.bytes.end())});
  }
  members = std::move(built);
  return true;
}

bool buildPictureMembers(const std::filesystem::path& folder, std::vector<BigfMember>& members, std::string& error) {
  for (BigfMember& member : members) {
    const SourceKind* kind = kindOf(member.name);
    if (!kind || (kind->build != buildShape && kind->build != buildFontSource)) continue;
    std::vector<uint8_t> bytes;
    if (!kind->build(folder / member.name, &bytes, &error)) {
      error = (folder / member.name).string() + ": " + error;
      return false;
    }
    const std::string suffix = kind->suffix;
    member.name = member.name.substr(0, member.name.size() - suffix.size()) + kind->output;
    member.data = std::move(bytes);
  }
  return true;
}

bool isBuiltSource(const std::filesystem::path& path) { return kindOf(path) != nullptr || isAnimSet(path); }

bool buildSource(const std::filesystem::path& path, const std::filesystem::path& targetFolder) {
  if (isAnimSet(path)) {
    std::string error;
    if (buildAnimSet(path, targetFolder, &error)) return true;
    std::fprintf(stderr, "mkdata: unable to build the animation set %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  const SourceKind* kind = kindOf(path);
  const std::filesystem::path target = targetFolder / (path.stem().stem().string() + (kind ? kind->output : ""));
  std::vector<uint8_t> bytes;
  std::string error = kind ? "" : "not a source mkdata builds";
  if (!kind || !kind->build(path, &bytes, &error) || !writeFile(target, bytes, &error)) {
    std::fprintf(stderr, "mkdata: unable to build %s: %s\n", target.c_str(), error.c_str());
    return false;
  }
  std::printf("mkdata: %s\n", target.c_str());
  return true;
}

}  // namespace tools
