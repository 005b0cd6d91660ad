// The text form of a package (fng_package.h describes it): parsed line by
// line into the package model, and printed back from it so that printing
// then parsing gives the same image.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "fnggen/fng_package.h"
#include "platform/runtime/byte_cursor.h"

namespace fnggen {

namespace {

// Converts packages between their text form and the model. For parsing, FngParse cuts each line
// into tokens and hands them to one Parser, which remembers the current object, script and track,
// so a line belongs to whatever was opened last above it. Limits are checked at the line that
// breaks them, against what earlier lines declared, so declarations come before their uses.
// FngPrint writes the model in an order the parser accepts, and the number and quote helpers
// choose spellings that the token readers turn back into the same values. FngCompile joins parsing
// and FngWrite.
struct Token {
  std::string text;
  bool quoted = false;
};

// The index is the kind number, and slot 0 is empty because named kinds start at 1. The "object"
// line and FngPrint both stop at a fixed 12, so a new name needs those bounds moved too.
const char* const kKindNames[] = {nullptr,  "Image",  "String",   "Model",     "List",      "Group",
                                  "CodeList", "Movie", "Effect", "CBVImage", "AnimImage", "SimpleImage"};

// Cuts a line at blanks and ends it at "#", except inside quotes. The quoted flag is kept because
// a quoted "5" is a name to hash while a bare 5 is a number. A blank or comment line succeeds with
// no tokens.
bool tokenize(const std::string& line, std::vector<Token>* out, std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token token{"", true};
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) {
          const char e = line[++i];
          // At this point i is on the "x", so two more characters must follow it. The step of 3
          // passes the "x" and both digits.
          if (e == 'x' && i + 2 < line.size()) {
            token.text.push_back(static_cast<char>(std::strtoul(line.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 3;
            continue;
          }
          if (e == 'u' && i + 4 < line.size()) {
            // Kept as the escape; wide texts decode it.
            token.text += "\\u" + line.substr(i + 1, 4);
            i += 5;
            continue;
          }
          // Any other escaped character stands for itself, which is how a quote or a backslash
          // gets into a text.
          token.text.push_back(e);
          ++i;
          continue;
        }
        token.text.push_back(line[i++]);
      }
      // Running out of line before the closing quote is an error, as a text cannot go on to the
      // next line.
      if (i >= line.size()) {
        *error = "unterminated text";
        return false;
      }
      ++i;
      out->push_back(token);
    } else {
      Token token;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
        token.text.push_back(line[i++]);
      out->push_back(token);
    }
  }
  return true;
}

bool fail(std::string* error, const std::string& what) {
  *error = what;
  return false;
}

// The prefix tests are needed because hex digits include "e": 0x1E is an integer, while 1e3 is a
// float.
bool isFloatText(const std::string& s) {
  return s.find_first_of(".eE") != std::string::npos && s.rfind("0x", 0) != 0 && s.rfind("-0x", 0) != 0;
}

// Base 0 takes decimal, 0x hex and octal with a leading 0, so 010 is 8. A minus sign goes through
// the signed path: -4 becomes 0xFFFFFFFC. errno is cleared first because the library sets it only
// on failure, and an old value would reject a good number.
bool parseInteger(const std::string& s, uint32_t* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  if (s[0] == '-') {
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (*end || errno || v < INT32_MIN) return false;
    *out = static_cast<uint32_t>(static_cast<int32_t>(v));
    return true;
  }
  const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
  if (*end || errno || v > 0xFFFFFFFFull) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// Reads a value that is known to be a float. Hex gives the raw bits, which is how floatText writes
// values that have no exact decimal form here; a plain 255 becomes 255.0, bits 0x437F0000.
bool parseFloatBits(const std::string& s, uint32_t* out) {
  if (!isFloatText(s)) {
    uint32_t raw = 0;
    if (s.rfind("0x", 0) == 0 && parseInteger(s, &raw)) {
      *out = raw;
      return true;
    }
  }
  char* end = nullptr;
  const float f = std::strtof(s.c_str(), &end);
  if (s.empty() || *end) return false;
  std::memcpy(out, &f, 4);
  return true;
}

// A word: a quoted name (its hash), a float ("1.5") or an integer.
bool parseWord(const Token& token, uint32_t* out) {
  if (token.quoted) {
    *out = FngHash(token.text);
    return true;
  }
  // The spelling decides the type, since a word carries none: 1 is the integer 1, but 1.0 is
  // 0x3F800000.
  if (isFloatText(token.text)) return parseFloatBits(token.text, out);
  return parseInteger(token.text, out);
}

std::u16string widen(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // i + 5 is the last of the four digits, so it must lie inside the text. Adding 5, with the
    // loop's own step, passes all six characters.
    if (text[i] == '\\' && i + 5 < text.size() + 0 && text[i + 1] == 'u') {
      out.push_back(static_cast<char16_t>(std::strtoul(text.substr(i + 2, 4).c_str(), nullptr, 16)));
      i += 5;
      continue;
    }
    // Going through uint8_t keeps a byte such as 0xE9 as 0x00E9; a signed char would widen to
    // 0xFFE9.
    out.push_back(static_cast<char16_t>(static_cast<uint8_t>(text[i])));
  }
  return out;
}

// How many values a key line of this type holds, used both to parse and to print keys, so that the
// two agree.
int components(uint8_t type) {
  switch (type) {
    case 3: return 2;
    case 4: return 3;
    case 5:
    case 6: return 4;
    default: return 1;
  }
}
// Type 6 has four values like type 5, but they are integers.
bool floatType(uint8_t type) { return type >= 2 && type <= 5; }

// The bounds the package reader holds an image to, so that a source it would
// refuse is refused here, at its line: a kind's property block, a text's
// capacity, a record's 16-bit length, a track's byte offset.
constexpr uint32_t kMinBlock = 17 * 4;
constexpr uint32_t kMaxBlock = 4096;
constexpr uint32_t kMaxCapacity = 32768;
constexpr size_t kMaxRecord = 0xFFFF;
// A "To" record stores the word offset in a single byte.
constexpr uint32_t kMaxTrackWord = 255;
constexpr uint32_t kGroup = 5;
// The value an object has before any "resource" line; FngPrint leaves it out.
constexpr uint16_t kNoResource = 0xFFFF;
constexpr uint32_t kInstanceFlag = 0x100000;
constexpr uint32_t kObjectTag = 0xCC6A624F;  // "Obj" and 0xCC

// A track length is 24 bits, signed.
bool fits24(uint32_t value) { return value <= 0x7FFFFF || value >= 0xFF800000u; }

// Holds the place in the text as indices into the package rather than pointers, because adding an
// object, script or track can move the earlier ones in memory. Each accessor finds its item again
// through the level above it.
class Parser {
 public:
  explicit Parser(FngPackage* out) : package(out) {}
  bool Line(const std::vector<Token>& t, std::string* error);

