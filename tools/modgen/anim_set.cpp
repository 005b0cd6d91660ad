#include "modgen/anim_set.h"

#include <cstdlib>
#include <sstream>

namespace modgen::anim {
namespace {

constexpr int kMostFrames = 4096;

struct Kind {
  const char* name;
  const char* body;  // curves of the body, %F the frames, %H half of them
  const char* root;  // curves of the hips' path
};

// The goalie's crouch and his root: in place, the hips at 110.
#define CROUCH "curve lUpleg rz const -45\ncurve rUpleg rz const -45\ncurve lLoleg rz const 60\ncurve rLoleg rz const 60\n"
#define GOALIE_ROOT "curve hips ry const 0\ncurve hips tx const 0\ncurve hips ty const 110\n"
// The crouch sunk to hips height 96, the skates still on the ice.
#define LOW_CROUCH                                                                                             \
  "curve lUpleg rz reach -45 -60 4\ncurve rUpleg rz reach -45 -60 4\ncurve lLoleg rz reach 60 90 4\n" \
  "curve rLoleg rz reach 60 90 4\n"
#define LOW_ROOT "curve hips ry const 0\ncurve hips tx const 0\ncurve hips ty reach 110 96 4\n"

// Root motion along the hips' x (world units over the move) and turn about y (degrees).
// The skeleton's x is forward and z to the left: a skater leans forward (the
// midback turned about z by a negative angle) or to a side (about x), his upper
// arms turned back by as much, so that his hands and stick keep their
// direction; a goalie leans to a side.
constexpr Kind kKinds[] = {
    {"glide",
     "curve lUpleg rz const -20\ncurve rUpleg rz const -20\ncurve lLoleg rz const 30\ncurve rLoleg rz const 30\n"
     "curve midback rz const -15\ncurve lUparm rz const 15\ncurve rUparm rz const 15\ncurve loback ry sine 4 %F 0 0\n",
     "curve hips ry const 0\ncurve hips tx ramp 0 %T8\n"},
    {"stride",
     "curve lUpleg rz sine 30 %F 0 -10\ncurve rUpleg rz sine 30 %F %H -10\ncurve lLoleg rz sine 15 %F 0 25\n"
     "curve rLoleg rz sine 15 %F %H 25\ncurve lUparm rz sine 25 %F %H 20\ncurve rUparm rz sine 25 %F 0 20\n"
     "curve midback rz const -20\n",
     "curve hips ry const 0\ncurve hips tx ramp 0 %T32\n"},
    {"turn",
     "curve lUpleg rz const -25\ncurve rUpleg rz const -15\ncurve lLoleg rz const 35\ncurve rLoleg rz const 25\n"
     "curve midback rz const -15\ncurve lUparm rz const 15\ncurve rUparm rz const 15\ncurve loback ry ramp 0 20\n",
     "curve hips ry ramp 0 90\ncurve hips tx ramp 0 %T16\n"},
    {"stop",
     "curve lUpleg rz const -35\ncurve rUpleg rz const -35\ncurve lLoleg rz const 45\ncurve rLoleg rz const 45\n"
     "curve midback rz const -25\ncurve lUparm rz const 25\ncurve rUparm rz const 25\n",
     "curve hips ry const 0\ncurve hips tx ramp 0 %T6\n"},
    {"pivot",
     "curve lUpleg rz const -20\ncurve rUpleg rz const -20\ncurve lLoleg rz const 30\ncurve rLoleg rz const 30\n"
     "curve midback ry ramp 0 30\n",
     "curve hips ry ramp 0 180\ncurve hips tx const 0\n"},
    {"inplace", "curve midback rz sine -2 %F 0 -5\ncurve lUparm rz sine 2 %F 0 5\ncurve rUparm rz sine 2 %F 0 5\n",
     "curve hips ry const 0\ncurve hips tx const 0\n"},
    // Stick moves: the hands and the stick blade sweep across the body.
    {"shot",
     "curve midback ry ramp 35 -40\ncurve rUparm rz ramp -50 70\ncurve rLoarm rz ramp 20 -10\n"
     "curve lUparm rz ramp -30 50\ncurve stick_rot rx ramp -30 45\ncurve lUpleg rz const -15\n"
     "curve rUpleg rz const -15\n",
     "curve hips ry const 0\ncurve hips tx ramp 0 %T8\n"},
    // A shot off the carrier's own stick: the blade starts on the puck where
    // he carries it, ahead of his skates, and sweeps it forward and up.
    {"shotahead",
     "curve midback ry ramp 10 -40\ncurve rUparm rz ramp 0 70\ncurve rLoarm rz ramp 0 -10\n"
     "curve lUparm rz ramp 0 50\ncurve stick_rot rx ramp 0 45\ncurve lUpleg rz const -15\n"
     "curve rUpleg rz const -15\n",
     "curve hips ry const 0\ncurve hips tx ramp 0 %T8\n"},
    {"pass",
     "curve midback ry ramp 15 -15\ncurve rUparm rz ramp -20 30\ncurve lUparm rz ramp -10 20\n"
     "curve stick_rot rx ramp -10 20\n",
     "curve hips ry const 0\ncurve hips tx ramp 0 %T12\n"},
    {"deke",
     "curve midback rz const -20\ncurve midback ry sine 20 %H 0 0\ncurve lUparm rz const 20\n"
     "curve rUparm rz sine 20 %H 0 30\n"
     "curve stick_rot rx sine 30 %H 0 0\ncurve lUpleg rz const -20\ncurve rUpleg rz const -20\n",
     "curve hips ry const 0\ncurve hips tx ramp 0 %T10\n"},
    // Pick-ups: bent over, the stick reaching out to the puck and drawing it
    // in to the skates, near, mid and far ahead.
    {"pickupnear",
     "curve loback rz const -15\ncurve rUparm rz ramp 15 0\ncurve lUparm rz ramp 10 0\n"
     "curve stick_rot rz ramp -20 0\ncurve lUpleg rz const -20\ncurve rUpleg rz const -20\n"
     "curve lLoleg rz const 30\ncurve rLoleg rz const 30\n",
     "curve hips ry const 0\ncurve hips tx ramp 0 %T6\n"},
    {"pickupmid",
     "curve loback rz ramp -44 -10\ncurve rUparm rz ramp 61 5\ncurve lUparm rz ramp 55 5\n"
     "curve lUpleg rz const -30\ncurve rUpleg rz const -30\ncurve lLoleg rz const 40\n"
     "curve rLoleg rz const 40\n",
     "curve hips ry const 0\ncurve hips tx ramp 0 %T10\n"},
    {"pickupfar",
     "curve loback rz ramp -65 -15\ncurve midback rz ramp -11 0\ncurve rUparm rz ramp 104 15\n"
     "curve lUparm rz ramp 100 15\ncurve lUpleg rz const -35\ncurve rUpleg rz const -35\n"
     "curve lLoleg rz const 45\ncurve rLoleg rz const 45\n",
     "curve hips ry const 0\ncurve hips tx ramp 0 %T14\n"},
    // Pick-ups to the sides: the upper body turned so that the stick
    // reaches out to the stick side (level, or ahead of it while skating) or
    // across to the backhand side, drawing the puck in to the skates.
    {"pickupside",
     "curve midback ry ramp 80 10\ncurve upback rz ramp -20 -5\ncurve rUparm rz ramp 28 0\n"
     "curve lUparm rz ramp 23 0\ncurve lUpleg rz const -30\ncurve rUpleg rz const -30\n"
     "curve lLoleg rz const 40\ncurve rLoleg rz const 40\n",
     "curve hips ry const 0\ncurve hips tx ramp 0 %T8\n"},
    {"pickupsideahead",
     "curve midback ry ramp 45 5\ncurve upback rz ramp -25 -5\ncurve rUparm rz ramp 30 0\n"
     "curve lUparm rz ramp 25 0\ncurve lUpleg rz const -30\ncurve rUpleg rz const -30\n"
     "curve lLoleg rz const 40\ncurve rLoleg rz const 40\n",
     "curve hips ry const 0\ncurve hips tx ramp 0 %T10\n"},
    {"pickupbackhand",
     "curve midback ry ramp -75 -10\ncurve upback rz ramp -20 -5\ncurve rUparm rz ramp 30 0\n"
     "curve lUparm rz ramp 25 0\ncurve lUpleg rz const -30\ncurve rUpleg rz const -30\n"
     "curve lLoleg rz const 40\ncurve rLoleg rz const 40\n",
     "curve hips ry const 0\ncurve hips tx ramp 0 %T8\n"},
    // Hand pick-ups: bent low, the glove hand down to the ice, ahead on the
    // backhand side, or the other hand beside the skates.
    {"handahead",
     "curve loback rz ramp -50 -10\ncurve midback ry ramp -35 -5\ncurve lUparm rz ramp 80 5\n"
     "curve lLoarm rz const 0\ncurve lUpleg rz const -35\ncurve rUpleg rz const -35\n"
     "curve lLoleg rz const 45\ncurve rLoleg rz const 45\n",
     "curve hips ry const 0\ncurve hips tx ramp 0 %T10\n"},
    {"handside",
     "curve loback rz ramp -50 -10\ncurve midback ry ramp 45 5\ncurve rUparm rz ramp 60 5\n"
     "curve lUpleg rz const -35\ncurve rUpleg rz const -35\ncurve lLoleg rz const 45\n"
     "curve rLoleg rz const 45\n",
     "curve hips ry const 0\ncurve hips tx ramp 0 %T8\n"},
    // Contact between two players: the initiator's body check (the left arm
    // reaching ahead) and stick check (the stick swept out ahead), both
    // furthest out at frame 6; the checker drives from about 19 a step to
    // about 32 at contact, fastest at frame 12, and coasts out. The
    // receiver's reactions slow to a stop by the last frame (a quarter sine):
    // knocked backward or to his right he is turned out of his own stride and
    // starts at about 14 a step, knocked ahead he is carried on from about
    // 30; a stumble goes on at about 24.
    {"lunge",
     "curve lUparm rz sine 85 24 0 20\ncurve rUparm rz const 20\ncurve upback ry sine -15 24 0 0\n"
     "curve midback rz const -20\n"
     "curve lUpleg rz const -30\ncurve rUpleg rz const -10\ncurve lLoleg rz const 35\n",
     "curve hips ry const 0\ncurve hips tx sine 550 72 -12 476\n"},
    {"stickcheck",
     "curve rUparm rz sine 70 24 0 -10\ncurve rLoarm rz ramp 0 -20\ncurve stick_rot rx ramp 0 -30\n"
     "curve midback ry ramp 10 -20\ncurve lUpleg rz const -20\ncurve rUpleg rz const -20\n",
     "curve hips ry const 0\ncurve hips tx sine 550 72 -12 476\n"},
    {"knockback",
     "curve midback rz ramp 0 20\ncurve lUparm rz ramp 0 40\ncurve rUparm rz ramp 0 40\n"
     "curve lUpleg rz const -25\ncurve rUpleg rz const -25\n",
     "curve hips ry ramp 0 20\ncurve hips tx sine -%T12 %T4 0 0\n"},
    {"knockside",
     "curve midback rx ramp 0 -20\ncurve lUparm rx ramp 0 -40\ncurve rUparm rx ramp 0 20\ncurve lUpleg rz const -25\n"
     "curve rUpleg rz const -25\n",
     "curve hips ry ramp 0 -30\ncurve hips tx const 0\ncurve hips tz sine -%T12 %T4 0 0\n"},
    {"knockforward",
     "curve midback rz ramp -20 -45\ncurve lUparm rz ramp 20 95\ncurve rUparm rz ramp 20 95\n"
     "curve lUpleg rz const -30\ncurve rUpleg rz const -30\n",
     "curve hips ry const 0\ncurve hips tx sine %T25 %T4 0 0\n"},
    {"stumble",
     "curve lLoleg rz ramp 25 60\ncurve rLoleg rz ramp 25 40\ncurve midback rz ramp -20 -40\n"
     "curve lUparm rz ramp 20 40\ncurve rUparm rz ramp 20 40\n",
     "curve hips ry ramp 0 15\ncurve hips tx ramp 0 %T32\n"},
    // Down on the ice after a hit.
    {"fall",
     "curve midback rz const -70\ncurve lUparm rz const 70\ncurve rUparm rz const 70\n"
     "curve lUpleg rz const -80\ncurve rUpleg rz const -80\n"
     "curve lLoleg rz const 90\ncurve rLoleg rz const 90\n",
     "curve hips ry const 0\ncurve hips tx const 0\n"},
    // The goalie's saves by the net zone they reach (gz0-gz8: high 7 0 1,
    // middle 6 8 2, low 5 4 3, zones 5-7 to his right, the figure's -z), his
    // moves between stances and his getting up, from his crouch at hips
    // height 110. Each save reaches its pose by frame 4 and holds it, so the
    // glove, blocker, pads or body stand where the coverage records put them
    // from about the fifth simulation step on: high saves raise an arm out
    // to the side at the height of the top of the net, middle ones drop the
    // body and reach down and out, low ones lay a pad along the ice (one leg
    // out to the side, or both in the butterfly).
    {"gz0", CROUCH "curve lUparm rz reach 0 70 4\ncurve rUparm rz reach 0 70 4\ncurve lUparm rx reach 0 -20 4\n"
     "curve rUparm rx reach 0 20 4\ncurve lLoarm rz reach 0 50 4\ncurve rLoarm rz reach 0 50 4\n", GOALIE_ROOT},
    {"gz1", CROUCH "curve lUparm rx reach 0 -80 4\ncurve lLoarm rx reach 0 -20 4\ncurve midback rx reach 0 8 4\n",
     GOALIE_ROOT},
    {"gz2", LOW_CROUCH "curve lUparm rx reach 0 -45 4\ncurve midback rx reach 0 10 4\n", LOW_ROOT},
    {"gz3",
     "curve rUpleg rz reach -45 -80 4\ncurve rLoleg rz reach 60 150 4\ncurve lUpleg rz reach -45 0 4\n"
     "curve lUpleg rx reach 0 -78 4\ncurve lLoleg rz reach 60 0 4\ncurve lUparm rx reach 0 -30 4\n",
     "curve hips ry const 0\ncurve hips tx const 0\ncurve hips ty reach 110 58 4\n"},
    {"gz4",
     "curve lUpleg rz reach -45 60 4\ncurve rUpleg rz reach -45 60 4\ncurve lLoleg rz reach 60 0 4\n"
     "curve rLoleg rz reach 60 0 4\ncurve lLoleg rx reach 0 -95 4\ncurve rLoleg rx reach 0 95 4\n"
     "curve lUparm rx reach 0 -25 4\ncurve rUparm rx reach 0 25 4\n",
     "curve hips ry const 0\ncurve hips tx const 0\ncurve hips ty reach 110 48 4\n"},
    {"gz5",
     "curve lUpleg rz reach -45 -80 4\ncurve lLoleg rz reach 60 150 4\ncurve rUpleg rz reach -45 0 4\n"
     "curve rUpleg rx reach 0 78 4\ncurve rLoleg rz reach 60 0 4\ncurve rUparm rx reach 0 30 4\n",
     "curve hips ry const 0\ncurve hips tx const 0\ncurve hips ty reach 110 58 4\n"},
    {"gz6", LOW_CROUCH "curve rUparm rx reach 0 45 4\ncurve midback rx reach 0 -10 4\n", LOW_ROOT},
    {"gz7", CROUCH "curve rUparm rx reach 0 80 4\ncurve rLoarm rx reach 0 20 4\ncurve midback rx reach 0 -8 4\n",
     GOALIE_ROOT},
    {"gz8", LOW_CROUCH "curve lUparm rz reach 0 30 4\ncurve rUparm rz reach 0 30 4\ncurve lUparm rx reach 0 20 4\n"
     "curve rUparm rx reach 0 -20 4\ncurve lLoarm rz reach 0 60 4\ncurve rLoarm rz reach 0 60 4\n", LOW_ROOT},
    {"gmove", CROUCH "curve midback ry sine 10 %F 0 0\n", GOALIE_ROOT},
    {"gup",
     "curve lUpleg rz ramp -80 -45\ncurve rUpleg rz ramp -80 -45\ncurve lLoleg rz ramp 90 60\n"
     "curve rLoleg rz ramp 90 60\n",
     "curve hips ry const 0\ncurve hips tx const 0\ncurve hips ty ramp 60 110\n"},
};
#undef CROUCH
#undef GOALIE_ROOT
#undef LOW_CROUCH
#undef LOW_ROOT

const Kind* FindKind(const std::string& name) {
  for (const Kind& kind : kKinds)
    if (name == kind.name) return &kind;
  return nullptr;
}

// The template with %F the frames, %H half of them and %TN the frames times N.
std::string Fill(const char* text, int frames) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (p[0] != '%' || !p[1]) {
      out += *p;
      continue;
    }
    if (p[1] == 'F') {
      out += std::to_string(frames);
      ++p;
    } else if (p[1] == 'H') {
      out += std::to_string(frames / 2);
      ++p;
    } else if (p[1] == 'T') {
      char* end = nullptr;
      const long factor = std::strtol(p + 2, &end, 10);
      out += std::to_string(static_cast<long>(frames) * factor);
      p = end - 1;
    } else {
      out += *p;
    }
  }
  return out;
}

