/*
 * Turns a text of commands, one a line, into a list of FEPlayerCall records and plays such a list
 * on an FEPlayerManager. Parsing and applying are separate passes, so a caller that tests the
 * parser's result can refuse a bad script before a setter has run. The verb table and the if chain
 * in FEPLAYER_Apply have to agree: the table fixes how many numbers a call carries, and the chain
 * reads them by position. Ranges are left to the setters.
 */
#include "cmn/fesystem/fe_player_script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "cmn/fesystem/fe_player_manager.h"

namespace {

struct Verb {
  const char* name;
  int arguments;  // -1: the rest of the line as text
};
// A verb added here needs its branch in FEPLAYER_Apply too; a call that matches no branch there
// does nothing.
constexpr Verb kVerbs[] = {
    {"position", 1}, {"team", 1},   {"face", 1},  {"name", -1},     {"number", 1},    {"weight", 1},
    {"height", 1},   {"hand", 1},   {"visor", 1}, {"equipment", 2}, {"helmet", 1},    {"stick", 1},
    {"skate", 1},    {"animation", 1}, {"speed", 1}, {"spray", 1},  {"floor", 3},     {"turn", 1},
};

const Verb* FindVerb(const std::string& word) {
  for (const Verb& verb : kVerbs)
    if (word == verb.name) return &verb;
  return nullptr;
}

// A finite number filling the whole word.
bool ParseNumber(const std::string& word, double* value) {
  char* end = nullptr;
  // strtod reports overflow through errno and does not clear it on success, so a stale ERANGE
  // would reject a good number. "1e999" fails on errno, while "inf" and "nan" parse and fail on
  // isfinite.
  errno = 0;
  *value = std::strtod(word.c_str(), &end);
  return !word.empty() && end && *end == '\0' && errno == 0 && std::isfinite(*value);
}

// An integer argument, saturated to the int range so that the setters' own
// checks see it as out of range.
int AsInt(double value) {
  // The limits are tested before the cast because converting an out-of-range double to int is
  // undefined. Inside them the cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(value);
}

}  // namespace

bool FEPLAYER_ParseScript(std::string_view script, std::vector<FEPlayerCall>* calls, std::string* error) {
  calls->clear();
  std::istringstream lines{std::string(script)};
  std::string text;
  int number = 0;
  while (std::getline(lines, text)) {
    ++number;
    // With CRLF line ends getline leaves the '\r', which would otherwise become the last character
    // of a name.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::istringstream words(text);
    std::string word;
    if (!(words >> word) || word[0] == '#') continue;
    const Verb* verb = FindVerb(word);
    const std::string where = "line " + std::to_string(number) + ": ";
    if (!verb) {
      *error = where + "unknown call '" + word + "'";
      return false;
    }
    FEPlayerCall call;
    call.verb = verb->name;
    call.line = number;
    if (verb->arguments < 0) {
      // The blanks after the verb are dropped and the rest of the line is kept, inner and trailing
      // spaces included. A line without text gives an empty name, not an error.
      std::getline(words >> std::ws, call.text);
    } else {
      for (std::string argument; words >> argument;) {
        double value = 0;
        if (!ParseNumber(argument, &value)) {
          *error = where + "'" + argument + "' is no number";
          return false;
        }
        call.numbers.push_back(value);
      }
      if (static_cast<int>(call.numbers.size()) != verb->arguments) {
        *error = where + call.verb + " takes " + std::to_string(verb->arguments) + " number(s)";
        return false;
      }
    }
    calls->push_back(std::move(call));
  }
  return true;
}

void FEPLAYER_Apply(FEPlayerManager& manager, const std::vector<FEPlayerCall>& calls) {
  for (const FEPlayerCall& call : calls) {
    const std::string& v = call.verb;
    // A name call carries no numbers, hence the defaults. The third number is read unguarded under
    // "floor", so a list built without the parser must supply three there.
    const int a = call.numbers.empty() ? 0 : AsInt(call.numbers[0]);
    const int b = call.numbers.size() > 1 ? AsInt(call.numbers[1]) : 0;
    const float x = call.numbers.empty() ? 0.0f : static_cast<float>(call.numbers[0]);
    if (v == "position") manager.SetShownModel(a);
    else if (v == "team") manager.SetTeam(a);
    else if (v == "face") manager.SetFace(a);
    else if (v == "name") manager.SetName(call.text.c_str());
    else if (v == "number") manager.SetNumber(a);
    else if (v == "weight") manager.SetWeight(a);
    else if (v == "height") manager.SetHeight(a);
    else if (v == "hand") manager.SetHandedness(a);
    else if (v == "visor") manager.SetVisor(a);
    else if (v == "equipment") manager.SetEquipment(a, b);
    else if (v == "helmet") manager.SetHelmetStyle(a);
    else if (v == "stick") manager.SetStickTexture(a);
    else if (v == "skate") manager.SetSkateTexture(a);
    else if (v == "animation") manager.SetAnimation(a);
    else if (v == "speed") manager.SetSpeed(x);
    else if (v == "spray") manager.SetSprayLevel(x);
    else if (v == "floor") manager.SetFloorDrawing(a != 0, b != 0, AsInt(call.numbers[2]) != 0);
    else if (v == "turn") {
      // For "turn 90", c is about 0 and s is 1, so the matrix's first row becomes (0, 0, -1) and
      // its third (1, 0, 0).
      const float angle = x * static_cast<float>(M_PI) / 180.0f;
      const float c = std::cos(angle), s = std::sin(angle);
      manager.SetWorldMatrix(Matrix4{{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}});
    }
  }
}
