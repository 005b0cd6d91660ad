/*
 * Turns the text form of a speech bank into its .SEV and .ASF images. ParseSpeechSource splits the
 * source into words and hands them to a SourceReader, whose state carries over between statements
 * and which fills a SpeechSource. BuildSpeechBank then renders, trims and encodes the texts, lays
 * the streams out on aligned starts and packs bank, groups and texts. The order of source.texts
 * ties the stages together: samples, streams, groups and text records share one index. Failure is
 * false with a message in *error, which must not be null.
 */
#include "sndevtgen/speech_bank.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "sndevtgen/sndevt_writer.h"
#include "sndgen/wav_reader.h"
#include "sound/encoders/asf_writer.h"
#include "sound/encoders/speech_encoder.h"

namespace sndevtgen {
namespace {

constexpr int kRate = 22050;
constexpr int kSpeechChunk = 432 * 5;
// Starts are counted in units and must fit 15 bits; the smallest unit of 256 bytes reaches 32767 ×
// 256 = 8388352 bytes, and a longer file needs a larger unit.
constexpr int kMostStartUnits = 0x7FFF;
constexpr uint16_t kFirstTeamPairWord = 141;  // 141, 142: the two sides of one city (the match's own naming)
// The .SEV stores a text's length in a single byte, so addText turns away anything longer.
constexpr int kMostText = 255;

bool failLine(int line, const std::string& what, std::string* error) {
  *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

// Blank-separated words of one line; "quoted text" is one word (kept with its quotes).
bool splitLine(const std::string& line, std::vector<std::string>* words) {
  // A quote opens a quoted word only where a word begins, and '#' ends the line even inside a
  // plain word: say "a # b" $1#x gives the words say, "a # b" and $1.
  words->clear();
  for (size_t at = 0; at < line.size();) {
    if (line[at] == '#') break;
    if (std::isspace(static_cast<unsigned char>(line[at]))) {
      ++at;
      continue;
    }
    size_t end = at + 1;
    if (line[at] == '"') {
      end = line.find('"', at + 1);
      if (end == std::string::npos) return false;
      ++end;
    } else {
      while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) && line[end] != '#') ++end;
    }
    words->push_back(line.substr(at, end - at));
    at = end;
  }
  return true;
}

// Base 0 accepts decimal, 0x hexadecimal and leading-zero octal, so 010 is 8. An empty word fails,
// which is how callers notice a missing key. *out is written only on success.
bool number(const std::string& word, int64_t low, int64_t high, int64_t* out) {
  char* stop = nullptr;
  const long long value = std::strtoll(word.c_str(), &stop, 0);
  if (word.empty() || *stop != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

// "key value" pairs after a statement's first word; flags are keys without values.
bool readPairs(const std::vector<std::string>& words, const std::vector<std::string>& flags,
               std::map<std::string, std::string>* pairs) {
  for (size_t i = 1; i < words.size(); ++i) {
    if (std::find(flags.begin(), flags.end(), words[i]) != flags.end()) {
      pairs->emplace(words[i], std::string());
      continue;
    }
    if (i + 1 >= words.size()) return false;
    pairs->insert_or_assign(words[i], words[i + 1]);
    ++i;
  }
  return true;
}

struct Names {
  std::vector<std::pair<int, std::string>> teams;  // id, "City Nickname"
  std::vector<std::string> last;
};

Names readNames(const std::string& source) {
  Names names;
  std::istringstream lines(source);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "team") {
      int id = -1;
      std::string abbreviation, league;
      words >> id >> abbreviation >> league;
      std::string rest;
      std::getline(words, rest);
      // The line "team 7 ABC X Old Town | Owls" yields id 7 with "Old Town Owls". Without a bar
      // the whole rest is the city, and the outer trim removes the blank before the empty
      // nickname.
      const size_t bar = rest.find('|');
      std::string city = rest.substr(0, bar), nickname = bar == std::string::npos ? "" : rest.substr(bar + 1);
      auto trim = [](std::string s) {
        s.erase(0, s.find_first_not_of(' '));
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
      };
      if (id >= 0 && id < 256) names.teams.emplace_back(id, trim(trim(city) + " " + trim(nickname)));
    } else if (key == "last") {
      std::string name;
      while (words >> name) names.last.push_back(name);
    }
  }
  return names;
}

// Builds the SpeechSource statement by statement. condition and say act on the definition added
// last, so an event's lines must come before the next event. The Names object is held by reference
// and has to outlive the reader.
class SourceReader {
 public:
  SourceReader(SpeechSource* out, const Names& names) : out_(out), names_(names) {}