 private:
  // n counts the keyword as well, so the message reports n - 1. The line must have at least one
  // token, which FngParse makes sure of.
  bool need(const std::vector<Token>& t, size_t n, std::string* error) {
    if (t.size() >= n) return true;
    *error = "\"" + t[0].text + "\" needs " + std::to_string(n - 1) + " values";
    return false;
  }
  bool word(const Token& token, uint32_t* out, std::string* error) {
    if (parseWord(token, out)) return true;
    *error = "\"" + token.text + "\" is not a number";
    return false;
  }
  FngObject* object() { return objectIndex < 0 ? nullptr : &package->objects[static_cast<size_t>(objectIndex)]; }
  FngScript* script() {
    FngObject* o = object();
    return o && scriptIndex >= 0 ? &o->scripts[static_cast<size_t>(scriptIndex)] : nullptr;
  }
  FngTrack* track() {
    FngScript* s = script();
    return s && trackIndex >= 0 ? &s->tracks[static_cast<size_t>(trackIndex)] : nullptr;
  }
  // The package's list wins while inPackageResponses is set, even though an object may still be
  // current. Null means there is nowhere to put a response.
  std::vector<FngResponse>* responses() {
    if (inPackageResponses) return &package->packageResponses;
    FngObject* o = object();
    return o ? &o->responses : nullptr;
  }

