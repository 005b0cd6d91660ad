/*
 * Turns the line-based text description of a script bank into the bytes of the bank and, unless
 * the description says inline, of its separate animation scripts and maps. ReadScriptBankText cuts
 * the text into words and hands one Line at a time to a Reader, which fills a ScriptBankSpec; the
 * SCRIPTBANK_Write functions then make the bytes from that spec. Nesting comes from line order
 * alone: a record goes into whatever the records before it opened. The first bad line ends the
 * work, and its message passes up through the callers.
 */
#include "sbkgen/sbk_source.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "scripts/script_bank.h"

namespace sbkgen {

namespace {

// One line: its keyword, its words, and a cursor over them.
class Line {
 public:
  // The words must not be empty, since keyword() reads the first one; ReadScriptBankText skips
  // blank lines for this reason.
  Line(int number, std::vector<std::string> words) : number_(number), words_(std::move(words)) {}
  const std::string& keyword() const { return words_[0]; }
  bool done() const { return at_ >= words_.size(); }
  const std::string& peek() const { return words_[at_]; }
  // Gives an empty string at the end of the line. Words split at whitespace are never empty, so
  // callers can take that as a missing name.
  std::string word() { return done() ? std::string() : words_[at_++]; }
  bool number(double* out) {
    if (done()) return Fail("a number is missing");
    const std::string& text = words_[at_++];
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old error would otherwise
    // refuse a good number.
    errno = 0;
    *out = std::strtod(text.c_str(), &end);
    // A set *end means characters are left over, as in "12x". strtod also takes "inf" and "nan",
    // which the isfinite test turns away.
    if (errno || *end || !std::isfinite(*out)) return Fail("\"" + text + "\" is not a number");
    return true;
  }
  // Reads by way of a double, which holds every 32-bit integer exactly: "1e3" gives 1000 and "2.0"
  // gives 2, while "2.5" is refused. Both bounds are inclusive and must fit an int for the cast;
  // out keeps its old value on failure.
  bool integer(int64_t low, int64_t high, int* out) {
    double value = 0;
    if (!number(&value)) return false;
    if (value != std::floor(value) || value < double(low) || value > double(high))
      return Fail("a whole number from " + std::to_string(low) + " to " + std::to_string(high) + " is wanted");
    *out = static_cast<int>(value);
    return true;
  }
  bool floats(float* out, int count) {
    for (int k = 0; k < count; ++k) {
      double value = 0;
      if (!number(&value)) return false;
      out[k] = static_cast<float>(value);
    }
    return true;
  }
  // Keeps only the first message and always returns false, so a record method can return its
  // result directly.
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = "line " + std::to_string(number_) + ": " + keyword() + ": " + what;
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  int number_;
  std::vector<std::string> words_;
  size_t at_ = 1;
  std::string error_;
};

// High bounds for integer(): the largest unsigned 8-bit and 16-bit numbers.
constexpr int kU8 = 255, kU16 = 65535;

// Fills the spec one line at a time. The place of a record is found from the last elements of the
// spec's vectors; only the current variant needs a pointer of its own, because a variant line
// picks it by index.
class Reader {
 public:
  explicit Reader(ScriptBankSpec* spec) : spec_(spec) {}

  // On false the message is in the line, not in the Reader.
  bool Read(Line& line) {
    const std::string& k = line.keyword();
    if (k == "bank") return Bank(line);
    if (k == "animcat") return AnimCategory(line);
    if (k == "anim") return Anim(line);
    if (k == "entity") return Entity(line);
    if (k == "track") return Track(line);
    if (k == "segment") return SegmentRecord(line);
    if (k == "event") return Event(line);
    if (k == "channel") return Channel(line);
    if (k == "key" || k == "cubic") return Item(line);
    if (k == "map") return MapEntry(line);
    if (k == "dircat") return DirCategory(line);
    if (k == "entry") return Entry(line);
    if (k == "script") return Script(line);
    if (k == "variant") return Variant(line);
    if (k == "step") return Step(line);
    if (k == "ev") return StepEvent(line);
    if (k == "refs") return References(line);
    return line.Fail("unknown record");
  }

