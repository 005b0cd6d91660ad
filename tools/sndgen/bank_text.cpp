/*
 * Turns bank text into a BankSource and, through WriteBank, into the bytes of an image. The parser
 * takes one token at a time: the leading word of an item picks a routine, which consumes its
 * operands and peeks for options, so whatever it leaves unread starts the next item. Samples and
 * patches go into block 0. A region's sample name becomes an index at once, so a sample has to
 * come before the regions that use it. Template items go to the template opened last, and parsing
 * stops at the first failure.
 */
#include "sndgen/bank_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "sndgen/text_tokens.h"
#include "sndgen/wav_reader.h"

namespace sndgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// One parser serves one parse. It keeps readFile_ by reference and writes straight into out_, so
// both must outlive it; ParseBank meets this by building it as a temporary inside a single
// expression.
class BankParser {
 public:
  BankParser(const std::string& text, BankSource* out, std::string* error, const BankFileReader& readFile)
      : tokens_(text), out_(out), error_(error), readFile_(readFile) {}

  bool Parse() {
    out_->blocks.assign(1, BlockSource{});
    std::string word;
    while (tokens_.Next(&word)) {
      // The top-level words are tried first and current_ is never cleared, so samples and patches
      // may follow a template and a later item such as posts still reaches the template opened
      // last. Before the first template current_ is null, and such an item is an unknown word.
      bool ok;
      if (word == "bank") ok = bank();
      else if (word == "sample") ok = sample();
      else if (word == "patch") ok = (block().patches.emplace_back(), true);
      else if (word == "region") ok = region();
      else if (word == "template") ok = templateLine();
      else ok = current_ ? templateItem(word) : tokens_.Fail("unknown word \"" + word + "\"", error_);
      if (!ok) return false;
    }
    return true;
  }

 private:
  BlockSource& block() { return out_->blocks[0]; }

  // The range is handed to Number in 64 bits and defaults to that of int32_t, so the cast
  // afterwards loses no bits. On failure *out keeps its old value.
  bool number(int32_t* out, int64_t low = INT32_MIN, int64_t high = INT32_MAX) {
    int64_t value;
    if (!tokens_.Number(&value, low, high, error_)) return false;
    *out = static_cast<int32_t>(value);
    return true;
  }
  // False only means that the option isn't next: the word stays unread for the caller and no error
  // is set. sample() and templateLine() loop over this, so their options come in any order and a
  // repeated one overrides the earlier.
  bool option(const char* name) {
    std::string word;
    if (!tokens_.Peek(&word) || word != name) return false;
    tokens_.Next(&word);
    return true;
  }
  bool nameRef(NameRef* ref) {
    int32_t module;
    if (!tokens_.Next(&ref->name)) return tokens_.Fail("a name is missing", error_);
    std::string word;
    if (!tokens_.Next(&word) || word != "module" || !number(&module, 0, 0xFFFF))
      return tokens_.Fail("expected \"module ID\" after " + ref->name, error_);
    ref->moduleId = static_cast<uint16_t>(module);
    return true;
  }

  bool bank() {
    int32_t word = 0;
    if (option("userword") && !number(&word)) return false;
    out_->userWord = static_cast<uint32_t>(word);
    return true;
  }

  // A repeated name gets a new index while the older sample stays in the block, so regions already
  // read keep the older one and later regions take the newer.
  void addSample(const std::string& name, const SampleSource& source) {
    samples_[name] = static_cast<int>(block().samples.size());
    block().samples.push_back(source);
  }