  // Passes the condition through and writes the message only when it fails, so that a check fits
  // in one return or if.
  bool range(bool holds, const std::string& what, std::string* error) {
    if (!holds) *error = what;
    return holds;
  }
  // The property block of a kind: its "kind" line, else the size fnggen lists.
  uint32_t blockSize(uint32_t kind) const {
    // The first "kind" line for a kind decides its size.
    for (const auto& [listed, size] : package->kinds)
      if (listed == kind) return size;
    return FngKindSize(kind);
  }
  // Needs a current object, as it reads the kind from it. The word limit is tested first, so the
  // multiplication cannot overflow. A 4-byte value at word 21 ends at byte 88, which a 68-byte
  // block refuses and an 88-byte block takes.
  bool trackFits(uint32_t word, uint32_t size, std::string* error) {
    const FngObject* o = object();
    return range(word <= kMaxTrackWord && word * 4 + size <= blockSize(o->kind),
                 "a track at word " + std::to_string(word) + " passes the property block of " +
                     std::to_string(blockSize(o->kind)) + " bytes",
                 error);
  }

  FngPackage* package;
  // -1 means none is open. Opening an item resets the indices below it.
  int objectIndex = -1, scriptIndex = -1, trackIndex = -1;
  bool inPackageResponses = false;

