#pragma once
// The default data's overlay packages and English words, as the data build
// makes them: the package sources of "ugi/overlay.viv" parsed and written as
// an archive, and the words of table 0 read into the word tables.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive_files.h"
#include "fnggen/fng_package.h"
#include "platform/files/bigfile.h"
#include "platform/settings/settings.h"
#include "platform/text/wordapi.h"
#include "word_source.h"
#include "word_table.h"

// The package sources, parsed in name order; empty when one does not parse.
inline std::vector<fnggen::FngPackage> OverlayData_Packages() {
  const std::filesystem::path folder = std::filesystem::path(GELVARO_DATA_DIR) / "ugi" / "overlay.viv";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<fnggen::FngPackage> packages;
  for (const auto& path : files) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    fnggen::FngPackage package;
    std::string error;
    if (!fnggen::FngParse(text.str(), &package, &error)) {
      std::fprintf(stderr, "OverlayData_Packages - %s: %s\n", path.c_str(), error.c_str());
      return {};
    }
    packages.push_back(package);
  }
  return packages;
}

// The archive image of the packages; empty when it cannot be built.
inline std::vector<uint8_t> OverlayData_Archive(const std::vector<fnggen::FngPackage>& packages) {
  std::vector<BigfMember> members;
  for (const auto& p : packages) members.push_back({p.name, fnggen::FngWrite(p)});
  std::vector<uint8_t> image;
  if (!BIGF_build({}, members, &image)) image.clear();
  return image;
}

// The English words as table 0 of the current language; false when they cannot be read.
inline bool OverlayData_LoadWords() {
  std::vector<tools::Word> words;
  std::string error;
  if (!tools::readWordSource(std::filesystem::path(GELVARO_DATA_DIR) / "FE" / "local.viv" / "front.eng.words", words,
                             error, true)) {
    std::fprintf(stderr, "OverlayData_LoadWords - %s\n", error.c_str());
    return false;
  }
  // The word object made first, as the game's start makes it: the overlays then keep it.
  if (!WORDAPI_get()) WORDAPI_create();
  WORDAPI_selectlanguage(0);
  const std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
  return WORDAPI_readmember(0, g_Settings.language, packed.data(), packed.size());
}
