#pragma once
// A speech bank: one sound-event bank with its sample groups, the texts of
// the groups' items and the stream channel it is heard on, packed in one
// ".SEV" file (docs/formats/sndevt.md), and the ".ASF" of its spoken pieces.
//
// Text form, one statement a line, '#' starts a comment:
//   bank class C sub S channel E stream T voice VOICE [phrases FIRST] [floor P] [limit L]
//   teams                 groups 0..255 (and 141, 142) named by the names source's teams
//   names FIRST           groups FIRST + i named by the names source's i-th last name
//   event NUMBER priority P [lifetime T] [repeat R] [probability P] [mode] [kept]
//   condition CODE POSITION KIND      (entry k of the event, in order; at most 8)
//   say [if K | unless K]... ITEM...  (one alternative: ITEM is "text" or $N, argument N's group)
// Alternatives are tried in the order written; a "text" is a phrase group of
// its own (one per distinct text, numbered from FIRST).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sndevtgen/sndevt_writer.h"

namespace sndevtgen {

struct SpeechText {
  uint16_t group = 0;
  std::string text;
};

// A parsed bank: what the engine reads, and each group's one spoken text.
struct SpeechSource {
  BankSpec bank;
  uint8_t channel = 0;  // the engine channel
  uint8_t stream = 0;   // the stream channel its pieces play on
  std::string voice;
  uint16_t nameFirst = 0, nameCount = 0;  // the groups of the names statement
  std::vector<SpeechText> texts;  // one per group, in group order
};

// names: the database source's text ("team ID ABBR LEAGUE CITY | NICKNAME", "last NAME...").
bool ParseSpeechSource(const std::string& text, const std::string& names, SpeechSource* out, std::string* error);

// Renders a text in a voice as 16-bit mono samples at rate; called from
// several threads at once.
using SpeechRenderer = std::function<bool(const std::string& text, const std::string& voice, int rate,
                                          std::vector<int16_t>* samples, std::string* error)>;
// espeak-ng when it runs, else a tone per word (a synthetic vowel whose pitch follows the word).
SpeechRenderer DefaultRenderer();
// A tone per word only.
bool RenderTones(const std::string& text, const std::string& voice, int rate, std::vector<int16_t>* samples,
                 std::string* error);

struct SpeechFiles {
  std::vector<uint8_t> sev;
  std::vector<uint8_t> asf;
};
// Renders every text, codes each as one speech stream at a start the groups'
// unit aligns, and writes the bank, the groups and the texts.
bool BuildSpeechBank(const SpeechSource& source, const SpeechRenderer& render, SpeechFiles* out, std::string* error);

}  // namespace sndevtgen