 public:
  // Kept because the button count can be checked only after the last line, yet the message should
  // point to the line that set it.
  int buttonsLine = 0;
  int line = 0;
};

// Handles one non-empty line by its keyword. Package lines come first, then a test that an object
// is open, then script and object lines, and last the lines that take a single value. a, b and c
// start at 0, so a value left out where that is allowed counts as 0.
bool Parser::Line(const std::vector<Token>& t, std::string* error) {
  const std::string& k = t[0].text;
  uint32_t a = 0, b = 0, c = 0;
  if (k == "package" || k == "source") {
    if (!need(t, 2, error)) return false;
    (k == "package" ? package->name : package->source.emplace()) = t[1].text;
    return true;
  }
  if (k == "version") {
    // Words left out keep their defaults, so "version 0x20000" alone leaves the other four at 0.
    for (size_t i = 1; i < t.size() && i <= 5; ++i)
      if (!word(t[i], &package->header[i - 1], error)) return false;
    return range(package->header[0] >= 0x20000, "the format version is 0x20000 or more", error);
  }
  if (k == "kind") {
    if (!need(t, 3, error) || !word(t[1], &a, error) || !word(t[2], &b, error)) return false;
    if (!range(b >= kMinBlock && b <= kMaxBlock, "a kind's property block is 68 to 4096 bytes", error)) return false;
    // Tracks and props are checked against the block size in force at their own line, so changing
    // the size after an object of that kind would leave those checks out of date.
    for (const FngObject& earlier : package->objects)
      if (!range(earlier.kind != a, "kind " + std::to_string(a) + " is listed after an object of it", error))
        return false;
    package->kinds.emplace_back(a, b);
    return true;
  }
  if (k == "library") {
    if (!need(t, 2, error)) return false;
    package->libraries.push_back(t[1].text);
    return true;
  }
  if (k == "instance") {
    if (!need(t, 4, error) || !word(t[1], &a, error) || !word(t[2], &b, error) || !word(t[3], &c, error)) return false;
    package->instances.push_back({a, b, c});
    return true;
  }
  // Before the first object this line declares a request; once an object is open the same keyword
  // picks one by index, further down.
  if (k == "resource" && objectIndex < 0) {
    if (!need(t, 2, error)) return false;
    FngRequest request;
    request.name = t[1].text;
    uint32_t* words[] = {&request.word0, &request.word2, &request.word3, &request.handleA, &request.handleB};
    for (size_t i = 2; i < t.size() && i < 7; ++i)
      if (!word(t[i], words[i - 2], error)) return false;
    package->requests.push_back(request);
    return true;
  }
  if (k == "buttons") {
    if (!need(t, 2, error) || !word(t[1], &a, error)) return false;
    package->buttons = a;
    buttonsLine = line;
    return true;
  }
  if (k == "object") {
    if (!need(t, 3, error) || !word(t[1], &a, error)) return false;
    FngObject o;
    o.id = a;
    bool named = false;
    // Stops at the first matching name. If none matches, the token is read as a kind number.
    for (uint32_t kind = 1; kind < 12 && !named; ++kind) {
      named = t[2].text == kKindNames[kind];
      if (named) o.kind = kind;
    }
    if (!named && !word(t[2], &o.kind, error)) return false;
    if (t.size() > 3) o.name = t[3].text;
    package->objects.push_back(o);
    objectIndex = static_cast<int>(package->objects.size()) - 1;
    // The old script and track indices belong to the previous object; kept, they would point past
    // the new object's empty list.
    scriptIndex = trackIndex = -1;
    inPackageResponses = false;
    return true;
  }
  if (k == "packageresponse" || k == "response") {
    if (!need(t, 2, error) || !word(t[1], &a, error)) return false;
    // Has to be set before responses() is asked, as that decides which list this line and the
    // commands after it go to. The next "object" line clears it.
    if (k == "packageresponse") inPackageResponses = true;
    std::vector<FngResponse>* list = responses();
    if (!list) return fail(error, "\"response\" outside an object");
    list->push_back({a, {}});
    return true;
  }
  if (k == "command") {
    std::vector<FngResponse>* list = responses();
    if (!list || list->empty()) return fail(error, "\"command\" outside a response");
    if (!need(t, 2, error) || !word(t[1], &a, error)) return false;
    FngCommand command;
    command.code = a;
    if (t.size() > 2) {
      // For these four codes a quoted argument is kept as text; for other codes word() turns it
      // into its hash.
      const bool packageName = a == 512 || a == 513 || a == 514 || a == 516;
      if (packageName && t[2].quoted) command.text = t[2].text;
      else if (!word(t[2], &command.param, error)) return false;
    }
    if (t.size() > 3 && !word(t[3], &b, error)) return false;
    // b is still 0 when no target was given.
    command.target = static_cast<int32_t>(b);
    list->back().commands.push_back(command);
    return true;
  }
  if (k == "target") {
    if (!need(t, 2, error) || !word(t[1], &a, error)) return false;
    FngTarget target{a, {}};
    for (size_t i = 2; i < t.size(); ++i) {
      if (!word(t[i], &b, error)) return false;
      target.objects.push_back(b);
    }
    package->targets.push_back(target);
    return true;
  }
  // From here on each line needs an open object, so o is not null below.
  FngObject* o = object();
  if (!o) {
    *error = "\"" + k + "\" outside an object";
    return false;
  }
  if (k == "script") {
    FngScript s;
    size_t i = 1;
    if (i < t.size() && t[i].quoted) {
      s.name = t[i].text;
      // The name gives the id, but an "id" field later on the line replaces it. FngPrint uses this
      // for a script whose id is not its name's hash.
      s.id = FngHash(s.name);
      ++i;
    }
    // The fields are pairs in any order. word() hashes a quoted value, so next "Loop" stores the
    // id a script named "Loop" gets.
    for (; i + 1 < t.size(); i += 2) {
      uint32_t* field = t[i].text == "id"       ? &s.id
                        : t[i].text == "length" ? &s.length
                        : t[i].text == "flags"  ? &s.flags
                        : t[i].text == "next"   ? &s.following
                                                : nullptr;
      if (!field) return fail(error, "unknown script field \"" + t[i].text + "\"");
      if (!word(t[i + 1], field, error)) return false;
    }
    o->scripts.push_back(s);
    scriptIndex = static_cast<int>(o->scripts.size()) - 1;
    trackIndex = -1;
    return true;
  }
  FngScript* s = script();
  if (k == "track" || k == "key" || k == "event") {
    if (!s) return fail(error, "\"" + k + "\" outside a script");
  }
  if (k == "track") {
    if (!need(t, 2, error)) return false;
    FngTrack track;
    // A track runs as long as its script unless it has a length of its own, cut to the 24 bits a
    // track can hold.
    track.length = s->length & 0xFFFFFF;
    size_t i = 1;
    uint32_t index = 0;
    if (t[1].text == "offset") {
      // need() and word() write their own messages, whereas a missing "type" writes none; that
      // case gets the usage text.
      if (!need(t, 5, error) || t[3].text != "type" || !word(t[2], &track.offset, error) || !word(t[4], &a, error))
        return error->empty() ? fail(error, "\"track offset N type T\"") : false;
      // The limit of 255 is tested before the cast, which would otherwise turn 258 into type 2.
      if (a > 255 || FngValueSize(a) == 0) return fail(error, "unknown track type");
      track.type = static_cast<uint8_t>(a);
      if (!trackFits(track.offset, FngValueSize(track.type), error)) return false;
      i = 5;
    } else {
      if (!FngPropertyIndex(o->kind, t[1].text, &index))
        return fail(error, "no property \"" + t[1].text + "\" for this kind");
      // A named property fixes both the type and the offset, so neither is given on the line. Its
      // index is kept for "byindex".
      FngPropertyType(o->kind, index, &track.type);
      track.offset = FngPropertyOffset(index);
      track.propertyIndex = static_cast<uint16_t>(index);
      if (!trackFits(track.offset, FngValueSize(track.type), error)) return false;
      i = 2;
    }
    if (FngValueSize(track.type) == 0) return fail(error, "unknown track type");
    for (; i < t.size(); ++i) {
      if (t[i].text == "byindex") {
        track.byIndex = true;
        continue;
      }
      // Every option but "byindex" takes a value. When the value is missing, need() is asked for
      // one token more than there are, so that it fails and writes the message.
      if (i + 1 >= t.size() || !word(t[i + 1], &a, error)) return !error->empty() ? false : need(t, t.size() + 1, error);
      // Checked before the casts below, which would silently keep only the low 8 bits.
      if ((t[i].text == "interp" || t[i].text == "mode") && a > 255)
        return fail(error, "a track's " + t[i].text + " is 0 to 255");
      if (t[i].text == "interp") track.interpolation = static_cast<uint8_t>(a);
      else if (t[i].text == "mode") track.timeMode = static_cast<uint8_t>(a);
      else if (t[i].text == "length" && !fits24(a))
        return fail(error, "a track's length is 24 bits");
      else if (t[i].text == "length") track.length = a & 0xFFFFFF;
      else return fail(error, "unknown track field \"" + t[i].text + "\"");
      // Passes the value just used; the loop's own step passes the option's name.
      ++i;
    }
    // The reader lays the tracks it is given by type one after another:
    // the words before this one must leave it room.
    uint32_t before = 0;
    for (const FngTrack& earlier : s->tracks) before += FngValueSize(earlier.type);
    // This comes on top of the check of the stated offset: with 36 bytes of tracks before it, this
    // one is tried at word 9 as well. A track by index takes its place from its property and is
    // exempt.
    if (!track.byIndex && !trackFits(before / 4, FngValueSize(track.type), error)) return false;
    s->tracks.push_back(track);
    trackIndex = static_cast<int>(s->tracks.size()) - 1;
    return true;
  }
  if (k == "key") {
    FngTrack* tr = track();
    if (!tr) return fail(error, "\"key\" outside a track");
    const int n = components(tr->type);
    if (!need(t, static_cast<size_t>(n) + 2, error) || !word(t[1], &a, error)) return false;
    // All keys of a track share one record. With 16-byte values a key takes 20 bytes, so 3276 keys
    // fit, making 65520 bytes.
    if (!range((tr->keys.size() + 1) * (4 + FngValueSize(tr->type)) <= kMaxRecord, "a track holds too many keys",
               error))
      return false;
    FngKey key;
    key.time = static_cast<int32_t>(a);
    for (int i = 0; i < n; ++i) {
      const Token& value = t[static_cast<size_t>(i) + 2];
      // The track's type decides how a value is read, not its spelling: 255 is 255.0 in a float
      // track and the integer 255 in the others.
      const bool ok = floatType(tr->type) ? parseFloatBits(value.text, &key.words[static_cast<size_t>(i)])
                                          : parseInteger(value.text, &key.words[static_cast<size_t>(i)]);
      if (!ok) return fail(error, "\"" + value.text + "\" is not a key value");
    }
    tr->keys.push_back(key);
    return true;
  }
  if (k == "event") {
    if (!need(t, 4, error) || !word(t[1], &a, error) || !word(t[2], &b, error) || !word(t[3], &c, error)) return false;
    // At 12 bytes each, 5461 events fill 65532 bytes and one more would pass the record's limit.
    if (!range((s->events.size() + 1) * 12 <= kMaxRecord, "a script holds too many events", error)) return false;
    s->events.push_back({a, static_cast<int32_t>(b), c});
    return true;
  }
  if (k == "props") {
    for (size_t i = 1; i < t.size(); ++i) {
      if (!word(t[i], &a, error)) return false;
      o->props.push_back(a);
    }
    // Several "props" lines add up, so the limit applies to the total: a 68-byte block takes 17
    // words.
    return range(o->props.size() * 4 <= blockSize(o->kind),
                 "the props pass the property block of " + std::to_string(blockSize(o->kind)) + " bytes", error);
  }
  if (k == "label" || k == "text") {
    if (!need(t, 2, error)) return false;
    if (k == "label") o->label = t[1].text;
    else o->text = widen(t[1].text);
    return range(t[1].text.size() * 2 + 2 <= kMaxRecord, "a text is longer than a record holds", error);
  }
  if (k == "layout") {
    if (!need(t, 4, error) || !word(t[1], &a, error) || !word(t[2], &b, error) || !word(t[3], &c, error)) return false;
    o->layout = std::array<uint32_t, 3>{a, b, c};
    return true;
  }
  // The lines left all take exactly one number, so it is read once here for all of them.
  if (!need(t, 2, error) || !word(t[1], &a, error)) return false;
  if (k == "resource") {
    // Compared as a full word before it is narrowed to 16 bits, so a large number cannot turn into
    // a valid index.
    if (!range(a == kNoResource || a < package->requests.size(),
               "resource " + std::to_string(a) + " is not one of the " + std::to_string(package->requests.size()) +
                   " resources above",
               error))
      return false;
    o->resource = static_cast<uint16_t>(a);
    return true;
  }
  if (k == "parent") {
    bool group = false;
    // If several earlier objects share the id, the last of them decides. The current object is
    // already in the list and has to be skipped.
    for (const FngObject& earlier : package->objects)
      if (&earlier != o && earlier.id == a) group = earlier.kind == kGroup;
    if (!range(a == 0 || (a != o->id && group), "parent " + std::to_string(a) + " is no group above", error))
      return false;
    o->parent = a;
    return true;
  }
  if (k == "capacity" && !range(a <= kMaxCapacity, "a text's capacity is at most 32768", error)) return false;
  // With this bit set, the object's id must appear on an "instance" line whose library hash
  // matches a "library" line. Both must stand above, because only what has been read so far is
  // searched.
  if (k == "flags" && (a & kInstanceFlag)) {
    bool placed = false;
    for (const FngInstance& instance : package->instances)
      for (const std::string& library : package->libraries)
        placed = placed || (instance.instance == o->id && instance.library == FngHash(library));
    if (!range(placed, "an instance needs its \"instance\" line and library above", error)) return false;
  }
  if (k == "hash") o->hash = a;
  else if (k == "flags")
    o->flags = a;
  else if (k == "image") o->image = a;
  else if (k == "labelhash") o->labelHash = a;
  else if (k == "capacity") o->capacity = a;
  else return fail(error, "unknown line \"" + k + "\"");
  return true;
}

// Writes what tokenize undoes. Bytes outside plain ASCII become exactly two hex digits, as \x
// reads; the unsigned copy keeps 0xE9 from being printed as a longer negative value.
std::string quote(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 32 || c >= 127) {
      char buffer[8];
      std::snprintf(buffer, sizeof(buffer), "\\x%02X", c);
      out += buffer;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string quoteWide(const std::u16string& text) {
  std::string out = "\"";
  for (char16_t ch : text) {
    if (ch >= 32 && ch < 127 && ch != '"' && ch != '\\') {
      out += static_cast<char>(ch);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof(buffer), "\\u%04X", static_cast<unsigned>(ch));
      out += buffer;
    }
  }
  return out + "\"";
}

std::string hex(uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "0x%08X", v);
  return buffer;
}

