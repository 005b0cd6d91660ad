/*
 * Turns the controllers of the current input frame into the shared skip state.
 * USER_CheckSkipRequest scans the connected slots; one permitted slot with the button down is
 * enough for a request, and with none the state falls back to 0. Who is permitted comes from the
 * same record, filled by the setters for the no-skip team and the controller locks.
 */
#include "cmn/ai/actions/user_controls.h"

#include "platform/app/ctrl.h"
#include "platform/input/input_frame.h"

namespace {

constexpr int kSlotsPerTeam = 6;

struct SkipState {
  int state = 0;
  int noSkipTeam = -1;
  int32_t locks[2] = {0, 0};
  int userTeam = -1;
};
SkipState skip;

// The no-skip team is refused first, even when it is also the user team. With locks {1, 0} and
// user team 1, slot 7 passes and slot 3 does not.
bool maySkip(int slot) {
  const int team = slot / kSlotsPerTeam;
  if (team == skip.noSkipTeam) return false;
  return (skip.locks[0] == 0 && skip.locks[1] == 0) || team == skip.userTeam;
}

}  // namespace

void USER_CheckSkipRequest() {
  const uint8_t* frame = CTRL_currentframe();
  const uint16_t mask = INPUTFRAME_Mask(frame);
  bool requested = false;
  for (int slot = 0; slot < INPUTFRAME_SLOTS; ++slot) {
    if (!(mask & (1u << slot))) continue;
    const uint32_t buttons = INPUTFRAME_Word(frame, slot, 0) >> 18;
    if ((buttons & USER_SKIP_BUTTON) && maySkip(slot)) {
      USER_SetSkipRequest();
      requested = true;
    }
  }
  if (!requested) USER_ClearSkipRequest();
}

void USER_SetSkipRequest() {
  // A held state 2 survives a request, but not a check in which no permitted slot asks.
  if (skip.state != 2) skip.state = 1;
}

void USER_ClearSkipRequest() { skip.state = 0; }

int USER_GetSkipState() { return skip.state; }

void USER_SetSkipState(int state) { skip.state = state; }

int USER_GetNoSkipTeam() { return skip.noSkipTeam; }

void USER_SetNoSkipTeam(int team) { skip.noSkipTeam = team == 0 || team == 1 ? team : -1; }

void USER_SetControllerLocks(int32_t first, int32_t second, int userTeam) {
  skip.locks[0] = first;
  skip.locks[1] = second;
  skip.userTeam = userTeam;
}
