/*
 * Puts a network layer around a match executor. A local setter changes the wrapped executor first
 * and then sends the change as an encoded event, with team changes first passing Owns(). Blocks
 * from the peers come in through OnExecutorMessages(), are decoded one message at a time and reach
 * ApplyEvent(), which checks them and calls the wrapped executor directly, so a received change is
 * not sent out again. Reset and ready requests leave a mark in pending that OnExecutorConfirmed()
 * later resolves.
 */
#include "cmn/gameinterface/executor_proxy.h"

#include <cstring>

#include "cmn/ai/game_setup.h"
#include "net/play/message_port.h"
#include "platform/runtime/print.h"

namespace {

// Field sizes of team text kinds 0 to 3, terminator included: kind 0 takes at most 27 characters,
// kind 3 at most 7.
constexpr int kTeamTextBytes[4] = {28, 22, 20, 8};
constexpr int kPlayerTextBytes = 16;

// Folds a team number to 0 or 1; whatever is not 1 counts as team 0. Outgoing events carry the
// folded number, which the receiver's range check accepts.
int side(int team) { return team == 1 ? 1 : 0; }

bool inRange(int32_t value, int count) { return value >= 0 && value < count; }

// Values and strings an event of each kind carries.
struct EventShape {
  int values;
  int strings;
};

// Gives the exact counts ApplyEvent() demands before it reads a value or string. Grouped line
// slots (9 to 14) carry team, group, position and value; single ones (15 to 18) leave out the
// group. An unknown kind, such as 22, gives -1, which matches no message.
EventShape shapeOf(int kind) {
  switch (kind) {
    case EXECEVENT_RULE_OPTION:
    case EXECEVENT_SLIDER: return {2, 0};
    case EXECEVENT_TEAM_OPTION:
    case EXECEVENT_LINE_OPTION: return {3, 0};
    case EXECEVENT_TEAM_TEXT: return {2, 1};
    case EXECEVENT_PLAYER_TEXT: return {3, 1};
    case EXECEVENT_PLAYER_OPTION:
    case EXECEVENT_PLAYER_RATING:
    case EXECEVENT_PLAYER_TRAIT: return {4, 0};
    case EXECEVENT_DUPLICATE_NAMES: return {1, 0};
    case EXECEVENT_SESSION_NOTIFY:
    case EXECEVENT_SESSION_SIGNAL: return {3, 0};
    default:
      if (kind >= EXECEVENT_GROUPED_LINE_SLOT && kind < EXECEVENT_SINGLE_LINE_SLOT) return {4, 0};
      if (kind >= EXECEVENT_SINGLE_LINE_SLOT && kind < EXECEVENT_DUPLICATE_NAMES) return {3, 0};
      return {-1, -1};
  }
}

// Strictly less, because the terminator needs a byte too: 16 characters do not fit a 16-byte
// field.
bool textFits(const char* text, int fieldBytes) {
  return std::strlen(text) < static_cast<size_t>(fieldBytes);
}

// The bounds differ from list to list, so they come from the list's own shape. Single lists are
// checked with group 0.
bool lineSlotInRange(int list, int32_t group, int32_t position) {
  const LineSlotShape shape = LINESLOT_Shape(list);
  return inRange(group, shape.groups) && inRange(position, shape.positions);
}

// Callback for NETMSG_Decode(); context is the proxy that OnExecutorMessages() passed in. The
// result of ApplyEvent() is dropped here, so the decoder does not learn of a refused event.
void applyReceived(void* context, const NetMessage& message) {
  static_cast<CGameExecutorProxy*>(context)->ApplyEvent(message);
}

}  // namespace

// Registers this object as the port's receiver, so it must stay at its address until the
// destructor passes null. The wrapped executor is borrowed, not owned, and has to outlive the
// proxy.
CGameExecutorProxy::CGameExecutorProxy(CGameExecutor* wrapped, CZYVComm* comm, int localTeam)
    : wrapped(wrapped), comm(comm), localTeam(side(localTeam)) {
  if (comm) comm->OpenExecutorPort(this);
}

CGameExecutorProxy::~CGameExecutorProxy() {
  if (comm) comm->OpenExecutorPort(nullptr);
}

// The local team may be changed at any time, the other one only while the comm object allows it.
// Without a comm object, only the local team is left.
bool CGameExecutorProxy::Owns(int team) {
  return side(team) == localTeam || (comm && comm->MayChangeOtherTeam());
}

