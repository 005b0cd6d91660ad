#pragma once
// The two-player animation tables from the pair animations. A pairs text
// names each table row's animations and frames (one statement a line, '#'
// starting a comment):
//
//   bone LIST BONE        the initiator's contact bone for the rows of a list
//                         kind: check (body checks) or stick (stick checks)
//   check ROW INIT RECV CONTACT SECOND HANDS MIRROR CLASS RESULT BOARD FOLLOWFRAME FOLLOWANIM
//   stickB ROW ...        the same columns, a row of stick list B
//   open ROW INIT RECV CONTACT SECOND HANDS MIRROR      a row of stick list A
//   start ROW FRAME       both animations of the row start at that frame
//   kinds ROW MASK        the board kinds the row accepts (7 when not named)
//   size ROW CLASS        the size class the row needs (-1 when not named)
//   fixed ROW FIELD VALUE ...   values the row keeps as given instead of
//                         measured (as stored: after the common scale, angles
//                         in degrees, "any" for any speed); FIELD is one of
//                         initiatorSpeed receiverSpeed distance bearing facing
//                         tolerance gap boardDistance boardAngle boardFacing
//
// Every other value is measured on the animation set (anims.animset.txt and
// its skeleton), as the game would play the animations: an id the set does
// not list plays the index's fill animation. The receiver stands where the
// initiator's contact bone is at the contact frame, and his reaction carries
// him away from the initiator:
// - distance: the contact bone's ground distance from the initiator's root;
//   beta: its direction from the initiator's facing;
// - rho: the direction of the receiver's root motion over his reaction,
//   relative to his facing (a mirrored figure, by the row's handedness pair,
//   mirrors beta or rho);
// - facing difference = rho - beta; bearing = rho + 180 degrees;
// - speeds: the initiator's root speed at the frame his animation starts
//   (when the pair is chosen and the two are compared with it) and the
//   receiver's at the start of his reaction, per simulation step (30 frames
//   against 40 steps a second);
// - board rows: the gap is how far the receiver's body reaches ahead of his
//   root along rho at the board frame; the board distance adds the way his
//   root travels along rho from the contact to the board frame; the board
//   angle is 180 - rho (he meets the boards head on), the board facing that
//   less the root's turn by the board frame.
// Lengths and speeds are written divided by the common scale 1.075, which
// the game applies when it builds the tables.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace twopgen {

constexpr float kCommonScale = 1.075f;

enum class PairList { kCheck, kStickB, kOpen };

struct PairRow {
  PairList list = PairList::kCheck;
  std::string name;
  int initiator = -1;
  int receiver = -1;
  float contact = 0;
  float second = 0;
  int hands = 3;
  int mirror = 1;
  int checkClass = 0;
  int result = -1;
  float boardFrame = -1;
  int followOnFrame = -1;
  int followOnAnimation = 0;
  float startFrame = 0;
  int boardKinds = 7;
  int sizeClass = -1;
  // As stored (after the scale; angles in degrees).
  float initiatorSpeed = -1, receiverSpeed = -1, distance = 0, bearing = 0, facing = 0, tolerance = 60;
  float gap = 0, boardDistance = 0, boardAngle = 0, boardFacing = 0;
  std::vector<std::string> fixed;  // fields given, not measured
};

struct PairTable {
  std::string checkBone;
  std::string stickBone;
  std::vector<PairRow> rows;
};

// Reads a pairs text; false with a message naming the source and line.
bool ParsePairs(std::string_view text, const std::string& source, PairTable* table, std::string* error);

// Reads a file named by the animation set (its skeleton); false with a message.
using SetFileReader = std::function<bool(const std::string& file, std::string* text, std::string* error)>;

// Measures every value the rows do not fix on the animation set; false with
// a message (an animation or bone missing, a frame the animation does not have).
bool MeasurePairs(PairTable* table, std::string_view animSet, const std::string& source, const SetFileReader& read,
                  std::string* error);

// The C++ rows the game's tables are built from: three arrays of
// TwoPlayerRow (kCheckRows, kStickRowsB, kStickRowsA) in row order.
std::string WriteRowsInclude(const PairTable& table, const std::string& source);

}  // namespace twopgen
