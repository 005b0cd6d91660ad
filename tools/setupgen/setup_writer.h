#pragma once
// setupgen's writer: the 10,164-byte match set-up block from a text
// description, set field by field through the game executor's option tables.
//
// Description, one setting a line ('#' starts a comment):
//   seed N            the match seed
//   difficulty N      Level, 0-3
//   rink N            RinkType, 0-3
//   penalties N       Penalties, 0-7
//   injuries 0|1      Injuries
//   fighting N        Fighting, 0-3
//   offence N         both teams' offence level, 0-4
//   defence N         both teams' defence level, 0-4
//   team SLOT ABBR    team 0 (home) or 1 (away): the default league's team
//                     with that abbreviation
// Names source (the default league's database source): "team ID ABBR LEAG CITY
// | NICKNAME" lines and "first ..." and "last ..." name lists.
//
// Each team gets 20 players (goalies at 18 and 19) named from the lists,
// ratings 0-50 (each within its field), heights 68-77 in, weights 175-224 lb,
// handedness, distinct jerseys, both biases centred (8), four forward lines, three defence pairs, the
// special-team units and both goalies.

#include <cstdint>
#include <string>
#include <vector>

namespace setupgen {

constexpr int kCentre = 0;
constexpr int kDefence = 3;
constexpr int kGoalie = 4;

// tweaksSource: the gameplay tweak defaults (db/tuning.viv/tweaksDefaults.txt);
// their values at the description's difficulty become the slider nibbles.
// Empty: the sliders stay 0.
bool BuildSetup(const std::string& description, const std::string& namesSource, std::vector<uint8_t>* image,
                std::string* error, const std::string& tweaksSource = {});

}  // namespace setupgen