// Packs one event and hands it to the comm object. The setters call this after changing the
// wrapped executor, so a message that cannot be encoded is reported but the local change stands.
// The values array must hold at least count entries.
void CGameExecutorProxy::Send(uint8_t kind, int count, const int32_t* values, const char* text) {
  if (!comm) return;
  NetMessage message;
  message.kind = kind;
  message.count = count;
  for (int i = 0; i < count; ++i) message.values[i] = values[i];
  if (text) {
    message.stringCount = 1;
    message.strings[0] = text;
  }
  uint8_t bytes[NETMSG_MAX_BYTES];
  const int length = NETMSG_Encode(message, bytes);
  if (length < 0) {
    PRINT_print(PRINT_CONNECTION, "CGameExecutorProxy::Send - event %d not sent\n", kind);
    return;
  }
  comm->SendExecutorMessages(bytes, length);
}

// The wrapped setup is reset at once; only the RESET_DONE event waits for confirmation code 3.
void CGameExecutorProxy::ResetSetup() {
  wrapped->ResetSetup();
  pending = EXECPENDING_RESET;
  if (comm) comm->RequestExecutorConfirm();
}

// Leaves the wrapped executor's ready flag alone for now. It is set in OnExecutorConfirmed() when
// code 3 arrives with this mark pending.
void CGameExecutorProxy::SetReady() {
  pending = EXECPENDING_READY;
  if (comm) comm->RequestExecutorConfirm();
}

// Marks READY as well, since code 2, which clears the wrapped flag, expects that mark.
void CGameExecutorProxy::ClearReady() {
  pending = EXECPENDING_READY;
  if (comm) comm->AdvanceSetupStage();
}

// Finishes what pending describes. Code 2 clears the ready flag whatever the mark; code 3 sets it
// for READY or posts the reset event for RESET. Both drop the mark, while another code is reported
// and leaves it in place.
void CGameExecutorProxy::OnExecutorConfirmed(int code) {
  if (code == 2) {
    if (pending != EXECPENDING_READY) PRINT_print(PRINT_GENERAL, "\n");
    wrapped->ClearReady();
    pending = EXECPENDING_NONE;
    return;
  }
  if (code == 3) {
    if (pending == EXECPENDING_READY)
      wrapped->SetReady();
    else if (pending == EXECPENDING_RESET)
      GAMEEXEC_PostEvent(GAMEEXEC_EVENT_RESET_DONE);
    else
      PRINT_print(PRINT_GENERAL, "We should never be here!!!\n");
    pending = EXECPENDING_NONE;
    return;
  }
  PRINT_print(PRINT_GENERAL, "We should never be here!!!\n");
}

// Rules belong to no team, so Owns() is not asked. A type out of range still reaches the wrapped
// executor but is not sent.
void CGameExecutorProxy::SetRuleOption(int type, int32_t value) {
  wrapped->SetRuleOption(type, value);
  if (!inRange(type, GAMESETTINGS_RULE_KINDS)) return;
  // The peers get the value as the field holds it.
  const int32_t values[] = {type, wrapped->GetRuleOption(type)};
  Send(EXECEVENT_RULE_OPTION, 2, values);
}

void CGameExecutorProxy::SetSlider(int index, int32_t value) {
  wrapped->SetSlider(index, value);
  if (!inRange(index, GAMESETTINGS_SLIDERS)) return;
  // Read back because the wrapped executor clamps sliders to 0 to 7: for a request of 9 the peers
  // get the clamped value.
  const int32_t values[] = {index, wrapped->GetSlider(index)};
  Send(EXECEVENT_SLIDER, 2, values);
}

void CGameExecutorProxy::SetTeamOption(int team, int kind, int32_t value) {
  if (!Owns(team)) return;
  wrapped->SetTeamOption(team, kind, value);
  const int32_t values[] = {side(team), kind, value};
  Send(EXECEVENT_TEAM_OPTION, 3, values);
}

void CGameExecutorProxy::SetLineOption(int team, int kind, int32_t value) {
  if (!Owns(team)) return;
  wrapped->SetLineOption(team, kind, value);
  const int32_t values[] = {side(team), kind, value};
  Send(EXECEVENT_LINE_OPTION, 3, values);
}