std::string signedText(uint32_t v) { return std::to_string(static_cast<int32_t>(v)); }

// A float's bits as a text that reads back to the same bits, else as hex.
std::string floatText(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  // Infinities and NaNs go out as raw bits, because their names are not number texts isFloatText
  // knows.
  if (!std::isfinite(f)) return hex(bits);
  char buffer[32];
  // Nine significant digits are enough to tell any two floats apart.
  std::snprintf(buffer, sizeof(buffer), "%.9g", static_cast<double>(f));
  std::string text = buffer;
  // "255" would be taken for an integer in a property word, so it becomes "255.0".
  if (!isFloatText(text)) text += ".0";
  uint32_t back = 0;
  return parseFloatBits(text, &back) && back == bits ? text : hex(bits);
}

// Property words: small integers as integers, the rest as floats when they read back.
std::string wordText(uint32_t v) {
  // Covers -65536 to 65535. Larger bit patterns are tried as floats, so 0x3F800000 prints as 1.0;
  // either spelling gives back the same word.
  if (v < 0x10000 || v >= 0xFFFF0000) return signedText(v);
  const std::string f = floatText(v);
  return f.rfind("0x", 0) == 0 ? hex(v) : f;
}

void printResponses(std::ostringstream& out, const char* keyword, const char* indent,
                    const std::vector<FngResponse>& responses) {
  for (const FngResponse& response : responses) {
    out << indent << keyword << " " << hex(response.message) << "\n";
    for (const FngCommand& command : response.commands) {
      out << indent << "  command " << command.code << " "
          << (command.text ? quote(*command.text) : hex(command.param)) << " " << command.target << "\n";
    }
  }
}

