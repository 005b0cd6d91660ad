// Plays the default exhibition headless for a few hundred steps of live play
// and prints every neighbouring service name with its binding (its owner and
// form) and, for each query that takes no argument or a team, the value it
// answered at that point of play (records: their size).
#include <cstdio>
#include <string>
#include <type_traits>

#include "cmn/ai/flow/game_flow.h"
#include "exhibition_match.h"
#include "neighbour_bindings.h"

namespace {

constexpr int kPeriodSeconds = 60;
constexpr int kLiveSteps = 400;
constexpr int kMostSteps = 20000;

// Queries only: the calls that start, step or change something are not asked.
bool isCommand(const std::string& name) {
  for (const char* command : {"ANIM_HeapInit", "EVENTS_Init", "DIR_UpdateScript", "AI_Random", "LINECHG_SelectLine",
                              "AUDIO_PostSoundEvent", "PinnedReplayManager"})
    if (name == command) return true;
  return false;
}

template <auto Owner>
std::string answer() {
  using Fn = decltype(Owner);
  if constexpr (std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>) {
    if constexpr (std::is_invocable_v<Fn>) {
      using R = std::invoke_result_t<Fn>;
      if constexpr (std::is_arithmetic_v<R>) return std::to_string(Owner());
    } else if constexpr (std::is_invocable_v<Fn, int>) {
      using R = std::invoke_result_t<Fn, int>;
      if constexpr (std::is_arithmetic_v<R>) return "team 0: " + std::to_string(Owner(0));
    }
  }
  return "";
}

struct ProbeRow {
  const char* name;
  const char* owner;
  const char* form;
  std::string (*ask)();
  size_t size;
};

}  // namespace

int main() {
  if (!ExhibitionMatch_Start(1, -1, kPeriodSeconds)) {
    std::fprintf(stderr, "match_services_probe - the exhibition match could not start\n");
    return 1;
  }
  int live = 0;
  for (int step = 0; step < kMostSteps && live < kLiveSteps && !ExhibitionMatch_Over(); ++step) {
    ExhibitionMatch_Step();
    if (GAMEFLOW_IsPlayLive()) ++live;
  }
#define PROBE_CALL(name, fn, form) {name, #fn, form, &answer<fn>, 0},
#define PROBE_RECORD(name, type, form) {name, #type, form, nullptr, sizeof(type)},
#define PROBE_ELSEWHERE(name, form) {name, "-", form, nullptr, 0},
  const ProbeRow rows[] = {NEIGHBOUR_BINDINGS(PROBE_CALL, PROBE_RECORD, PROBE_ELSEWHERE)};
  std::printf("after %d steps of live play (period %d, %d s left):\n", live, CLOCK_GetPeriod(), CLOCK_GetSeconds());
  for (const ProbeRow& row : rows) {
    std::string value;
    if (row.size) value = std::to_string(row.size) + " bytes";
    else if (row.ask && !isCommand(row.name)) value = row.ask();
    std::printf("%-40s %-8s %-48s %s\n", row.name, row.form, row.owner, value.c_str());
  }
  ExhibitionMatch_End();
  return 0;
}
