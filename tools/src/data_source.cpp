#include "data_source.h"

#include <cstdio>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "font_tool.h"
#include "modgen/bank_source.h"
#include "modgen/model_encoder.h"
#include "modgen/module_text.h"
#include "modgen/module_writer.h"
#include "modgen/skeleton_encoder.h"
#include "picture_tool.h"
#include "sndgen/bank_text.h"
#include "sndgen/descriptor_writer.h"
#include "sndgen/tvi_writer.h"
#include "setupgen/setup_writer.h"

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
bool buildBank(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text;
  const auto readSkeleton = [&path](const std::string& file, std::string* out, std::string* readError) {
    if (file.empty() || file.find_first_of("/\\") != std::string::npos || file == "." || file == "..") {
      *readError = "not a file name of the bank's folder";
      return false;
    }
    return readFile(path.parent_path() / file, out, readError);
  };
  return readFile(path, &text, error) && modgen::anim::BuildBankModule(text, path.string(), readSkeleton, bytes, error);
}

bool buildIndex(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text;
  return readFile(path, &text, error) && modgen::anim::BuildIndexFile(text, path.string(), bytes, error);
}

// A module description (modgen's text, render-method programs included) becomes NAME.o.
// A module description, or a model text (its models' module), becomes the data module NAME.o.
bool buildModule(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text;
  modgen::Module module;
  modgen::Written written;
  if (!readFile(path, &text, error) ||
      (endsWith(path.filename().string(), ".model.txt") &&
       !modgen::ModelModuleText(std::string(text), path.string(), &text, error)) ||
      !modgen::parseModuleText(text, path.string(), &module, error) || !modgen::writeModule(module, &written, error))
    return false;
  *bytes = std::move(written.bytes);
  return true;
}

bool buildShape(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  return buildShapeFile({{path.stem().stem().string(), path}}, ShapeOptions{}, bytes, *error);
}

bool buildFontSource(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  return buildFont(path, false, bytes, *error);
}

// Sound-interface modules, module descriptors and sound banks from sndgen's texts.
template <bool (*Compile)(const std::string&, std::vector<uint8_t>*, std::string*)>
bool buildSound(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text;
  return readFile(path, &text, error) && Compile(text, bytes, error);
}

// A match set-up description becomes NAME.set; its players are named from the
// default league's database source (db/db.viv/gelvaro.dbgen of the data folder).
bool buildSetup(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string description;
  std::string names;
  const std::filesystem::path namesSource = path.parent_path().parent_path() / "db" / "db.viv" / "gelvaro.dbgen";
  return readFile(path, &description, error) && readFile(namesSource, &names, error) &&
         setupgen::BuildSetup(description, names, bytes, error);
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
    {".skeleton.txt", ".o", buildSkeleton},     {".bank.txt", ".o", buildBank},
    {".map.txt", ".map", buildIndex},           {".module.txt", ".o", buildModule},
    {".model.txt", ".o", buildModule},
    {".tvi.txt", ".TVI", buildSound<sndgen::CompileTvi>}, {".a1c.txt", ".A1C", buildSound<sndgen::CompileDescriptor>},
    {".abk.txt", ".ABK", buildSound<sndgen::CompileBank>},
    {".setup.txt", ".set", buildSetup},
};

const SourceKind* kindOf(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  for (const SourceKind& kind : kSourceKinds)
    if (endsWith(name, kind.suffix)) return &kind;
  return nullptr;
}

}  // namespace

bool isBuiltSource(const std::filesystem::path& path) { return kindOf(path) != nullptr; }

bool buildSource(const std::filesystem::path& path, const std::filesystem::path& targetFolder) {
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
