/*
 * Converts stories between an editable text form and the binary image, in both directions.
 * Building runs STORYGEN_Parse, which fills a tree of stories, states and triggers, and then
 * STORYGEN_Write, which flattens that tree into 32-bit words and fixed 64-byte names. Dumping
 * walks the image in the same order, so a change to the record layout has to be made in both the
 * writer and the dump. The key table serves both ways, from name to number and back.
 */
#include "storygen/story_writer.h"

#include <cstring>
#include <map>
#include <sstream>

#include "platform/runtime/byte_cursor.h"

namespace {

struct KeyName {
  int32_t key;
  const char* name;
};

// The keys the match sends to the stories.
constexpr KeyName kKeyNames[] = {
    {0, "auto"},
    {1, "goal_lead_over_three"},
    {2, "goal_for"},
    {4, "goal_against_far_ahead"},
    {5, "goal_against"},
    {6, "goal_conceded"},
    {11, "goalie_shaky"},
    {12, "save"},
    {13, "save_live"},
    {17, "save_goalie"},
    {18, "late_game"},
    {21, "goal"},
    {22, "shot_outcome"},
    {30, "penalty_called"},
    {31, "stoppage"},
    {42, "penalty_shot"},
    {43, "save_opponent"},
    {44, "goalie_change_stoppage"},
    {45, "assist_milestone_near"},
    {46, "assist_milestone_next"},
    {47, "assist"},
    {49, "goal_milestone_near"},
    {50, "goal_milestone_next"},
    {51, "shot_saved"},
    {52, "point_milestone_near"},
    {53, "point_milestone_next"},
    {57, "best_players_fight"},
    {58, "best_players_fight_result"},
    {60, "goalie_shelled"},
    {62, "goalie_steady"},
    {63, "goalie_strong"},
    {64, "goalie_stingy"},
    {65, "goalie_change"},
    {67, "injury"},
    {68, "injury_no_first_flag"},
    {69, "injury_no_second_flag"},
    {70, "injury_no_flags"},
    {75, "match_start"},
    {76, "period_end"},
    {77, "game_over"},
    {78, "three_stars"},
    {79, "fight_started"},
    {80, "fight_over"},
    {81, "best_players_fight_over"},
    {82, "period_start"},
    {85, "goalie_change_game"},
    {86, "stoppage_cause"},
    {87, "goal_opponent_pulling_away"},
    {88, "goal_within_reach"},
    {89, "goal_far_behind"},
    {98, "icing"},
    {99, "shootout_attempt"},
    {100, "offside"},
    {101, "big_hit"},
};

void putWord(std::vector<uint8_t>& out, int32_t value) {
  uint8_t b[4];
  PutLE32(b, static_cast<uint32_t>(value));
  out.insert(out.end(), b, b + 4);
}

// Cuts the name to 63 bytes, so the field ends with at least one zero, and fills the rest with
// zeros.
void putName(std::vector<uint8_t>& out, const std::string& name) {
  uint8_t field[64] = {};
  std::memcpy(field, name.data(), name.size() < 63 ? name.size() : 63);
  out.insert(out.end(), field, field + 64);
}

bool fail(std::string* error, int line, const std::string& what) {
  if (error) *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

bool number(const std::string& token, int32_t* value) {
  // strtol would leave end on the terminator for empty text too, so it would pass as 0.
  if (token.empty()) return false;
  char* end = nullptr;
  long parsed = std::strtol(token.c_str(), &end, 10);
  // The whole token must be consumed, so "12x" fails; the range test keeps a wider long from being
  // cut. The value stays untouched on failure.
  if (*end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

}  // namespace

const char* STORYGEN_KeyName(int32_t key) {
  for (const KeyName& k : kKeyNames)
    if (k.key == key) return k.name;
  // Empty text, not null, marks a key without a name; STORYGEN_Dump tests the first character and
  // prints the number instead.
  return "";
}

int32_t STORYGEN_KeyNumber(const std::string& name) {
  for (const KeyName& k : kKeyNames)
    if (name == k.name) return k.key;
  int32_t value = -1;
  // A key without a name may be given as its number: "200" gives 200. Negative numbers are
  // refused, since -1 means unknown.
  return number(name, &value) && value >= 0 ? value : -1;
}

// Counts come before the records they count. A story header takes 72 bytes, a state header 76 and
// a trigger twelve words, or 48 bytes, so one story with one state and one trigger makes 4 + 72 +
// 76 + 48 = 200 bytes.
std::vector<uint8_t> STORYGEN_Write(const std::vector<StorySource>& stories) {
  std::vector<uint8_t> out;
  putWord(out, static_cast<int32_t>(stories.size()));
  for (const StorySource& story : stories) {
    putWord(out, story.id);
    putName(out, story.name);
    putWord(out, static_cast<int32_t>(story.states.size()));
    for (const StorySourceState& state : story.states) {
      putWord(out, state.id);
      putName(out, state.name);
      putWord(out, state.spare);
      putWord(out, static_cast<int32_t>(state.triggers.size()));
      for (const StorySourceTrigger& t : state.triggers) {
        putWord(out, t.key);
        putWord(out, t.next);
        putWord(out, t.threshold);
        for (int32_t w : t.a) putWord(out, w);
        for (int32_t w : t.b) putWord(out, w);
        putWord(out, t.action);
      }
    }
  }
  return out;
}

bool STORYGEN_Parse(const std::string& text, std::vector<StorySource>* stories, std::string* error) {
  stories->clear();
  // A trigger may name a state that comes later in its story, so targets are kept aside by name
  // and resolved after the last line. Indices are stored because pointers would go stale when the
  // vectors grow.
  struct PendingNext {
    size_t story, state, trigger;
    std::string name;
    int line;
  };
  std::vector<PendingNext> pending;
  int32_t statesBefore = 0;  // states of the stories before the current one
  std::istringstream lines(text);
  std::string raw;
  int line = 0;
  while (std::getline(lines, raw)) {
    ++line;
    if (size_t hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    if (w[0] == "story") {
      StorySource story;
      if (w.size() != 3 || !number(w[1], &story.id)) return fail(error, line, "story <id> <name>");
      // Has to run before the new story is added, while back() is still the previous one. State
      // ids run through the whole file: if the first story has three states, the second starts at
      // id 3.
      if (!stories->empty()) statesBefore += static_cast<int32_t>(stories->back().states.size());
      story.name = w[2];
      stories->push_back(story);
    } else if (w[0] == "state") {
      if (stories->empty()) return fail(error, line, "a state outside a story");
      StorySourceState state;
      if (w.size() != 2 && !(w.size() == 4 && w[2] == "spare" && number(w[3], &state.spare)))
        return fail(error, line, "state <name> [spare <n>]");
      state.name = w[1];
      // Names need to be unique just within a story, since targets are looked up in the trigger's
      // own story.
      for (const StorySourceState& other : stories->back().states)
        if (other.name == state.name) return fail(error, line, "state " + state.name + " named twice");
      state.id = statesBefore + static_cast<int32_t>(stories->back().states.size());
      stories->back().states.push_back(state);
    } else if (w[0] == "on") {
      if (stories->empty() || stories->back().states.empty()) return fail(error, line, "a trigger outside a state");
      StorySourceTrigger t;
      if (w.size() < 4 || w[2] != "->") return fail(error, line, "on <key> -> <state|end> ...");
      t.key = STORYGEN_KeyNumber(w[1]);
      if (t.key < 0) return fail(error, line, "unknown key " + w[1]);
      for (size_t i = 4; i < w.size();) {
        const std::string& field = w[i];
        int32_t* words = field == "a" ? t.a : field == "b" ? t.b : nullptr;
        size_t count = words ? 4 : 1;
        // A field takes four words for a or b and one otherwise: "a" at index 4 needs indices 5 to
        // 8, so at least nine words.
        if (i + count >= w.size()) return fail(error, line, "missing value after " + field);
        if (words) {
          for (size_t k = 0; k < 4; ++k)
            if (!number(w[i + 1 + k], &words[k])) return fail(error, line, "bad action word " + w[i + 1 + k]);
        } else if (field == "threshold" || field == "act") {
          if (!number(w[i + 1], field == "act" ? &t.action : &t.threshold)) return fail(error, line, "bad " + field);
        } else {
          return fail(error, line, "unknown field " + field);
        }
        i += 1 + count;
      }
      StorySource& story = stories->back();
      // The trigger's index is the list size before push_back, so this must come first. For "end"
      // nothing is queued and next keeps its default.
      if (w[3] != "end")
        pending.push_back({stories->size() - 1, story.states.size() - 1, story.states.back().triggers.size(), w[3], line});
      story.states.back().triggers.push_back(t);
    } else {
      return fail(error, line, "unknown item " + w[0]);
    }
  }
  for (const PendingNext& p : pending) {
    StorySource& story = (*stories)[p.story];
    int32_t target = -1;
    for (const StorySourceState& state : story.states)
      if (state.name == p.name) target = state.id;
    if (target < 0) return fail(error, p.line, "no state " + p.name + " in story " + story.name);
    story.states[p.state].triggers[p.trigger].next = target;
  }
  return true;
}

bool STORYGEN_Dump(const std::vector<uint8_t>& image, std::string* text) {
  ByteCursor c(image.data(), image.size());
  std::ostringstream out;
  auto word = [&c] { return static_cast<int32_t>(c.le32()); };
  auto name = [&c] {
    const uint8_t* p = c.take(64);
    return p ? std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 64)) : std::string();
  };
  int32_t stories = word();
  // The counts come from the file; testing c.ok() as well ends the loops once the data runs out,
  // even if a count is huge.
  for (int32_t s = 0; s < stories && c.ok(); ++s) {
    int32_t id = word();
    std::string storyName = name();
    int32_t states = word();
    out << "story " << id << " " << storyName << "\n";
    for (int32_t i = 0; i < states && c.ok(); ++i) {
      int32_t stateId = word();
      std::string stateName = name();
      int32_t spare = word();
      int32_t triggers = word();
      out << "state " << stateName << "  # " << stateId;
      if (spare) out << " spare " << spare;
      out << "\n";
      for (int32_t t = 0; t < triggers && c.ok(); ++t) {
        int32_t v[12];
        for (int32_t& x : v) x = word();
        const char* key = STORYGEN_KeyName(v[0]);
        // A negative target prints as "end"; another prints as the state's id, which stands after
        // "#" on the state lines.
        out << "  on " << (*key ? key : std::to_string(v[0])) << " -> " << (v[1] < 0 ? std::string("end") : std::to_string(v[1]))
            << " threshold " << v[2] << " a " << v[3] << " " << v[4] << " " << v[5] << " " << v[6] << " b " << v[7]
            << " " << v[8] << " " << v[9] << " " << v[10] << " act " << v[11] << "\n";
      }
    }
  }
  *text = out.str();
  // Text read before the end of the data is handed over even when the result is false.
  return c.ok();
}

bool STORYGEN_Build(const std::string& text, std::vector<uint8_t>* bytes, std::string* error) {
  std::vector<StorySource> stories;
  if (!STORYGEN_Parse(text, &stories, error)) return false;
  *bytes = STORYGEN_Write(stories);
  return true;
}
