/*
 * Reads the animation table from a tuning text and plays from it. Load and LoadText fill one
 * record per known animation through ReadTable and leave none current, so the first Update starts
 * animation 0. Each Update then fires the events whose frame has passed and, when a model is
 * driven, starts the animation Pick chooses once the current one is nearly over. Start is the one
 * place that changes the current animation after loading, and it re-arms the events.
 */
#include "cmn/fesystem/fe_anim_list.h"

#include <strings.h>

#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"
#include "platform/text/name_hash.h"
#include "platform/text/parser.h"

namespace {

// The known animation named name, -1 when none.
int FindKnown(const uint32_t* hashes, int count, const char* name) {
  const uint32_t hash = NameHash(name);
  for (int i = 0; i < count; ++i)
    if (hashes[i] != 0 && hashes[i] == hash) return i;
  return -1;
}

// Each known animation gets a record even if the text never names it. current stays -1 until a
// known name is read and returns to -1 on an unknown one, so the events and chains below an
// unknown name are dropped instead of landing on the animation before it.
void ReadTable(Parser& parser, const uint32_t* hashes, int count, std::vector<FEAnimList::Record>& table,
               int& starting) {
  table.assign(count > 0 ? static_cast<size_t>(count) : 0u, FEAnimList::Record{0, {}, -1});
  int current = -1;
  bool anyNamed = false;
  starting = 0;
  while (const char* command = parser.NextCommand()) {
    if (strcasecmp(command, "ANIMATION:") == 0) {
      if (parser.ArgCount() < 1) continue;
      current = FindKnown(hashes, count, parser.NextString());
      if (current >= 0 && !anyNamed) {
        starting = current;
        anyNamed = true;
      }
    } else if (strcasecmp(command, "EVENT:") == 0) {
      if (current < 0 || parser.ArgCount() < 2) continue;
      FEAnimList::Record& record = table[static_cast<size_t>(current)];
      if (record.eventCount >= FEAnimList::kMaxEvents) continue;
      FEAnimList::Event& event = record.events[record.eventCount++];
      event.nameHash = NameHash(parser.NextString());
      event.frame = static_cast<uint16_t>(parser.NextInt());
      event.fired = 0;
    } else if (strcasecmp(command, "CHAIN:") == 0) {
      if (current < 0 || parser.ArgCount() < 1) continue;
      const int chained = FindKnown(hashes, count, parser.NextString());
      if (chained >= 0) table[static_cast<size_t>(current)].chain = chained;
    }
  }
}

}  // namespace

void FEAnimList::Load(const char* archive, const char* fileName, const uint32_t* knownHashes, int count) {
  Parser parser(archive, fileName, 0, 0);
  if (parser.CommandCount() == 0)
    PRINT_print(PRINT_GRAPHICS, "FEAnimList::Load - no animations in %s of %s\n", fileName, archive);
  ReadTable(parser, knownHashes, count, table, starting);
  current = -1;
}

void FEAnimList::LoadText(const char* fileName, std::string_view text, const uint32_t* knownHashes, int count) {
  Parser parser(fileName, text);
  ReadTable(parser, knownHashes, count, table, starting);
  current = -1;
}

const FEAnimList::Record* FEAnimList::Get(int index) const {
  return index >= 0 && index < Count() ? &table[static_cast<size_t>(index)] : nullptr;
}

void FEAnimList::Start(int index) {
  if (index < 0 || index >= Count()) return;
  current = index;
  Record& record = table[static_cast<size_t>(index)];
  for (Event& event : record.events) event.fired = 0;
  if (drives && model) model->PlayAnimation(index, speed);
}

void FEAnimList::OnEvent(uint32_t) {}

int FEAnimList::Pick() {
  // With fewer than three animations no other than the first and the current
  // one exists: the current one plays again.
  if (Count() < 3) return current;
  RuntimeRandom& generator = random ? *random : RUNTIME_randgenerator();
  int pick;
  do {
    // Draws from 1 to Count() - 1, so 0 is left out. With four animations a draw of 7 gives 1 + 7
    // % 3 = 2. With at least three there are two or more candidates, so a repeat of the current
    // one can be drawn again.
    pick = 1 + generator.Next() % (Count() - 1);
  } while (pick == current);
  return pick;
}

void FEAnimList::Update(float frame, float length) {
  if (!enabled || Count() == 0) return;
  if (current < 0) Start(0);
  const int playing = current;
  Record& record = table[static_cast<size_t>(playing)];
  // The second event's frame from the text is overwritten here: a length of 120 puts it at 85. A
  // length below 35 goes negative and wraps, 0 giving 65501, so the event then waits beyond the
  // end.
  record.events[1].frame = static_cast<uint16_t>(static_cast<int32_t>(length) - kSecondEventLead);
  for (int i = 0; i < record.eventCount && i < kMaxEvents; ++i) {
    Event& event = record.events[i];
    if (event.fired || !(static_cast<float>(event.frame) < frame)) continue;
    // Marked before the call: a handler may call Start, which clears the marks, and marking
    // afterwards would undo that.
    event.fired = 1;
    OnEvent(event.nameHash);
    // An event may have started another animation: its events wait for their frames.
    if (current != playing) return;
  }
  if (!drives || !model) return;
  // With a length of 120 the next animation is picked from frame 115 on, or at once when the model
  // has stopped.
  if (model->IsPlaying() && frame < length - static_cast<float>(kPickLead)) return;
  Start(Pick());
}
