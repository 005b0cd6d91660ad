#pragma once
// The player data of the default data set: the uniforms' archive (one
// uniform archive a uniform id, the team logos and the common textures), the
// goalie masks' archive, the faces' archive, and the rows of the player
// model set. Every picture is drawn here from a number: a uniform's colours
// from its id (a team's from the team), letters and numbers from the
// built-in font.
//
// "NAME.uniforms.txt"   lines "uniforms FIRST LAST", "teams FIRST LAST" (a
//                       team t's home and away uniforms 10 t and 10 t + 1)
//                       and "logos FIRST LAST"
// "NAME.masks.txt"      lines "teams FIRST LAST", "team N" and "faces A B ..."
// "NAME.faces.txt"      lines "model PATH TRIANGLES" (a model text below the
//                       data folder, cut to that many triangles) and
//                       "faces A B ..." (5004, the default, among them)
// "NAME.modelset.txt"   inside an archive folder, lines "ROW SOURCE TRIANGLES
//                       [VARIATIONS]": the model text SOURCE of the folder
//                       renamed ROW and cut to its first TRIANGLES triangles
//                       (0: all), as VARIATIONS models "ROW.variationK" (one
//                       a render object; default 1: the model "ROW")

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/bigfile.h"

namespace tools {

bool buildUniformArchive(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error);
bool buildMaskArchive(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error);
bool buildFaceArchive(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error);
// The model texts a model set makes, as members "ROW.model.txt". A row's
// SOURCE may be "A+B+...": A cut to the row's triangles, then every mesh of
// each further model whole, as one part named after that model.
bool expandModelSet(const std::filesystem::path& folder, const BigfMember& set, std::vector<BigfMember>* out,
                    std::string* error);
// Render objects a model set's row may draw at once (its variations).
constexpr int kMaxModelVariations = 64;

// A model text renamed and cut to its first triangles (0: all) in the order
// of its meshes, a mesh left without triangles dropped; its labels take name,
// the model modelName (empty: name too).
bool renameModelText(const std::string& text, const std::string& name, int triangles, std::string* out,
                     std::string* error, const std::string& modelName = "");

// The uniform ids, logos and team masks one of these texts asks for.
struct PlayerDataRange {
  int32_t first = 0, last = -1;
};
bool parseRange(const std::string& text, const char* key, PlayerDataRange* range);

}  // namespace tools
