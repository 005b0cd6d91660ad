// Least line changes: no players move to the desired slots, no events are sent
// and no pull waits for a goalie's position; only the teams' line state is kept.
#include "cmn/ai/line_change.h"

#include <cstring>

#include "cmn/ai/game_setup.h"
#include "platform/runtime/print.h"

namespace {

// The initial values are the match-start state, because LINECHG_Reset assigns a fresh TeamLines; a
// new field needs a default that suits a new match.
struct TeamLines {
  int currentLine = -1;
  bool goalieInNet = true;
  bool pullPending = false;
  int announcements = 0;
  int messages = 0;
  uint8_t lines[GAMESETUP_LINE_BLOCK_BYTES] = {};
};

TeamLines teams[2];

// Guards the array index: callers test this before touching teams[], and the function name lets
// the print show which call was refused.
bool validTeam(int team, const char* function) {
  if (team == 0 || team == 1) return true;
  PRINT_print(PRINT_GENERAL, "%s - no team %d\n", function, team);
  return false;
}

}  // namespace

void LINECHG_SetLine(int team, int line, int announce) {
  if (!validTeam(team, "LINECHG_SetLine")) return;
  // Checked before anything is written, so a refused line changes neither the current line nor the
  // announcement count.
  if (line < 0 || line >= LINECHG_LINES) {
    PRINT_print(PRINT_GENERAL, "LINECHG_SetLine - no line %d\n", line);
    return;
  }
  teams[team].currentLine = line;
  if (announce) ++teams[team].announcements;
  PRINT_print(PRINT_GENERAL, "LINECHG_SetLine - team %d puts line %d on the ice\n", team, line);
}

void LINECHG_ChangeLines(int team, int message) {
  if (!validTeam(team, "LINECHG_ChangeLines")) return;
  TeamLines& lines = teams[team];
  if (message) ++lines.messages;
  lines.pullPending = false;
  // A toggle, not a set: the first call after a reset pulls the goalie and the second returns him.
  lines.goalieInNet = !lines.goalieInNet;
  if (lines.currentLine < 0) lines.currentLine = 0;
  PRINT_print(PRINT_GENERAL, "LINECHG_ChangeLines - team %d %s its goalie\n", team,
              lines.goalieInNet ? "returns" : "pulls");
}

void LINECHG_RebuildLines(int team) {
  if (!validTeam(team, "LINECHG_RebuildLines")) return;
  // A copy, so later edits to the match set-up don't show in LINECHG_Lines until the next rebuild.
  std::memcpy(teams[team].lines, g_GameSetup.data.teams[team].lines, GAMESETUP_LINE_BLOCK_BYTES);
}

int LINECHG_CurrentLine(int team) { return validTeam(team, "LINECHG_CurrentLine") ? teams[team].currentLine : -1; }

// A bad team number reads as false here, the same answer as a pulled goalie.
bool LINECHG_GoalieInNet(int team) { return validTeam(team, "LINECHG_GoalieInNet") && teams[team].goalieInNet; }

bool LINECHG_PullPending(int team) { return validTeam(team, "LINECHG_PullPending") && teams[team].pullPending; }

int LINECHG_Announcements(int team) { return validTeam(team, "LINECHG_Announcements") ? teams[team].announcements : 0; }

int LINECHG_MessagesShown(int team) { return validTeam(team, "LINECHG_MessagesShown") ? teams[team].messages : 0; }

// Any number but 1 reads team 0, without a print, so the result is never null. It points into the
// live record, whose bytes change with the next rebuild or reset.
const uint8_t* LINECHG_Lines(int team) { return teams[team == 1 ? 1 : 0].lines; }

void LINECHG_Reset() {
  teams[0] = TeamLines{};
  teams[1] = TeamLines{};
}