void CGameExecutorProxy::SetTeamText(int team, int kind, const char* text) {
  if (!Owns(team)) return;
  wrapped->SetTeamText(team, kind, text);
  // The peers get the text as the field holds it, cut to its size.
  const char* stored = wrapped->GetTeamText(team, kind);
  if (!stored) return;
  const int32_t values[] = {side(team), kind};
  Send(EXECEVENT_TEAM_TEXT, 2, values, stored);
}

void CGameExecutorProxy::SetPlayerOption(int team, int kind, int player, int32_t value) {
  if (!Owns(team)) return;
  wrapped->SetPlayerOption(team, kind, player, value);
  const int32_t values[] = {side(team), kind, player, value};
  Send(EXECEVENT_PLAYER_OPTION, 4, values);
}

void CGameExecutorProxy::SetPlayerText(int team, int which, int player, const char* text) {
  if (!Owns(team)) return;
  wrapped->SetPlayerText(team, which, player, text);
  const char* stored = wrapped->GetPlayerText(team, which, player);
  // Null means that there is no such text or player, so there is nothing to send.
  if (!stored) return;
  const int32_t values[] = {side(team), which, player};
  Send(EXECEVENT_PLAYER_TEXT, 3, values, stored);
}

void CGameExecutorProxy::SetPlayerRating(int team, int kind, int player, int32_t value) {
  if (!Owns(team)) return;
  wrapped->SetPlayerRating(team, kind, player, value);
  const int32_t values[] = {side(team), kind, player, value};
  Send(EXECEVENT_PLAYER_RATING, 4, values);
}

void CGameExecutorProxy::SetPlayerTrait(int team, int kind, int player, int32_t value) {
  if (!Owns(team)) return;
  wrapped->SetPlayerTrait(team, kind, player, value);
  const int32_t values[] = {side(team), kind, player, value};
  Send(EXECEVENT_PLAYER_TRAIT, 4, values);
}

// The list number is checked first because the event kind is computed from it; one outside the
// range would run into the number of another event.
void CGameExecutorProxy::SetLineSlot(int list, int team, int group, int position, int32_t value) {
  if (!inRange(list, LINESLOT_LISTS) || !Owns(team)) return;
  wrapped->SetLineSlot(list, team, group, position, value);
  if (list < LINESLOT_GROUPED_LISTS) {
    const int32_t values[] = {side(team), group, position, value};
    // Grouped list 2, for example, goes out as event 9 + 2 = 11.
    Send(static_cast<uint8_t>(EXECEVENT_GROUPED_LINE_SLOT + list), 4, values);
  } else {
    // A single list has no group on the wire; the receiver fills in 0.
    const int32_t values[] = {side(team), position, value};
    Send(static_cast<uint8_t>(EXECEVENT_SINGLE_LINE_SLOT + list - LINESLOT_GROUPED_LISTS), 3, values);
  }
}

void CGameExecutorProxy::MarkDuplicateNames(int team) {
  if (!Owns(team)) return;
  wrapped->MarkDuplicateNames(team);
  const int32_t values[] = {side(team)};
  Send(EXECEVENT_DUPLICATE_NAMES, 1, values);
}

void CGameExecutorProxy::SessionNotify(int32_t a, int32_t b, int32_t c) {
  wrapped->SessionNotify(a, b, c);
  const int32_t values[] = {a, b, c};
  Send(EXECEVENT_SESSION_NOTIFY, 3, values);
}

void CGameExecutorProxy::SessionSignal(int32_t a, int32_t b, int32_t c) {
  wrapped->SessionSignal(a, b, c);
  const int32_t values[] = {a, b, c};
  Send(EXECEVENT_SESSION_SIGNAL, 3, values);
}

void CGameExecutorProxy::OnExecutorMessages(const uint8_t* block, int size) {
  NETMSG_Decode(block, size, applyReceived, this);
}

