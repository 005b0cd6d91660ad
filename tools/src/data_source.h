#pragma once
// Sources of the data set that the shape and font tools build: a text
// picture "NAME.fsh.txt" becomes the shape file "NAME.fsh" with one entry
// named NAME ("NAME.art.txt" the same shape file stored as NAME, as the
// front end's art groups look their members up), and "NAME.ppm.txt" the binary PPM "NAME.ppm"; a font description "NAME.ffn.txt" becomes the font "NAME.ffn";
// a skeleton description "NAME.skeleton.txt" (modgen's skeleton text) becomes
// the data module "NAME.o"; an animation bank "NAME.bank.txt" (modgen's bank
// text, naming a skeleton text of its own folder) the module "NAME.o"; an
// index text "NAME.map.txt" the index file "NAME.map"; a module description
// "NAME.module.txt" (modgen's module text) the module "NAME.o"; a model text
// "NAME.model.txt" (modgen's model text) the module "NAME.o" of its models; a
// model set "NAME.modelset.txt" of one row (player_sources.h, its source a
// figure text "SOURCE.figure.txt" of the same folder) the module "NAME.o" of
// that row's variations; sndgen's
// texts "NAME.tvi.txt", "NAME.a1c.txt" and "NAME.abk.txt" the sound-interface
// module "NAME.TVI", the module descriptor "NAME.A1C" and the sound bank "NAME.ABK"; a
// word list "NAME.int32.txt" the file NAME of little-endian 32-bit words; a
// deke tree "NAME.atr.txt" (atrgen's text) the file "NAME.atr"; a solver
// description "NAME.solver.txt" (solvergen's text) the file NAME; an
// animation set "NAME.animset.txt" (modgen's set text) the bank "NAME.o" and
// the index file it names; an arena text "NAME.arena.txt" the arena archive
// "NAME.viv" of its nested archives (arena_source.h); a transition table
// "NAME.trans.txt" the archive "NAME.viv" of the screen transitions (trans_source.h). Inside an archive folder a model text
// "NAME.model.txt" becomes the two blocks of its split module: the members
// "NAME.ord" (the header and tables) and "NAME.orl" (the data sections), and
// text pictures and font descriptions become the members "NAME.fsh" and "NAME.ffn".

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/bigfile.h"

namespace modgen {
struct Written;
}

namespace tools {

// A model text's module written (modgen's model encoder, then its writer).
bool writeModuleText(const std::string& modelText, const std::string& source, modgen::Written* written,
                     std::string* error);

bool isBuiltSource(const std::filesystem::path& path);
// Builds the source into targetFolder; false (reported on stderr) on failure.
bool buildSource(const std::filesystem::path& path, const std::filesystem::path& targetFolder);
// Replaces every model set among an archive folder's members by the model
// texts it makes (player_sources.h), then every model text by its ".ord"
// and ".orl" members; false with a message naming the source on failure.
bool buildModelMembers(const std::filesystem::path& folder, std::vector<BigfMember>& members, std::string& error);
// Replaces every text picture and font description among an archive folder's
// members by the shape file or font it describes.
bool buildPictureMembers(const std::filesystem::path& folder, std::vector<BigfMember>& members, std::string& error);

}  // namespace tools