  // A sample read from a WAV file, looping whole or between two frames.
  bool wavSample(const std::string& name) {
    std::string file;
    if (!tokens_.Next(&file)) return tokens_.Fail("a WAV sample's file is missing", error_);
    if (!readFile_) return tokens_.Fail("no files may be read for \"" + file + "\"", error_);
    std::vector<uint8_t> bytes;
    SampleSource source;
    std::string why;
    if (!readFile_(file, &bytes, &why) || !ReadWav(bytes, &source, &why))
      return tokens_.Fail(file + ": " + why, error_);
    const auto frames = static_cast<int32_t>(source.channels[0].size());
    if (option("loop")) {
      std::string word;
      // loopEnd is the loop's last frame, not one past it: 1000 frames loop from 0 to 999.
      source.loopStart = 0;
      source.loopEnd = frames - 1;
      // A digit decides between the two forms, since the next word may already belong to another
      // item. After a first number the second is required, and it can't lie before the first.
      if (tokens_.Peek(&word) && !word.empty() && word[0] >= '0' && word[0] <= '9' &&
          (!number(&source.loopStart, 0, frames - 1) || !number(&source.loopEnd, source.loopStart, frames - 1)))
        return false;
    }
    addSample(name, source);
    return true;
  }

  bool sample() {
    std::string name, kind;
    if (!tokens_.Next(&name) || !tokens_.Next(&kind)) return tokens_.Fail("expected \"sample NAME KIND\"", error_);
    if (kind == "wav") return wavSample(name);
    if (kind != "tone" && kind != "noise") return tokens_.Fail("expected \"sample NAME tone|noise|wav\"", error_);
    double hz = 0;
    if (kind == "tone" && !tokens_.Real(&hz, error_)) return false;
    int32_t frames = 0, rate = 22050, amplitude = 12000, seed = 1;
    bool loop = false;
    for (;;) {
      if (option("frames")) {
        if (!number(&frames, 1, 1 << 22)) return false;
      } else if (option("rate")) {
        if (!number(&rate, 1000, 65535)) return false;
      } else if (option("amplitude")) {
        if (!number(&amplitude, 0, 32767)) return false;
      } else if (option("seed")) {
        if (!number(&seed)) return false;
      } else if (option("loop")) {
        loop = true;
      } else {
        break;
      }
    }
    if (frames == 0) return tokens_.Fail("a sample needs \"frames N\"", error_);
    SampleSource source;
    source.rate = rate;
    source.channels.assign(1, std::vector<int16_t>(static_cast<size_t>(frames)));
    // The low bit is forced on, so seeds 2 and 3 both start from 3 and give the same noise.
    uint32_t state = static_cast<uint32_t>(seed) | 1;
    for (int32_t i = 0; i < frames; ++i) {
      double value;
      if (kind == "tone") {
        // One period takes rate / hz frames: 441 Hz at 22050 repeats every 50 frames.
        value = amplitude * std::sin(2 * kPi * hz * i / rate);
      } else {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits of the state are scaled to 0 up to just below 1, then to -1 up to just
        // below 1. With amplitude at most 32767 the rounded value fits int16_t.
        value = amplitude * ((static_cast<double>(state >> 8) / (1 << 24)) * 2 - 1);
      }
      source.channels[0][static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(value));
    }
    if (loop) source.loopStart = 0, source.loopEnd = frames - 1;
    addSample(name, source);
    return true;
  }