// The bytes of the image's object container, which bounds the button count.
size_t objectContainerBytes(const std::vector<uint8_t>& image) {
  // Passes the image's first 8 bytes, then goes from chunk to chunk by size. The result counts the
  // body without its header, and is 0 when there is no such container.
  ByteCursor chunks(image.data(), image.size());
  chunks.skip(8);
  while (chunks.ok() && !chunks.atEnd()) {
    const uint32_t tag = chunks.le32();
    const uint32_t size = chunks.le32();
    if (chunks.ok() && tag == kObjectTag) return size;
    chunks.skip(size);
  }
  return 0;
}

}  // namespace

// Stops at the first bad line and puts its number, counted from 1, before the message. The package
// then holds what was read up to there.
bool FngParse(const std::string& text, FngPackage* out, std::string* error) {
  *out = FngPackage{};
  Parser parser(out);
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    parser.line = number;
    std::vector<Token> tokens;
    if (!tokenize(line, &tokens, error) || (!tokens.empty() && !parser.Line(tokens, error))) {
      *error = "line " + std::to_string(number) + ": " + *error;
      return false;
    }
  }
  if (out->name.empty()) {
    *error = "no \"package\" line";
    return false;
  }
  // The container's size is known only once the image is laid out, so a package with a "buttons"
  // line is written once just for this check. Each chunk needs 8 header bytes, so a 160-byte
  // container allows 20 buttons.
  if (out->buttons && *out->buttons > objectContainerBytes(FngWrite(*out)) / 8) {
    *error = "line " + std::to_string(parser.buttonsLine) + ": more buttons than the objects can hold";
    return false;
  }
  return true;
}

