/*
 * Turns an effect's text into its binary image in one pass over the tokens. A section line picks
 * the section that later unit and connect lines append to, so those two words are refused until
 * one has been chosen. The finished description is written out and then read back, and an image
 * that FX_read rejects makes the compile fail.
 */
#include "sndgen/fx_text.h"

#include <cctype>
#include <cstdint>

#include "sndgen/text_tokens.h"
#include "sound/fx/description.h"

namespace sndgen {

namespace {

// A name's position here is the kind code stored in the unit, so onepole is 1; reordering the list
// changes the codes written.
constexpr const char* kKinds[FX_KINDS] = {"input",     "onepole", "lowpass", "highpass", "bandpass",
                                          "resonator", "gain",    "allpass", "sum",      "split"};

bool value(Tokens& tokens, int64_t low, int64_t high, int64_t* out, std::string* error) {
  return tokens.Number(out, low, high, error);
}

// A further number when one follows on the line's list, else false without error.
bool optional(Tokens& tokens, int64_t low, int64_t high, int64_t* out, std::string* error, bool* failed) {
  std::string word;
  // Peeking leaves a word that starts no number, such as the next "unit", for the main loop to
  // read.
  if (!tokens.Peek(&word) || word.empty() || !(std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-'))
    return false;
  *failed = !value(tokens, low, high, out, error);
  return !*failed;
}

}  // namespace

bool CompileFx(const std::string& text, std::vector<uint8_t>* image, std::string* error) {
  Tokens tokens(text);
  FxDescription d;
  FxSection* section = nullptr;
  std::string word;
  int64_t a, b;
  bool failed = false;
  while (tokens.Next(&word)) {
    if (word == "fx") {
      if (!tokens.Next(&word) || word != "version" || !value(tokens, 0, 255, &a, error)) return tokens.Fail("expected \"fx version V\"", error);
      d.version = static_cast<uint8_t>(a);
    } else if (word == "section") {
      if (!value(tokens, 1, FX_CONFIGURATIONS, &a, error)) return false;
      section = &d.sections[static_cast<size_t>(a - 1)];
    } else if (word == "unit" && section) {
      FxUnitRecord unit;
      if (!tokens.Next(&word)) return tokens.Fail("a unit without its kind", error);
      int kind = -1;
      for (int k = 0; k < FX_KINDS; ++k)
        if (word == kKinds[k]) kind = k;
      if (kind < 0) return tokens.Fail("unknown unit kind \"" + word + "\"", error);
      unit.kind = static_cast<uint8_t>(kind);
      if (!value(tokens, 0, 255, &a, error)) return false;
      unit.outputCode = static_cast<uint8_t>(a);
      // With "100 -20" the first two parameters are set and the third keeps the record's own
      // default.
      for (int p = 0; p < 3; ++p) {
        if (!optional(tokens, INT16_MIN, INT16_MAX, &b, error, &failed)) break;
        unit.parameter[p] = static_cast<int16_t>(b);
      }
      if (failed) return false;
      section->units.push_back(unit);
    } else if (word == "connect" && section) {
      FxConnection connection;
      if (!value(tokens, 0, FX_MAXUNITS - 1, &a, error) || !value(tokens, 0, FX_MAXUNITS - 1, &b, error)) return false;
      connection.source = static_cast<uint32_t>(a);
      connection.destination = static_cast<uint32_t>(b);
      // The two ports come as a pair: once an output is given, the input must follow. With
      // neither, the connection keeps its defaults.
      if (optional(tokens, 1, 2, &a, error, &failed)) {
        connection.sourceOutput = static_cast<uint8_t>(a);
        if (!value(tokens, 1, 2, &b, error)) return false;
        connection.destinationInput = static_cast<uint8_t>(b);
      }
      if (failed) return false;
      section->connections.push_back(connection);
    } else {
      return tokens.Fail("unexpected \"" + word + "\"", error);
    }
  }
  *image = FX_write(d);
  FxDescription check;
  if (!FX_read(image->data(), image->size(), &check)) return tokens.Fail("the description does not read back", error);
  return true;
}

}  // namespace sndgen