  bool region() {
    if (block().patches.empty()) return tokens_.Fail("a region before its patch", error_);
    std::string name;
    // The check also keeps samples_[name] below from inserting an unknown name with index 0.
    if (!tokens_.Next(&name) || !samples_.count(name)) return tokens_.Fail("no sample \"" + name + "\"", error_);
    RegionSource region;
    region.sample = samples_[name];
    static const std::map<std::string, uint8_t> kSingles = {{"root", 0x07}, {"pan", 0x0C}, {"volume", 0x0E},
                                                            {"pitch", 0x10}, {"priority", 0x06}};
    for (;;) {
      std::string word;
      if (!tokens_.Peek(&word)) break;
      int32_t a, b;
      if (word == "key" || word == "velocity") {
        tokens_.Next(&word);
        if (!number(&a, 0, 127) || !number(&b, 0, 127)) return false;
        // The upper bound's tag follows the lower one's: key 36 60 becomes tag 3 with 36 and tag 4
        // with 60; velocity does the same with tags 1 and 2.
        const uint8_t low = word == "key" ? 0x03 : 0x01;
        region.values.push_back({low, a});
        region.values.push_back({static_cast<uint8_t>(low + 1), b});
      } else if (kSingles.count(word)) {
        tokens_.Next(&word);
        if (!number(&a)) return false;
        region.values.push_back({kSingles.at(word), a});
      } else if (word == "tag") {
        tokens_.Next(&word);
        // The limit keeps out 0xFE and 0xFF, which WriteSampleBlock writes to end a region and a
        // patch.
        if (!number(&a, 0, 0xFB) || !number(&b)) return false;
        region.values.push_back({static_cast<uint8_t>(a), b});
      } else if (word == "envelope") {
        tokens_.Next(&word);
        if (!number(&a, 1, 255)) return false;
        for (int32_t s = 0; s < a; ++s) {
          if (!number(&b) || !number(&a, 0, 127)) return false;
          region.envelope.push_back({b, a});
        }
      } else if (word == "event") {
        tokens_.Next(&word);
        if (!tokens_.Next(&word)) return tokens_.Fail("an event's text is missing", error_);
        region.events.emplace_back(word.begin(), word.end());
      } else if (word == "setup") {
        tokens_.Next(&word);
        if (!number(&a, 1, 6)) return false;
        if (!tokens_.Next(&word)) return tokens_.Fail("a channel's set-up text is missing", error_);
        // Grows but never shrinks, so channels may come in any order. With setup 3 alone, entries
        // 0 and 1 stay empty and WriteSampleBlock writes no tag for them.
        region.setup.resize(std::max<size_t>(region.setup.size(), static_cast<size_t>(a)));
        region.setup[static_cast<size_t>(a - 1)].assign(word.begin(), word.end());
      } else {
        break;
      }
    }
    block().patches.back().regions.push_back(region);
    return true;
  }

  bool templateLine() {
    out_->templates.emplace_back();
    // Taken anew for each template, because emplace_back may move the vector's elements and leave
    // the former pointer dangling.
    current_ = &out_->templates.back();
    if (!nameRef(&current_->function)) return false;
    int32_t value;
    for (;;) {
      if (option("limit")) {
        if (!number(&value, 1, 0xFFFF)) return false;
        current_->limit = static_cast<uint16_t>(value);
      } else if (option("size")) {
        if (!number(&value, 64, 0x10000)) return false;
        current_->size = static_cast<uint32_t>(value);
      } else if (option("link")) {
        if (!number(&value, 0, 0xFFFF)) return false;
        current_->linkOffset = static_cast<uint32_t>(value);
      } else {
        return true;
      }
    }
  }

  bool templateItem(const std::string& word) {
    TemplateSource& t = *current_;
    int32_t a, b;
    if (word == "posts") return t.listensForPosts = true;
    if (word == "closing") return number(&a, 0, 32) && ((t.closingValues = a), true);
    if (word == "variable") return t.variables.emplace_back(), nameRef(&t.variables.back());
    if (word == "event") {
      t.events.emplace_back();
      std::string values;
      return nameRef(&t.events.back().first) && tokens_.Next(&values) && values == "values" && number(&a, 0, 32) &&
             ((t.events.back().second = static_cast<uint8_t>(a)), true);
    }
    if (word == "handle") {
      HandleSource handle;
      std::string kind;
      if (!number(&a, 0, 0xFFFF) || !tokens_.Next(&kind) || !nameRef(&handle.name)) return false;
      handle.offset = static_cast<uint32_t>(a);
      handle.kind = kind == "variable" ? 0 : kind == "function" ? 1 : 2;
      t.handles.push_back(handle);
      return true;
    }
    if (word == "word") return number(&a, 0, 0xFFFF) && number(&b) && (t.words.push_back({a, b}), true);
    if (word == "float") {
      double value;
      if (!number(&a, 0, 0xFFFF) || !tokens_.Real(&value, error_)) return false;
      // The float's bit pattern travels as an integer, so the writer handles word and float items
      // alike: 1.0 is stored as 0x3F800000.
      const float f = static_cast<float>(value);
      std::memcpy(&b, &f, 4);
      t.words.push_back({static_cast<uint32_t>(a), b});
      return true;
    }
    if (word == "call") return number(&a, 0, 0xFFFF) && (t.callBlocks.push_back(static_cast<uint32_t>(a)), true);
    if (word == "player") return player();
    if (word == "program") {
      std::string program, token;
      while (tokens_.Next(&token) && token != "end") program += token + " ";
      if (token != "end") return tokens_.Fail("a program without its \"end\"", error_);
      return AssembleProgram(program, &t.program, error_) || tokens_.Fail("in the program above", error_);
    }
    return tokens_.Fail("unknown word \"" + word + "\" in a template", error_);
  }