  bool Statement(const std::vector<std::string>& words, int line, std::string* error) {
    const std::string& key = words[0];
    if (key == "bank") return bank(words, line, error);
    if (!bankSeen_) return failLine(line, "the first statement is \"bank\"", error);
    if (key == "teams") return teams(line, error);
    if (key == "names") return nameGroups(words, line, error);
    if (key == "event") return event(words, line, error);
    if (key == "condition") return condition(words, line, error);
    if (key == "say") return say(words, line, error);
    return failLine(line, "unknown statement \"" + key + "\"", error);
  }

 private:
  // Teams, names and phrases share one range of group numbers. The search keeps each number unique
  // across them, so a phrase range that runs into the names fails at the statement that collides.
  bool addText(uint16_t group, const std::string& text, int line, std::string* error) {
    if (text.empty() || text.size() > kMostText) return failLine(line, "a text of 1 to 255 characters", error);
    for (const SpeechText& known : out_->texts)
      if (known.group == group) return failLine(line, "group " + std::to_string(group) + " twice", error);
    out_->texts.push_back({group, text});
    return true;
  }

  bool bank(const std::vector<std::string>& words, int line, std::string* error) {
    std::map<std::string, std::string> pairs;
    int64_t cls = 0, sub = 0, channel = 0, stream = 0, phrases = 3000, floor = 0, limit = 0;
    // Looking up a missing key with [] gives an empty string, which number rejects; that makes
    // class, sub, channel and stream required. Optional keys are tested with count first, so their
    // defaults survive.
    if (bankSeen_ || !readPairs(words, {}, &pairs) || !number(pairs["class"], 0, 255, &cls) ||
        !number(pairs["sub"], 0, 255, &sub) || !number(pairs["channel"], 0, 7, &channel) ||
        !number(pairs["stream"], 0, 3, &stream) || pairs["voice"].empty() ||
        (pairs.count("phrases") && !number(pairs["phrases"], 256, 0xFFFF, &phrases)) ||
        (pairs.count("floor") && !number(pairs["floor"], 0, 0xFFFF, &floor)) ||
        (pairs.count("limit") && !number(pairs["limit"], 0, 0xFFFF, &limit)))
      return failLine(line, "bank class C sub S channel E stream T voice V [phrases N] [floor P] [limit L]", error);
    bankSeen_ = true;
    out_->bank.eventClass = static_cast<uint8_t>(cls);
    out_->bank.sub = static_cast<uint8_t>(sub);
    out_->bank.priorityFloor = static_cast<uint16_t>(floor);
    out_->bank.phraseLimit = static_cast<uint16_t>(limit);
    out_->channel = static_cast<uint8_t>(channel);
    out_->stream = static_cast<uint8_t>(stream);
    out_->voice = pairs["voice"];
    nextPhrase_ = static_cast<uint32_t>(phrases);
    return true;
  }

  bool teams(int line, std::string* error) {
    std::map<int, std::string> byId(names_.teams.begin(), names_.teams.end());
    for (const auto& [id, name] : byId)
      if (!addText(static_cast<uint16_t>(id), name, line, error)) return false;
    // The two sides of New Islay and New Yarrow are told apart by their nicknames.
    const auto nickname = [&](int id) {
      const std::string& name = byId[id];
      const size_t space = name.rfind(' ');
      return "the " + (space == std::string::npos ? name : name.substr(space + 1));
    };
    // The nickname is the name's last word: "Old Town Owls" becomes "the Owls". When both teams
    // are present, a source that also has a team 141 or 142 fails here as a duplicate group.
    if (byId.count(18) && byId.count(19))
      return addText(kFirstTeamPairWord, nickname(19), line, error) &&
             addText(kFirstTeamPairWord + 1, nickname(18), line, error);
    return true;
  }