// Checks in steps, each relying on the one before: the counts must match the kind, then the team
// must be 0 or 1, then the indexes and text length must fit. Here a team of 5 is refused, where
// the local setters would fold it to 0. One failed check means nothing is applied.
bool CGameExecutorProxy::ApplyEvent(const NetMessage& message) {
  const int kind = message.kind;
  const EventShape shape = shapeOf(kind);
  const int32_t* v = message.values;
  const char* text = message.stringCount > 0 ? message.strings[0] : nullptr;
  bool valid = shape.values >= 0 && shape.values == message.count && shape.strings == message.stringCount;
  // Every change of a team's record names the team first.
  const bool teamChange = kind >= EXECEVENT_TEAM_OPTION && kind <= EXECEVENT_DUPLICATE_NAMES;
  if (valid && teamChange) valid = inRange(v[0], 2);
  if (valid) {
    switch (kind) {
      case EXECEVENT_RULE_OPTION:
        if ((valid = inRange(v[0], GAMESETTINGS_RULE_KINDS))) wrapped->SetRuleOption(v[0], v[1]);
        break;
      case EXECEVENT_SLIDER:
        if ((valid = inRange(v[0], GAMESETTINGS_SLIDERS))) wrapped->SetSlider(v[0], v[1]);
        break;
      case EXECEVENT_TEAM_OPTION:
        if ((valid = inRange(v[1], GAMETEAMS_TEAM_KINDS))) wrapped->SetTeamOption(v[0], v[1], v[2]);
        break;
      case EXECEVENT_LINE_OPTION:
        if ((valid = inRange(v[1], GAMETEAMS_LINE_KINDS))) wrapped->SetLineOption(v[0], v[1], v[2]);
        break;
      case EXECEVENT_TEAM_TEXT:
        // The index check has to come first, as it guards the lookup in kTeamTextBytes. The text
        // is not null here, since the shape check required one string.
        if ((valid = inRange(v[1], 4) && textFits(text, kTeamTextBytes[v[1]]))) wrapped->SetTeamText(v[0], v[1], text);
        break;
      case EXECEVENT_PLAYER_OPTION:
        if ((valid = inRange(v[1], GAMETEAMS_PLAYER_KINDS) && inRange(v[2], GAMESETUP_TEAM_PLAYERS)))
          wrapped->SetPlayerOption(v[0], v[1], v[2], v[3]);
        break;
      case EXECEVENT_PLAYER_TEXT:
        if ((valid = inRange(v[1], 2) && inRange(v[2], GAMESETUP_TEAM_PLAYERS) && textFits(text, kPlayerTextBytes)))
          wrapped->SetPlayerText(v[0], v[1], v[2], text);
        break;
      case EXECEVENT_PLAYER_RATING:
        if ((valid = inRange(v[1], GAMETEAMS_RATING_KINDS) && inRange(v[2], GAMESETUP_TEAM_PLAYERS)))
          wrapped->SetPlayerRating(v[0], v[1], v[2], v[3]);
        break;
      case EXECEVENT_PLAYER_TRAIT:
        if ((valid = inRange(v[1], GAMETEAMS_TRAIT_KINDS) && inRange(v[2], GAMESETUP_TEAM_PLAYERS)))
          wrapped->SetPlayerTrait(v[0], v[1], v[2], v[3]);
        break;
      case EXECEVENT_DUPLICATE_NAMES: wrapped->MarkDuplicateNames(v[0]); break;
      case EXECEVENT_SESSION_NOTIFY:
        // A notification whose first value is the local team is skipped, yet still counts as
        // valid.
        if (v[0] != localTeam) wrapped->SessionNotify(v[0], v[1], v[2]);
        break;
      case EXECEVENT_SESSION_SIGNAL: wrapped->SessionSignal(v[0], v[1], v[2]); break;
      default:
        // The shape check has already turned away unknown kinds, so only 9 to 18 get here. Kind 11
        // becomes list 2, and kind 16 the second single list.
        if (kind < EXECEVENT_SINGLE_LINE_SLOT) {
          const int list = kind - EXECEVENT_GROUPED_LINE_SLOT;
          if ((valid = lineSlotInRange(list, v[1], v[2]))) wrapped->SetLineSlot(list, v[0], v[1], v[2], v[3]);
        } else {
          const int list = LINESLOT_GROUPED_LISTS + kind - EXECEVENT_SINGLE_LINE_SLOT;
          if ((valid = lineSlotInRange(list, 0, v[1]))) wrapped->SetLineSlot(list, v[0], 0, v[1], v[2]);
        }
        break;
    }
  }
  if (!valid)
    PRINT_print(PRINT_CONNECTION, "CGameExecutorProxy::ApplyEvent - event %d with %d values, %d strings refused\n",
                kind, message.count, message.stringCount);
  return valid;
}