 private:
  bool Bank(Line& line) {
    while (!line.done()) {
      const std::string option = line.word();
      if (option == "big")
        spec_->bigEndian = true;
      else if (option == "inline")
        spec_->separate = false;
      else if (option == "shared") {
        if (!line.integer(0, 32767, &spec_->sharedEntities)) return false;
      } else
        return line.Fail("unknown option \"" + option + "\"");
    }
    return true;
  }
  bool AnimCategory(Line& line) {
    // The new category is empty, so CurrentAnim returns null until an anim line follows, and an
    // entity cannot slip into the previous category's script.
    spec_->animCategories.emplace_back();
    return line.done() || line.Fail("takes no fields");
  }
  bool Anim(Line& line) {
    if (spec_->animCategories.empty()) return line.Fail("outside an animation category");
    AnimScriptSpec script;
    script.name = line.word();
    if (script.name.empty()) return line.Fail("the name is missing");
    bool last = false;
    while (!line.done()) {
      const std::string option = line.word();
      int index = 0;
      if (option == "last") {
        if (!line.integer(0, kU16, &script.lastFrame)) return false;
        last = true;
      } else if (option == "refs") {
        if (!line.integer(0, kU16, &script.entityRefCount)) return false;
      } else if (option == "index") {
        // integer() fills an int, so the limit is INT32_MAX although the field is unsigned; the
        // same holds for the other 32-bit fields.
        if (!line.integer(0, INT32_MAX, &index)) return false;
        script.animationIndex = static_cast<uint32_t>(index);
      } else if (option == "place") {
        if (!line.floats(script.placement, 6)) return false;
      } else if (option == "flags") {
        int flags = 0;
        if (!line.integer(0, INT32_MAX, &flags)) return false;
        // Each flags option adds another word to the trailer instead of replacing the one before.
        AppendWord(&script.trailer, static_cast<uint32_t>(flags));
      } else
        return line.Fail("unknown option \"" + option + "\"");
    }
    // Zero is a valid last frame, so a flag and not the value tells whether it was given.
    if (!last) return line.Fail("\"last\" is missing");
    spec_->animCategories.back().push_back(script);
    return true;
  }
  // The pointer goes into a vector and may not outlast the next added script or category, so it is
  // fetched afresh for each line.
  AnimScriptSpec* CurrentAnim() {
    return spec_->animCategories.empty() || spec_->animCategories.back().empty() ? nullptr
                                                                                : &spec_->animCategories.back().back();
  }
  bool Entity(Line& line) {
    AnimScriptSpec* script = CurrentAnim();
    if (!script) return line.Fail("outside an animation script");
    AnimEntitySpec entity;
    while (!line.done()) {
      const std::string option = line.word();
      bool ok = true;
      if (option == "kind")
        ok = line.integer(0, kU8, &entity.kind);
      else if (option == "selector")
        ok = line.integer(0, kU8, &entity.selector);
      else if (option == "requesttrack")
        entity.takesRequestTrack = true;
      else if (option == "default")
        ok = line.integer(0, kU8, &entity.defaultTrack);
      else if (option == "place")
        ok = line.floats(entity.placement, 6);
      else
        return line.Fail("unknown option \"" + option + "\"");
      if (!ok) return false;
    }
    script->entities.push_back(entity);
    return true;
  }
  // Null also right after an anim line, whose script has no entities yet, so a track cannot land
  // in the script before it.
  AnimEntitySpec* CurrentEntity() {
    AnimScriptSpec* script = CurrentAnim();
    return script && !script->entities.empty() ? &script->entities.back() : nullptr;
  }
  bool Track(Line& line) {
    AnimEntitySpec* entity = CurrentEntity();
    if (!entity) return line.Fail("outside an entity");
    AnimTrackSpec track;
    while (!line.done()) {
      const std::string option = line.word();
      bool ok = true;
      if (option == "first")
        ok = line.integer(0, kU16, &track.firstFrame);
      else if (option == "last")
        ok = line.integer(0, kU16, &track.lastFrame);
      else
        return line.Fail("unknown option \"" + option + "\"");
      if (!ok) return false;
    }
    entity->tracks.push_back(track);
    return true;
  }
  // A new track has no segments, so events, channels and items are refused until a segment line
  // follows it.
  AnimSegmentSpec* CurrentSegment() {
    AnimEntitySpec* entity = CurrentEntity();
    return entity && !entity->tracks.empty() && !entity->tracks.back().segments.empty()
               ? &entity->tracks.back().segments.back()
               : nullptr;
  }
  bool SegmentRecord(Line& line) {
    AnimEntitySpec* entity = CurrentEntity();
    if (!entity || entity->tracks.empty()) return line.Fail("outside a track");
    AnimSegmentSpec segment;
    bool last = false, channels = false;
    while (!line.done()) {
      const std::string option = line.word();
      bool ok = true;
      // last takes the result of integer(), so it records that the option was given and read well;
      // channels works the same way, and both are tested after the loop.
      if (option == "last")
        ok = last = line.integer(0, kU16, &segment.lastFrame);
      else if (option == "channels")
        ok = channels = line.integer(0, 32, &segment.channelCount);
      else if (option == "delay")
        ok = line.integer(-32768, 32767, &segment.startDelay);
      else if (option == "player")
        ok = line.integer(0, kU8, &segment.player);
      else if (option == "base") {
        float base[6];
        ok = line.floats(base, 6);
        for (float value : base) {
          uint32_t bits;
          // Copies the float's bits unchanged: 1.0 is 0x3F800000 and goes into the trailer as 00
          // 00 80 3F. Words from base and effects follow each other in the order the options stand
          // in the line.
          std::memcpy(&bits, &value, 4);
          AppendWord(&segment.trailer, bits);
        }
      } else if (option == "effects") {
        int effects = 0;
        ok = line.integer(0, INT32_MAX, &effects);
        AppendWord(&segment.trailer, static_cast<uint32_t>(effects));
      } else
        return line.Fail("unknown option \"" + option + "\"");
      if (!ok) return false;
    }
    if (!last || !channels) return line.Fail("\"last\" and \"channels\" are wanted");
    entity->tracks.back().segments.push_back(segment);
    return true;
  }
  bool Event(Line& line) {
    AnimSegmentSpec* segment = CurrentSegment();
    if (!segment) return line.Fail("outside a segment");
    AnimEventSpec event;
    if (!line.integer(0, kU16, &event.frame) || !line.integer(0, kU16, &event.code)) return false;
    // Only code 1 takes three further numbers; after another code they are left over and fail the
    // line as too many fields.
    if (event.code == 1 && (!line.integer(0, kU8, &event.first) || !line.integer(0, kU8, &event.second) ||
                            !line.integer(-32768, 32767, &event.third)))
      return false;
    if (!line.done()) return line.Fail("too many fields");
    // Frames may repeat: after an event at 10, another at 10 is taken and one at 9 is refused.
    if (!segment->events.empty() && segment->events.back().frame > event.frame)
      return line.Fail("events go in frame order");
    segment->events.push_back(event);
    return true;
  }
  bool Channel(Line& line) {
    AnimSegmentSpec* segment = CurrentSegment();
    if (!segment) return line.Fail("outside a segment");
    AnimChannelSpec channel;
    // Fail returns false, so its negation makes the condition true when words are left over.
    if (!line.integer(0, 31, &channel.index) || (!line.done() && !line.Fail("too many fields"))) return false;
    // Indices must strictly rise, so a channel cannot be given twice in a segment.
    if (!segment->channels.empty() && segment->channels.back().index >= channel.index)
      return line.Fail("channels go in index order");
    segment->channels.push_back(channel);
    return true;
  }
  bool Item(Line& line) {
    AnimSegmentSpec* segment = CurrentSegment();
    if (!segment || segment->channels.empty()) return line.Fail("outside a channel");
    AnimItemSpec item;
    if (!line.integer(0, kU16, &item.frame)) return false;
    // A key is a frame and one value; a cubic is a frame, four floats and a frame count. Both go
    // into the same list and share its frame order.
    if (line.keyword() == "key") {
      item.type = 1;
      if (!line.floats(&item.value, 1)) return false;
    } else {
      item.type = 2;
      int frames = 0;
      if (!line.floats(item.cubic, 4) || !line.integer(0, kU16, &frames)) return false;
      item.frames = static_cast<uint32_t>(frames);
    }
    if (!line.done()) return line.Fail("too many fields");
    std::vector<AnimItemSpec>& items = segment->channels.back().items;
    if (!items.empty() && items.back().frame > item.frame) return line.Fail("items go in frame order");
    items.push_back(item);
    return true;
  }
  bool MapEntry(Line& line) {
    AnimScriptSpec* script = CurrentAnim();
    if (!script) return line.Fail("outside an animation script");
    AnimMapEntrySpec entry;
    int key = 0;
    if (!line.integer(0, INT32_MAX, &key)) return false;
    entry.key = static_cast<uint32_t>(key);
    entry.name = line.word();
    // The 35 in the message is right only while kAnimMapNameBytes is 36, so the two must change
    // together.
    if (entry.name.empty() || entry.name.size() >= kAnimMapNameBytes) return line.Fail("a name of 1 to 35 characters");
    if (!line.done()) return line.Fail("too many fields");
    script->map.push_back(entry);
    return true;
  }
  // Adds the low byte first whatever the host's order: 0x01020304 becomes 04 03 02 01.
  static void AppendWord(std::vector<uint8_t>* bytes, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) bytes->push_back(static_cast<uint8_t>(word >> shift));
  }
  bool DirCategory(Line& line) {
    ScriptBankCategorySpec category;
    category.name = line.word();
    if (category.name.empty()) return line.Fail("the name is missing");
    while (!line.done()) {
      const std::string option = line.word();
      if (option != "slots") return line.Fail("unknown option \"" + option + "\"");
      if (!line.integer(0, kU16, &category.castCount)) return false;
    }
    spec_->dirCategories.push_back(category);
    return true;
  }
  ScriptBankCategorySpec* CurrentCategory() {
    return spec_->dirCategories.empty() ? nullptr : &spec_->dirCategories.back();
  }
  bool Entry(Line& line) {
    ScriptBankCategorySpec* category = CurrentCategory();
    if (!category) return line.Fail("outside a director category");
    // Script sizes its table from the entries read so far, so a later entry would have no place in
    // the scripts already there.
    if (!category->bodies.empty()) return line.Fail("entries go before the category's scripts");
    ScriptBankEntrySpec entry;
    entry.name = line.word();
    if (entry.name.empty()) return line.Fail("the name is missing");
    // The variants option takes all the words left and so has to come last; a variant may
    // therefore be called "value" or "current".
    while (!line.done()) {
      const std::string option = line.word();
      int value = 0;
      if (option == "value") {
        if (!line.integer(0, INT32_MAX, &value)) return false;
        entry.value = static_cast<uint32_t>(value);
      } else if (option == "current") {
        if (!line.integer(-1, 32767, &entry.currentVariant)) return false;
      } else if (option == "variants") {
        while (!line.done()) entry.variants.push_back(line.word());
      } else
        return line.Fail("unknown option \"" + option + "\"");
    }
    category->entries.push_back(entry);
    return true;
  }
  bool Script(Line& line) {
    ScriptBankCategorySpec* category = CurrentCategory();
    if (!category) return line.Fail("outside a director category");
    DirScriptSpec script;
    script.name = line.word();
    if (script.name.empty() || !line.done()) return line.Fail("takes a name");
    script.entries.resize(category->entries.size());
    // One list for each entry with a slot for each of its variants. With entries of 2 and 3
    // variants, a variant line may name 1 2 but not 0 2.
    for (size_t e = 0; e < category->entries.size(); ++e) script.entries[e].resize(category->entries[e].variants.size());
    category->bodies.push_back(script);
    // The pointer may lead into an element of bodies, which push_back can move; clearing it also
    // makes the new script pick a variant before its first step.
    variant_ = nullptr;
    return true;
  }
  bool Variant(Line& line) {
    ScriptBankCategorySpec* category = CurrentCategory();
    if (!category || category->bodies.empty()) return line.Fail("outside a director script");
    DirScriptSpec& script = category->bodies.back();
    int entry = 0, variant = 0;
    // The entry is checked first because the second bound is looked up by it. An empty list gives
    // an upper bound of -1, which no number from 0 up can meet, so it is never indexed.
    if (!line.integer(0, static_cast<int64_t>(script.entries.size()) - 1, &entry) ||
        !line.integer(0, static_cast<int64_t>(script.entries[static_cast<size_t>(entry)].size()) - 1, &variant))
      return false;
    // Picks a slot that Script made instead of adding one, so naming the same pair again adds
    // further steps to it.
    variant_ = &script.entries[static_cast<size_t>(entry)][static_cast<size_t>(variant)];
    while (!line.done()) {
      const std::string option = line.word();
      int value = 0;
      if (option != "value") return line.Fail("unknown option \"" + option + "\"");
      if (!line.integer(0, INT32_MAX, &value)) return false;
      variant_->value = static_cast<uint32_t>(value);
    }
    return true;
  }
  bool Step(Line& line) {
    if (!variant_) return line.Fail("outside a variant");
    DirStepSpec step;
    while (!line.done()) {
      const std::string option = line.word();
      int value = 0;
      bool ok = true;
      if (option == "cat")
        ok = line.integer(0, kU16, &step.category0);
      else if (option == "index")
        ok = line.integer(-1, 32767, &step.index0);
      else if (option == "track")
        ok = line.integer(-32768, 32767, &step.track0);
      else if (option == "place") {
        ok = line.integer(0, INT32_MAX, &value);
        step.placement0 = static_cast<uint32_t>(value);
      } else if (option == "value")
        ok = line.integer(-1, 32767, &step.dirValue);
      else if (option == "second") {
        step.second = true;
        // Five numbers in fixed order: category, index, track, placement and entity id. The
        // placement goes by way of value because its field is unsigned.
        ok = line.integer(0, kU16, &step.category1) && line.integer(-1, 32767, &step.index1) &&
             line.integer(-32768, 32767, &step.track1) && line.integer(0, INT32_MAX, &value) &&
             line.integer(0, kU16, &step.entityId1);
        step.placement1 = static_cast<uint32_t>(value);
      } else
        return line.Fail("unknown option \"" + option + "\"");
      if (!ok) return false;
    }
    variant_->steps.push_back(step);
    return true;
  }
  bool StepEvent(Line& line) {
    if (!variant_ || variant_->steps.empty()) return line.Fail("outside a step");
    int time = 0, event = 0, first = 0, second = 0;
    // All four numbers are required, and the limit of 255 means the casts to uint8_t lose nothing.
    if (!line.integer(0, kU8, &time) || !line.integer(0, kU8, &event) || !line.integer(0, kU8, &first) ||
        !line.integer(0, kU8, &second))
      return false;
    if (!line.done()) return line.Fail("too many fields");
    variant_->steps.back().events.push_back(DSCRIPT_EVENT{static_cast<uint8_t>(time), static_cast<uint8_t>(event),
                                                          static_cast<uint8_t>(first), static_cast<uint8_t>(second)});
    return true;
  }
  bool References(Line& line) {
    if (!variant_ || variant_->steps.empty()) return line.Fail("outside a step");
    while (!line.done()) {
      int reference = 0;
      // The range fits int16_t, with -1 allowed. Further refs lines add to the same step's list.
      if (!line.integer(-1, 32767, &reference)) return false;
      variant_->steps.back().references.push_back(static_cast<int16_t>(reference));
    }
    return true;
  }