  bool nameGroups(const std::vector<std::string>& words, int line, std::string* error) {
    int64_t first = 0;
    if (words.size() != 2 || !number(words[1], 256, 0xFFFF, &first) ||
        first + static_cast<int64_t>(names_.last.size()) > 0xFFFF)
      return failLine(line, "names FIRST (256 and above)", error);
    if (out_->nameCount) return failLine(line, "a second names statement", error);
    for (size_t i = 0; i < names_.last.size(); ++i)
      if (!addText(static_cast<uint16_t>(first + static_cast<int64_t>(i)), names_.last[i], line, error)) return false;
    out_->nameFirst = static_cast<uint16_t>(first);
    out_->nameCount = static_cast<uint16_t>(names_.last.size());
    return true;
  }

  bool event(const std::vector<std::string>& words, int line, std::string* error) {
    std::map<std::string, std::string> pairs;
    int64_t value = 0, priority = 0, lifetime = 0, repeat = 0, probability = 100;
    // The event number becomes element 0 of the shortened list, the place readPairs skips, so the
    // pairs start with the word after it.
    if (words.size() < 2 || !number(words[1], 0, 0xFFFF, &value) ||
        !readPairs(std::vector<std::string>(words.begin() + 1, words.end()), {"mode", "kept"}, &pairs) ||
        !number(pairs["priority"], 0, 0xFFFF, &priority) ||
        (pairs.count("lifetime") && !number(pairs["lifetime"], 0, 0xFFFF, &lifetime)) ||
        (pairs.count("repeat") && !number(pairs["repeat"], 0, 255, &repeat)) ||
        (pairs.count("probability") && !number(pairs["probability"], 0, 100, &probability)))
      return failLine(line, "event NUMBER priority P [lifetime T] [repeat R] [probability P] [mode] [kept]", error);
    for (const DefinitionSpec& known : out_->bank.definitions)
      if (known.number == value) return failLine(line, "event " + words[1] + " twice", error);
    DefinitionSpec def;
    def.number = static_cast<uint16_t>(value);
    def.priority = static_cast<uint16_t>(priority);
    def.lifetime = static_cast<uint16_t>(lifetime);
    def.repeatLimit = static_cast<uint8_t>(repeat);
    def.probability = static_cast<int8_t>(probability);
    def.flags = static_cast<uint8_t>((pairs.count("mode") ? 0x01 : 0) | (pairs.count("kept") ? 0x04 : 0));
    out_->bank.definitions.push_back(def);
    return true;
  }

  bool condition(const std::vector<std::string>& words, int line, std::string* error) {
    int64_t code = 0, position = 0, kind = 0;
    if (out_->bank.definitions.empty()) return failLine(line, "a condition belongs to an event", error);
    // The limit of 8 comes from AlternativeSpec, where one byte carries a bit for each condition.
    // Conditions must precede the alternatives, so each say line checks its K against the complete
    // list.
    DefinitionSpec& def = out_->bank.definitions.back();
    if (words.size() != 4 || !number(words[1], 0, 255, &code) || !number(words[2], 0, 19, &position) ||
        !number(words[3], 0, 255, &kind) || def.conditions.size() >= 8 || !def.alternatives.empty())
      return failLine(line, "condition CODE POSITION KIND, at most 8, before the event's alternatives", error);
    def.conditions.push_back({static_cast<uint8_t>(code), static_cast<uint8_t>(position), static_cast<uint8_t>(kind)});
    return true;
  }

