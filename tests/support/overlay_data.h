#pragma once
// The default data's overlay packages and English words, as the data build
// makes them: the package sources of "ugi/overlay.viv" parsed and written as
// an archive, and the English words of the front end and of the HUD read
// into their word tables.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "archive_files.h"
#include "cmn/feng_support/overlay_text.h"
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

// One English word source of the data ("game.eng.words") as the packed
// member the data build makes of it; empty when it cannot be read.
inline std::vector<uint8_t> OverlayData_PackedWords(const char* source) {
  std::vector<tools::Word> words;
  std::string error;
  if (!tools::readWordSource(std::filesystem::path(GELVARO_DATA_DIR) / "FE" / "local.viv" / source, words, error,
                             true)) {
    std::fprintf(stderr, "OverlayData_PackedWords - %s\n", error.c_str());
    return {};
  }
  return tools::packWords(tools::buildKeyedWords(words));
}

// Each language's in-game member ("game.LANG.words", in language order), built
// as the data build makes it; false with the error when they cannot be built.
inline bool OverlayData_InGameMembers(std::vector<BigfMember>* members, std::string* error) {
  const std::filesystem::path folder = std::filesystem::path(GELVARO_DATA_DIR) / "FE" / "local.viv";
  members->clear();
  for (const char* language : {"eng", "swe", "ger", "fin", "fre"}) {
    const std::string name = std::string("game.") + language + ".words";
    std::ifstream source(folder / name, std::ios::binary);
    members->push_back({name, std::vector<uint8_t>(std::istreambuf_iterator<char>(source), {})});
  }
  return tools::buildWordMembers(folder, *members, *error);
}

// One English word source as table `table` of the current language; false when it cannot be read.
inline bool OverlayData_LoadWordSource(const char* source, int table) {
  const std::vector<uint8_t> packed = OverlayData_PackedWords(source);
  return !packed.empty() && WORDAPI_readmember(table, g_Settings.language, packed.data(), packed.size());
}

// The English words as a match holds them: the front end's in table 0, the
// HUD's in-game words in its table; false when they cannot be read.
inline bool OverlayData_LoadWords() {
  // The word object made first, as the game's start makes it: the overlays then keep it.
  if (!WORDAPI_get()) WORDAPI_create();
  WORDAPI_selectlanguage(0);
  return OverlayData_LoadWordSource("front.eng.words", 0) &&
         OverlayData_LoadWordSource("game.eng.words", OVERLAY_WORD_TABLE);
}
