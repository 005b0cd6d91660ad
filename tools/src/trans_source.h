#pragma once
// The screen transitions' archive "ugi/trans.viv" from one table text
// "NAME.trans.txt": for every transition a nested archive "<base>.viv"
// holding the quad model "<base>.o" (a textured quad covering x -2..2 and
// y 1.5..-1.5, its surface named "TRAN", on the one bone of its skeleton),
// its two-second animation "<base>_an.o" and its skeleton "<base>_sk.o",
// and the shape file a transition names beside them. One statement a line,
// '#' starting a comment:
//
//   transition BASE [SHAPE]       a transition; SHAPE names a text picture
//                                 "SHAPE.fsh.txt" of the table's folder, stored as "SHAPE.fsh"
//   curve CHANNEL FORM ...        a curve of its animation's one bone, as in a
//                                 bank text (rx ry rz in degrees, tx ty tz in screen quads)

#include <filesystem>
#include <string>
#include <vector>

namespace tools {

constexpr int TRANS_ANIMATION_FRAMES = 60;  // two seconds at 30 a second

// The model, bank and skeleton texts of one transition (its curves as bank lines).
struct TransitionTexts {
  std::string model;
  std::string bank;
  std::string skeleton;
};
TransitionTexts transitionTexts(const std::string& base, const std::vector<std::string>& curves);

// The archive's bytes; false with a message naming the source and line.
bool buildTransitionArchive(const std::filesystem::path& table, std::vector<uint8_t>* bytes, std::string* error);

}  // namespace tools