  bool say(const std::vector<std::string>& words, int line, std::string* error) {
    if (out_->bank.definitions.empty()) return failLine(line, "\"say\" belongs to an event", error);
    DefinitionSpec& def = out_->bank.definitions.back();
    AlternativeSpec alt;
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string& word = words[i];
      int64_t value = 0;
      if (word == "if" || word == "unless") {
        if (i + 1 >= words.size() || !number(words[i + 1], 0, static_cast<int64_t>(def.conditions.size()) - 1, &value))
          return failLine(line, word + " K names one of the event's conditions", error);
        // Condition 0 takes the highest bit: K = 2 gives 0x80 >> 2 = 0x20. "if" sets that bit in
        // tested and required, "unless" in tested alone, which marks a condition that must not
        // hold.
        const uint8_t bit = static_cast<uint8_t>(0x80 >> value);
        alt.tested |= bit;
        if (word == "if") alt.required |= bit;
        ++i;
        continue;
      }
      SlotSpec slot;
      if (word.front() == '"') {
        const std::string text = word.substr(1, word.size() - 2);
        // A text already used anywhere in the bank reuses its group, so a phrase said by ten
        // events is rendered and stored once.
        auto known = phraseGroups_.find(text);
        if (known == phraseGroups_.end()) {
          // nextPhrase_ is 32 bits wide so that it can step past 0xFFFF and be caught here instead
          // of wrapping to 0.
          if (nextPhrase_ > 0xFFFF) return failLine(line, "out of phrase group numbers", error);
          known = phraseGroups_.emplace(text, static_cast<uint16_t>(nextPhrase_++)).first;
          if (!addText(known->second, text, line, error)) return false;
        }
        slot.kind = 254;
        slot.group = known->second;
      } else if (word.front() == '$' && number(word.substr(1), 1, 19, &value)) {
        slot.kind = static_cast<uint8_t>(value);
      } else {
        return failLine(line, "\"" + word + "\" is neither \"text\" nor $1..$19", error);
      }
      alt.slots.push_back(slot);
    }
    if (alt.slots.empty() || alt.slots.size() > 8) return failLine(line, "an alternative says 1 to 8 things", error);
    def.alternatives.push_back(alt);
    return true;
  }

  SpeechSource* out_;
  const Names& names_;
  bool bankSeen_ = false;
  uint32_t nextPhrase_ = 3000;
  std::map<std::string, uint16_t> phraseGroups_;
};

// espeak-ng writing a WAV file, started without a shell (the text is one
// argument). Safe to call from several threads at once.
bool renderEspeak(const std::string& text, const std::string& voice, int rate, std::vector<int16_t>* samples,
                  std::string* error) {
  char name[] = "/tmp/sndevtgen-XXXXXX";
  // mkstemp creates a file with a unique name, which keeps parallel renders apart; espeak-ng later
  // opens it by that name.
  const int fd = mkstemp(name);
  if (fd < 0) return *error = "no temporary file for the speech", false;
  close(fd);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // The order matters: output 1 is pointed at /dev/null first, then output 2 is made a copy of it,
  // which silences both.
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&quiet, 1, 2);
  const char* const args[] = {"espeak-ng", "-w", name, "-v", voice.c_str(), "-s", "165", "--", text.c_str(), nullptr};
  pid_t child = -1;
  const bool spawned =
      posix_spawnp(&child, "espeak-ng", &quiet, nullptr, const_cast<char* const*>(args), environ) == 0;
  posix_spawn_file_actions_destroy(&quiet);
  int status = 0;
  const bool ran = spawned && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // The file is read and removed before ran is checked, so it does not stay behind when the
  // program fails.
  std::ifstream file(name, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::remove(name);
  if (!ran) return *error = "espeak-ng did not run", false;
  sndgen::WavLayout layout;
  if (!sndgen::ReadWavLayout(bytes.data(), bytes.size(), &layout, error)) return false;
  if (layout.rate != rate || layout.channels != 1) return *error = "espeak-ng gave another rate or layout", false;
  samples->resize(layout.frames);
  for (uint32_t i = 0; i < layout.frames; ++i) (*samples)[i] = sndgen::WavSample(layout, i, 0);
  return true;
}