  // Borrowed, so it must outlive the Reader.
  ScriptBankSpec* spec_;
  // Null until the first variant line, which is how a step outside a variant is noticed.
  DirVariantSpec* variant_ = nullptr;
};

}  // namespace

// Clears the spec first, so nothing is left from an earlier use. On false it holds the records
// before the bad line and is not a usable bank.
bool ReadScriptBankText(const std::string& text, ScriptBankSpec* spec, std::string* error) {
  *spec = ScriptBankSpec{};
  // One Reader serves all the lines, because the picked variant has to last from its line to its
  // steps.
  Reader reader(spec);
  std::istringstream lines(text);
  std::string raw;
  // Blank and comment lines are counted too, so the number in a message is the line's place in the
  // text.
  for (int number = 1; std::getline(lines, raw); ++number) {
    // A # starts a comment even inside a word, so "last 90#end" reads as "last 90" and no name can
    // contain one.
    const size_t comment = raw.find('#');
    if (comment != std::string::npos) raw.resize(comment);
    // Splitting at whitespace also drops the carriage return of a CRLF line.
    std::istringstream split(raw);
    std::vector<std::string> words;
    for (std::string word; split >> word;) words.push_back(word);
    if (words.empty()) continue;
    Line line(number, std::move(words));
    if (!reader.Read(line)) {
      *error = line.error();
      return false;
    }
  }
  return true;
}

