#include "data_source.h"

#include <cstdio>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "font_tool.h"
#include "modgen/bank_source.h"
#include "modgen/module_text.h"
#include "modgen/module_writer.h"
#include "modgen/skeleton_encoder.h"
#include "picture_tool.h"

namespace tools {

namespace {

constexpr const char* kSkeletonSource = ".skeleton.txt";
constexpr const char* kBankSource = ".bank.txt";
constexpr const char* kIndexSource = ".map.txt";
constexpr const char* kModuleSource = ".module.txt";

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
bool buildModule(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text;
  modgen::Module module;
  modgen::Written written;
  if (!readFile(path, &text, error) || !modgen::parseModuleText(text, path.string(), &module, error) ||
      !modgen::writeModule(module, &written, error))
    return false;
  *bytes = std::move(written.bytes);
  return true;
}

}  // namespace

bool isBuiltSource(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return endsWith(name, ".fsh.txt") || endsWith(name, ".ffn.txt") || endsWith(name, kSkeletonSource) ||
         endsWith(name, kBankSource) || endsWith(name, kIndexSource) || endsWith(name, kModuleSource);
}

bool buildSource(const std::filesystem::path& path, const std::filesystem::path& targetFolder) {
  const std::string file = path.filename().string();
  const bool skeleton = endsWith(file, kSkeletonSource);
  const bool bank = endsWith(file, kBankSource);
  const bool module = endsWith(file, kModuleSource);
  const std::string name = path.stem().stem().string();
  // NAME.o, or NAME.fsh, NAME.ffn, NAME.map
  const std::string output = skeleton || bank || module ? name + ".o" : path.stem().string();
  std::vector<uint8_t> bytes;
  std::string error;
  const bool built = module                    ? buildModule(path, &bytes, &error)
                     : skeleton                ? buildSkeleton(path, &bytes, &error)
                     : bank                     ? buildBank(path, &bytes, &error)
                     : endsWith(file, kIndexSource) ? buildIndex(path, &bytes, &error)
                     : endsWith(output, ".fsh") ? buildShapeFile({{name, path}}, ShapeOptions{}, &bytes, error)
                                                : buildFont(path, false, &bytes, error);
  if (!built || !writeFile(targetFolder / output, bytes, &error)) {
    std::fprintf(stderr, "mkdata: unable to build %s: %s\n", (targetFolder / output).c_str(), error.c_str());
    return false;
  }
  std::printf("mkdata: %s\n", (targetFolder / output).c_str());
  return true;
}

}  // namespace tools