// The rendered line without its leading and trailing silence (a voice pads
// both ends), so that the pieces of one call follow each other closely.
void trimSilence(std::vector<int16_t>* samples) {
  constexpr int kQuiet = 300;
  constexpr size_t kMargin = kRate / 100;
  const auto loud = [](int16_t s) { return s > kQuiet || s < -kQuiet; };
  // last is one past the final loud sample. 220 samples are kept on each side where they exist: a
  // first loud sample at 1000 cuts at 780, one at 100 cuts at 0, as the comparison avoids a
  // negative start. With no loud sample the line stays whole.
  const auto first = std::find_if(samples->begin(), samples->end(), loud);
  if (first == samples->end()) return;
  const auto last = std::find_if(samples->rbegin(), samples->rend(), loud).base();
  const size_t begin = static_cast<size_t>(first - samples->begin()) > kMargin ? first - samples->begin() - kMargin : 0;
  const size_t end = std::min(samples->size(), static_cast<size_t>(last - samples->begin()) + kMargin);
  *samples = std::vector<int16_t>(samples->begin() + static_cast<std::ptrdiff_t>(begin),
                                  samples->begin() + static_cast<std::ptrdiff_t>(end));
}

// Every text rendered, in the texts' order, on a few threads at once (each
// espeak-ng line is a process of its own); false with the first failing
// text's error.
bool renderTexts(const SpeechSource& source, const SpeechRenderer& render, std::vector<std::vector<int16_t>>* out,
                 std::string* error) {
  const size_t count = source.texts.size();
  out->assign(count, {});
  std::vector<std::string> errors(count);
  // char, not bool: std::vector<bool> packs its flags into shared bytes, and threads writing
  // neighbouring entries would race.
  std::vector<char> rendered(count, 0);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    // next++ hands each index to one thread, so the threads write separate elements of out, errors
    // and rendered and need no lock. A failed text does not stop the others.
    for (size_t i = next++; i < count; i = next++)
      rendered[i] = render(source.texts[i].text, source.voice, kRate, &(*out)[i], &errors[i]);
  };
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> helpers;
  for (unsigned i = 1; i < workers; ++i) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  // The helpers are joined by now, so their results can be read. Scanning in text order keeps the
  // reported error independent of thread timing.
  for (size_t i = 0; i < count; ++i) {
    if (!rendered[i]) return *error = "\"" + source.texts[i].text + "\": " + errors[i], false;
  }
  return true;
}

}  // namespace

// *out is reset first and filled as statements are read, so it holds a partial bank after a
// failure.
bool ParseSpeechSource(const std::string& text, const std::string& names, SpeechSource* out, std::string* error) {
  *out = SpeechSource{};
  const Names parsed = readNames(names);
  SourceReader reader(out, parsed);
  std::istringstream lines(text);
  std::string line;
  std::vector<std::string> words;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!splitLine(line, &words)) return failLine(number, "an unclosed quote", error);
    if (!words.empty() && !reader.Statement(words, number, error)) return false;
  }
  if (out->texts.empty()) return *error = "a bank with nothing to say", false;
  out->bank.choiceBytes = static_cast<uint16_t>(out->bank.definitions.size());
  return true;
}

// The pitch comes from a hash of the word's bytes, so equal words sound equal: "ab" gives 97 × 31
// + 98 = 3105, and 3105 % 80 = 65 makes 165 Hz. Pitches lie from 100 to 179 Hz, and a sum that
// overflows just wraps. A blank text yields no samples and false.
bool RenderTones(const std::string& text, const std::string&, int rate, std::vector<int16_t>* samples, std::string*) {
  samples->clear();
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    unsigned sum = 0;
    for (char c : word) sum = sum * 31 + static_cast<unsigned char>(c);
    const std::vector<int16_t> vowel =
        sndgen::SyntheticVowel(rate / 4, 100.0 + sum % 80, rate, 12000.0);
    samples->insert(samples->end(), vowel.begin(), vowel.end());
    samples->insert(samples->end(), static_cast<size_t>(rate / 20), 0);
  }
  return !samples->empty();
}

SpeechRenderer DefaultRenderer() {
  std::vector<int16_t> probe;
  std::string ignored;
  if (renderEspeak("test", "en", kRate, &probe, &ignored)) return renderEspeak;
  std::fprintf(stderr, "sndevtgen: espeak-ng is not installed; the speech banks carry tones\n");
  return RenderTones;
}