// When the text is bad, bank and members keep what they held.
bool BuildScriptBank(const std::string& text, std::vector<uint8_t>* bank, std::vector<Member>* members,
                     std::string* error) {
  ScriptBankSpec spec;
  if (!ReadScriptBankText(text, &spec, error)) return false;
  *bank = SCRIPTBANK_WriteBank(spec);
  members->clear();
  // An inline bank has no separate scripts, so members stays empty.
  if (!spec.separate) return true;
  // Counts on across the categories: after a first category of 3 scripts, the second starts at
  // number 3.
  int flat = 0;
  for (const std::vector<AnimScriptSpec>& category : spec.animCategories)
    for (const AnimScriptSpec& script : category) {
      char name[ANIMSCRIPT_MEMBER_NAME + 1];
      SCRIPT_FormatMemberName(name, flat++);
      members->push_back({std::string(name) + ".abk", SCRIPTBANK_WriteAnimScript(script, spec.bigEndian)});
      // The map shares its script's number and is made only when the script has map lines, so an
      // .abk may stand without a .map.
      if (!script.map.empty()) members->push_back({std::string(name) + ".map", SCRIPTBANK_WriteMap(script.map)});
    }
  return true;
}

// Puts in place of each description the bank built from it, followed by that bank's scripts; other
// members pass through in their order.
bool BuildScriptMembers(std::vector<BigfMember>& members, std::string& error) {
  constexpr char kSource[] = ".sbk.txt";
  // A separate list is needed because one description can become many members, and inserting them
  // in place would upset the loop.
  std::vector<BigfMember> built;
  for (BigfMember& member : members) {
    if (!member.name.ends_with(kSource)) {
      built.push_back(std::move(member));
      continue;
    }
    std::vector<uint8_t> bank;
    std::vector<Member> scripts;
    if (!BuildScriptBank(std::string(member.data.begin(), member.data.end()), &bank, &scripts, &error)) {
      // The message already names the line; the member's name tells which description it is in.
      error = member.name + ": " + error;
      return false;
    }
    // Cuts just the 4 characters of ".txt", so "a.sbk.txt" becomes "a.sbk".
    built.push_back({member.name.substr(0, member.name.size() - 4), std::move(bank)});
    for (Member& script : scripts) built.push_back({script.name, std::move(script.bytes)});
  }
  members = std::move(built);
  return true;
}

}  // namespace sbkgen