  // Takes candidates and parameters in any mix. The player joins the template only once its done
  // has been read, so a failed one leaves no entry.
  bool player() {
    PlayerSource player;
    int32_t a, b;
    if (!number(&a, 0, 0xFFFF)) return false;
    player.offset = static_cast<uint32_t>(a);
    player.report = option("report");
    std::string word;
    while (tokens_.Next(&word) && word != "done") {
      if (word == "note" || word == "stream" || word == "loop") {
        // note PATCH, stream OFFSET, loop INTRO REPEAT (offsets in the bank's stream file)
        CandidateSource candidate;
        candidate.kind = word == "note" ? 0 : word == "stream" ? 1 : 2;
        if (!number(&a, 0, word == "note" ? 0xFFFF : INT32_MAX)) return false;
        candidate.value1 = a;
        if (word == "loop") {
          if (!number(&b, 0, INT32_MAX)) return false;
          candidate.value2 = b;
        }
        if (option("priority")) {
          if (!number(&b, 0, 255)) return false;
          candidate.priority = static_cast<uint8_t>(b);
        }
        player.candidates.push_back(candidate);
      } else if (word == "param") {
        if (!number(&a, 0, 11) || !number(&b)) return false;
        player.parameters.push_back({static_cast<uint8_t>(a), b});
      } else {
        return tokens_.Fail("expected note, stream, loop, param or done in a player", error_);
      }
    }
    if (word != "done") return tokens_.Fail("a player without its \"done\"", error_);
    current_->players.push_back(player);
    return true;
  }

  Tokens tokens_;
  BankSource* out_;
  std::string* error_;
  const BankFileReader& readFile_;
  std::map<std::string, int> samples_;
  TemplateSource* current_ = nullptr;
};

}  // namespace

BankFileReader FolderReader(const std::filesystem::path& folder, WholeFileRead read) {
  return [folder, read](const std::string& name, std::vector<uint8_t>* bytes, std::string* error) {
    const std::filesystem::path relative(name);
    // On Windows, C:x.wav is not absolute yet has a root name, and joining it to folder could drop
    // folder; hence the separate test.
    bool climbs = relative.empty() || relative.is_absolute() || relative.has_root_name();
    // Refuses every .. part, even in sub/../a.wav, which would stay below folder.
    for (const auto& part : relative) climbs = climbs || part == "..";
    if (climbs) {
      *error = "\"" + name + "\" is not a file name below the text's folder";
      return false;
    }
    return read(folder / relative, bytes, error);
  };
}

bool ParseBank(const std::string& text, BankSource* out, std::string* error, const BankFileReader& readFile) {
  *out = BankSource{};
  return BankParser(text, out, error, readFile).Parse();
}

// *image is written only after the whole text has parsed, so on failure the caller's bytes are
// unchanged.
bool CompileBankWithFiles(const std::string& text, const BankFileReader& readFile, std::vector<uint8_t>* image,
                          std::string* error) {
  BankSource bank;
  if (!ParseBank(text, &bank, error, readFile)) return false;
  *image = WriteBank(bank);
  return true;
}

bool CompileBank(const std::string& text, std::vector<uint8_t>* image, std::string* error) {
  return CompileBankWithFiles(text, nullptr, image, error);
}

}  // namespace sndgen
