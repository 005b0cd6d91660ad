#pragma once
// An animation set: one table of the animations the match AI plays by
// number, from which the player bank and its index are generated. The text
// is a bank text (see bank_source.h) whose index statements (entries, entry,
// fill) go to the index, with two more statements:
//
//   index FILE                     the index file's name (of the set's folder)
//   set ID FRAMES loop|once KIND   player entry ID plays a generated move of
//                                  FRAMES frames; KIND is its root motion:
//                                  glide, stride, turn, stop, pivot, inplace,
//                                  shot, shotahead, pass, deke, the contact moves lunge,
//                                  stickcheck, knockback, knockside,
//                                  knockforward, stumble, or fall (and the
//                                  goalie's saves, moves and getting up)
//
// Each row becomes the move "aID_r" (body), "aID_t" (root motion) and "aID_e"
// (events) in the bank and entry ID in the index.

#include <string>
#include <string_view>
#include <vector>

namespace modgen::anim {

struct AnimSetRow {
  int id;
  int frames;
  bool loops;
  std::string kind;
};

// The bank text, the index text, the index's file name and the rows; false
// with a message naming the source and line (an unknown kind, a bad number,
// an id outside the index or listed twice, no index named).
bool ParseAnimSet(std::string_view text, const std::string& source, std::string* bankText, std::string* indexText,
                  std::string* indexName, std::vector<AnimSetRow>* rows, std::string* error);

}  // namespace modgen::anim