bool ReadInt(const std::string& token, int low, int high, int* value) {
  char* end = nullptr;
  const long parsed = std::strtol(token.c_str(), &end, 10);
  if (token.empty() || *end != '\0' || parsed < low || parsed > high) return false;
  *value = static_cast<int>(parsed);
  return true;
}

}  // namespace

bool ParseAnimSet(std::string_view text, const std::string& source, std::string* bankText, std::string* indexText,
                  std::string* indexName, std::vector<AnimSetRow>* rows, std::string* error) {
  std::istringstream lines{std::string(text)};
  std::string line;
  std::ostringstream generated;
  std::string fills;
  int lineNumber = 0;
  int entries = -1;
  bankText->clear();
  indexText->clear();
  indexName->clear();
  rows->clear();
  const auto fail = [&](const std::string& what) {
    std::ostringstream message;
    message << source << ':' << lineNumber << ": " << what;
    *error = message.str();
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNumber;
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word;
    if (!(words >> word)) {
      *bankText += line + "\n";
      continue;
    }
    if (word == "index") {
      words >> *indexName;
      if (indexName->empty() || indexName->find_first_of("/\\") != std::string::npos)
        return fail("the index is a file name of the set's folder");
      continue;
    }
    if (word == "fill") {
      fills += line + "\n";
      continue;
    }
    if (word == "entries" || word == "entry") {
      if (word == "entries") {
        std::string count;
        words >> count;
        if (!ReadInt(count, 1, 65535, &entries)) return fail("bad entry count \"" + count + "\"");
      }
      *indexText += line + "\n";
      continue;
    }
    if (word != "set") {
      *bankText += line + "\n";
      continue;
    }
    std::string id, frames, loop, kindName, extra;
    words >> id >> frames >> loop >> kindName;
    AnimSetRow row{};
    if (!ReadInt(id, 0, 65535, &row.id)) return fail("bad animation id \"" + id + "\"");
    if (entries < 0 || row.id >= entries) return fail("animation id " + id + " outside the index's entries");
    if (!ReadInt(frames, 2, kMostFrames, &row.frames)) return fail("bad frame count \"" + frames + "\"");
    if (loop != "loop" && loop != "once") return fail("\"" + loop + "\" is neither loop nor once");
    row.loops = loop == "loop";
    const Kind* kind = FindKind(kindName);
    if (!kind) return fail("unknown root-motion kind \"" + kindName + "\"");
    if (words >> extra) return fail("unexpected \"" + extra + "\"");
    for (const AnimSetRow& other : *rows)
      if (other.id == row.id) return fail("animation id " + id + " listed twice");
    row.kind = kindName;
    rows->push_back(row);
    std::string name(1, 'a');
    name += std::to_string(row.id);
    generated << "\n# Animation " << row.id << ": " << kindName << (row.loops ? ", looping" : ", once") << ".\n";
    generated << "anim " << name << "_r " << frames << '\n' << Fill(kind->body, row.frames);
    generated << "anim " << name << "_t " << frames << '\n' << Fill(kind->root, row.frames);
    generated << "events " << name << "_e\n";
    std::ostringstream entry;
    entry << "entry " << row.id << ' ' << name << "_r\n";
    *indexText += entry.str();
  }
  *bankText += generated.str();
  *indexText += fills;
  if (indexName->empty()) return fail("no index file named");
  return true;
}

}  // namespace modgen::anim
