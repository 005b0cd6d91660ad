#include "data_source.h"

#include <cstdio>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "font_tool.h"
#include "picture_tool.h"

namespace tools {

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool isBuiltSource(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return endsWith(name, ".fsh.txt") || endsWith(name, ".ffn.txt");
}

bool buildSource(const std::filesystem::path& path, const std::filesystem::path& targetFolder) {
  const std::string output = path.stem().string();  // NAME.fsh or NAME.ffn
  const std::string name = path.stem().stem().string();
  std::vector<uint8_t> bytes;
  std::string error;
  const bool built = endsWith(output, ".fsh") ? buildShapeFile({{name, path}}, ShapeOptions{}, &bytes, error)
                                              : buildFont(path, false, &bytes, error);
  if (!built || !writeFile(targetFolder / output, bytes, &error)) {
    std::fprintf(stderr, "mkdata: unable to build %s: %s\n", (targetFolder / output).c_str(), error.c_str());
    return false;
  }
  std::printf("mkdata: %s\n", (targetFolder / output).c_str());
  return true;
}

}  // namespace tools