// Kinds, libraries, instances and resources go before the objects because the parser looks for
// them above. Values equal to their defaults are left out, as parsing fills them in again.
std::string FngPrint(const FngPackage& p) {
  std::ostringstream out;
  out << "package " << quote(p.name) << "\n";
  if (p.source) out << "source " << quote(*p.source) << "\n";
  if (p.header != std::array<uint32_t, 5>{0x20000, 0, 0, 0, 0}) {
    out << "version";
    for (uint32_t w : p.header) out << " " << hex(w);
    out << "\n";
  }
  for (const auto& [kind, size] : p.kinds) out << "kind " << kind << " " << size << "\n";
  for (const std::string& name : p.libraries) out << "library " << quote(name) << "\n";
  for (const FngInstance& i : p.instances)
    out << "instance " << i.instance << " " << hex(i.library) << " " << i.object << "\n";
  for (const FngRequest& r : p.requests)
    out << "resource " << quote(r.name) << " " << r.word0 << " " << r.word2 << " " << r.word3 << " " << r.handleA
        << " " << r.handleB << "\n";
  if (p.buttons) out << "buttons " << *p.buttons << "\n";
  for (const FngObject& o : p.objects) {
    out << "\nobject " << o.id << " " << (o.kind >= 1 && o.kind < 12 ? kKindNames[o.kind] : std::to_string(o.kind));
    if (!o.name.empty()) out << " " << quote(o.name);
    out << "\n";
    if (o.hash) out << "  hash " << hex(*o.hash) << "\n";
    if (o.flags) out << "  flags " << hex(o.flags) << "\n";
    if (o.resource != 0xFFFF) out << "  resource " << o.resource << "\n";
    if (o.parent) out << "  parent " << o.parent << "\n";
    if (!o.props.empty()) {
      out << "  props";
      for (uint32_t w : o.props) out << " " << wordText(w);
      out << "\n";
    }
    if (o.image) out << "  image " << *o.image << "\n";
    if (o.labelHash) out << "  labelhash " << hex(*o.labelHash) << "\n";
    if (o.label) out << "  label " << quote(*o.label) << "\n";
    if (o.capacity) out << "  capacity " << *o.capacity << "\n";
    if (o.text) out << "  text " << quoteWide(*o.text) << "\n";
    if (o.layout) out << "  layout " << (*o.layout)[0] << " " << (*o.layout)[1] << " " << (*o.layout)[2] << "\n";
    printResponses(out, "response", "  ", o.responses);
    for (const FngScript& s : o.scripts) {
      out << "  script";
      if (!s.name.empty()) out << " " << quote(s.name);
      // Without a name the id has to be given; with one, only when it is not the name's hash.
      if (s.name.empty() || s.id != FngHash(s.name)) out << " id " << hex(s.id);
      out << " length " << s.length;
      if (s.flags) out << " flags " << s.flags;
      if (s.following) {
        // By name when it is one of the object's named scripts.
        std::string next = hex(s.following);
        // The parser hashes a quoted name, so a name is used only if its hash really is the id;
        // otherwise the hex id stays.
        for (const FngScript& other : o.scripts)
          if (!other.name.empty() && other.id == s.following && FngHash(other.name) == other.id) next = quote(other.name);
        out << " next " << next;
      }
      out << "\n";
      for (const FngTrack& tr : s.tracks) {
        uint32_t index = 0;
        const char* name = nullptr;
        // Looks for the property with this offset and this type, so a track can be printed by name
        // even when the image held only numbers.
        for (uint32_t i = 0; i < 11 && !name; ++i) {
          uint8_t type = 0;
          if (FngPropertyOffset(i) == tr.offset && FngPropertyType(o.kind, i, &type) && type == tr.type) {
            name = FngPropertyName(o.kind, i);
            index = i;
          }
        }
        out << "    track ";
        // A track by index is printed by name only when the property found is the one it refers
        // to, since reading the name back sets the index.
        if (name && (!tr.byIndex || index == tr.propertyIndex)) out << name;
        else out << "offset " << tr.offset << " type " << static_cast<int>(tr.type);
        if (tr.byIndex) out << " byindex";
        out << " interp " << static_cast<int>(tr.interpolation) << " mode " << static_cast<int>(tr.timeMode)
            << " length " << tr.length << "\n";
        for (const FngKey& key : tr.keys) {
          out << "      key " << key.time;
          for (int i = 0; i < components(tr.type); ++i) {
            const uint32_t w = key.words[static_cast<size_t>(i)];
            // Uses the same split by type as the "key" line, so each spelling is read back by the
            // matching function.
            out << " " << (floatType(tr.type) ? floatText(w) : signedText(w));
          }
          out << "\n";
        }
      }
      for (const FngEvent& e : s.events)
        out << "    event " << hex(e.message) << " " << e.target << " " << e.time << "\n";
    }
  }
  if (!p.packageResponses.empty()) out << "\n";
  printResponses(out, "packageresponse", "", p.packageResponses);
  for (const FngTarget& target : p.targets) {
    out << "target " << hex(target.message);
    for (uint32_t id : target.objects) out << " " << id;
    out << "\n";
  }
  return out.str();
}

// The image is assigned only after the text has parsed, so on failure the caller's bytes stay as
// they were.
bool FngCompile(const std::string& text, std::vector<uint8_t>* image, std::string* error) {
  FngPackage package;
  if (!FngParse(text, &package, error)) return false;
  *image = FngWrite(package);
  return true;
}

}  // namespace fnggen