// *out is complete only when this returns true: a late failure can leave asf filled while sev is
// not yet rewritten.
bool BuildSpeechBank(const SpeechSource& source, const SpeechRenderer& render, SpeechFiles* out, std::string* error) {
  std::vector<std::vector<uint8_t>> streams;
  uint64_t totalSamples = 0, totalBytes = 0;
  std::vector<std::vector<int16_t>> rendered;
  if (!renderTexts(source, render, &rendered, error)) return false;
  for (std::vector<int16_t>& samples : rendered) {
    sndgen::StreamSource stream;
    stream.format = 4;
    stream.rate = kRate;
    stream.framesPerChunk = kSpeechChunk;
    trimSilence(&samples);
    totalSamples += samples.size();
    stream.channels.push_back(std::move(samples));
    streams.push_back(sndgen::WriteAsf({stream}));
    // Counts coded bytes without the alignment padding added later; 4000 bytes for 44100 samples
    // give perSecond 4000 × 22050 / 44100 = 2000.
    totalBytes += streams.back().size();
  }
  // One unit for all groups: the smallest whose starts fit 15 bits.
  uint32_t scale = 0;
  for (;; ++scale) {
    const uint64_t unit = 256ull * (scale + 1);
    uint64_t at = 0;
    // A dry run of the layout: round the end up to a unit, then add the stream. With 256-byte
    // units, streams of 1000 and 300 bytes start at 0 and 1024 and end at 1324, which is 6 units.
    // Testing the rounded end covers each start too.
    for (const auto& stream : streams) at = (at + unit - 1) / unit * unit + stream.size();
    if ((at + unit - 1) / unit <= kMostStartUnits) break;
    if (scale == 255) return *error = "the speech is too long for one bank", false;
  }
  const uint32_t unit = 256u * (scale + 1);
  out->asf.clear();
  std::vector<std::vector<uint8_t>> groups;
  for (size_t i = 0; i < streams.size(); ++i) {
    // Must round exactly as the search above did, otherwise its limit no longer backs the 16-bit
    // casts below.
    out->asf.resize((out->asf.size() + unit - 1) / unit * unit, 0);
    GroupSpec group;
    group.id = source.texts[i].group;
    group.timeScale = static_cast<uint8_t>(scale);
    group.items.push_back({static_cast<uint16_t>(out->asf.size() / unit), false, {}});
    out->asf.insert(out->asf.end(), streams[i].begin(), streams[i].end());
    // total is this stream's end measured from the start of the whole .ASF, not its own length:
    // the example above gives starts 0 and 4 and totals 4 and 6.
    group.total = static_cast<uint16_t>((out->asf.size() + unit - 1) / unit);
    groups.push_back(WriteGroup(group, error));
    if (groups.back().empty()) return false;
  }
  const std::vector<uint8_t> bank = WriteBank(source.bank, error);
  if (bank.empty()) return false;
  // Bytes of coded speech a second: the time base of piece lengths.
  const uint32_t perSecond = totalSamples ? static_cast<uint32_t>(totalBytes * kRate / totalSamples) : 1;
  // The fixed part is 20 bytes: a 4-byte tag, channel and stream, then fields of 2, 4, 2, 2 and 4
  // bytes, the last being the bank's size.
  std::vector<uint8_t>& sev = out->sev;
  sev.assign({'S', 'E', 'V', '1', source.channel, source.stream});
  AppendLE16(&sev, static_cast<uint32_t>(groups.size()));
  AppendLE32(&sev, perSecond);
  AppendLE16(&sev, source.nameFirst);
  AppendLE16(&sev, source.nameCount);
  AppendLE32(&sev, static_cast<uint32_t>(bank.size()));
  sev.insert(sev.end(), bank.begin(), bank.end());
  for (const auto& group : groups) {
    AppendLE32(&sev, static_cast<uint32_t>(group.size()));
    sev.insert(sev.end(), group.begin(), group.end());
  }
  // Texts carry neither a group number nor a count: entry i belongs to the i-th group, and the
  // header's group count covers both.
  for (const SpeechText& text : source.texts) {
    sev.push_back(static_cast<uint8_t>(text.text.size()));
    sev.insert(sev.end(), text.text.begin(), text.text.end());
  }
  return true;
}

}  // namespace sndevtgen
