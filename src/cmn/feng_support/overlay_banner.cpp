/*
 * Builds the lower-third banner and the UGIMAN message block for match events, and answers
 * statistics requests. The builders take names, numbers and statistics from OVERLAY_Services and
 * write them to the message block; goal, penalty and player messages also go to the banner if one
 * is registered in g_banner. The package registers itself when constructed, and its Update counts
 * frame time until the banner leaves. STATREQ_Handle looks at the state of the period first, then
 * passes the request to a builder, a card or an event.
 */
#include "cmn/feng_support/overlay_banner.h"

#include "audio/cues/situation_cues.h"
#include "audio/overlay_audio_calls.h"
#include "cmn/feng_support/overlay_cards.h"
#include "cmn/feng_support/overlay_manager.h"
#include "cmn/feng_support/overlay_services.h"
#include "cmn/feng_support/overlay_text.h"
#include "cmn/feng_support/ugiman.h"
#include "lib/cmn/feng/fe_object.h"

namespace {

constexpr float kBannerSeconds = 5.0f;
constexpr uint32_t kExpireAfterUpdates = 2;
constexpr uint32_t kStartsLongAgo = 1000;
constexpr int kReplayWord = 370;
constexpr int kNoSecondPlayer = 255;
// Taken off a penalty's infraction to get its word index: infraction 25 asks for word 5,
// infraction 12 for word -8.
constexpr int kInfractionWordBase = 20;

CMasterOverlayPackage* g_banner = nullptr;


bool leagueType(int type) { return type >= 3 || type < 0; }

// "F. Last", or the last name alone without a first name.
void initialAndLast(char* out, size_t capacity, int team, int player) {
  OverlayServices& match = OVERLAY_Services();
  const char* first = match.FirstName(team, player);
  // An empty first name drops the initial. The first character is read here, so FirstName must not
  // return null.
  if (first[0])
    OVERLAY_Format(out, capacity, "%c. %s", {static_cast<int>(first[0]), match.LastName(team, player)});
  else
    OVERLAY_Format(out, capacity, "%s", {match.LastName(team, player)});
}

void fullName(char* out, size_t capacity, int team, int player) {
  OverlayServices& match = OVERLAY_Services();
  OVERLAY_Format(out, capacity, "%s %s", {match.FirstName(team, player), match.LastName(team, player)});
}

void postMessage() {
  if (COverlayManager* manager = COverlayManager::Instance()) manager->AddEvent(31);
}

}  // namespace

CMasterOverlayPackage::CMasterOverlayPackage(const char* packageName) : COverlayPackage(packageName) {
  menuGroup = Lookup("MENU GROUP");
  arenaName = Lookup("ARENA_NAME");
  playerNumber = Lookup("PLAYER NUMBER");
  line1 = Lookup("LINE 1");
  line2 = Lookup("LINE 2");
  line3 = Lookup("LINE 3");
  goalTime = Lookup("GOAL TIME");
  goalsAndAssists = Lookup("GOALS AND ASSISTS");
  portrait = Lookup("PORTRAIT");
  logo = Lookup("LOGO");
  replay = Lookup("REPLAY");
  turtle = LookupOptional("TURTLE");
  Script(replay, "HIDE");
  Script(turtle, "HIDE");
  shownAt = OVERLAY_UpdateCounter() - kStartsLongAgo;
  g_banner = this;
}

CMasterOverlayPackage::~CMasterOverlayPackage() {
  // A package built later may already have taken over g_banner; destroying the older one must
  // leave that registration alone.
  if (g_banner == this) g_banner = nullptr;
}

CMasterOverlayPackage* CMasterOverlayPackage::Instance() { return g_banner; }

void CMasterOverlayPackage::ShowShort() {
  // An older banner is hidden before APPEAR runs. One shown less than two updates ago is left up
  // by ExpireBanner and APPEAR runs over it; either way the timer restarts at zero.
  if (bannerShown) ExpireBanner();
  bannerShown = true;
  Script(menuGroup, "APPEAR");
  Wake();
  bannerTime = 0.0f;
  shownAt = OVERLAY_UpdateCounter();
  Script(line2, "SHORT POSITION");
  Script(line3, "SHORT POSITION");
  Script(goalsAndAssists, "Init");
}

// Runs ShowShort first for the timer and APPEAR, then overrides the line positions and hides the
// goals and assists. In the reverse order ShowShort would put the short layout back.
void CMasterOverlayPackage::ShowLong() {
  ShowShort();
  Script(line2, "LONG POSITION");
  Script(line3, "LONG POSITION");
  Script(goalsAndAssists, "HIDE");
}

void CMasterOverlayPackage::ExpireBanner() {
  // The subtraction gives the banner's age in updates: shown at 100, it survives a call at 101 and
  // is hidden at 102.
  if (!bannerShown || OVERLAY_UpdateCounter() - shownAt < kExpireAfterUpdates) return;
  bannerShown = false;
  Script(menuGroup, "HIDE");
  bannerTime = 0.0f;
}

void CMasterOverlayPackage::ShowPlayerLong(int team, int player, const char* arena, const char* second,
                                           const char* third, float startTime) {
  if (bannerShown) return;
  Wake();
  bannerShown = true;
  Script(menuGroup, "APPEAR");
  SetText(arenaName, arena);
  SetText(line2, second);
  SetText(line3, third);
  Script(line2, "LONG POSITION");
  Script(line3, "LONG POSITION");
  Script(goalsAndAssists, "HIDE");
  // Starts the clock part-way: a startTime of 1.0 leaves about 4 of the 5 seconds.
  bannerTime = startTime;
  SetText(line1, OVERLAY_Services().LastName(team, player));
  SetNumber(team, player);
  SetPlayer(team, player);
  shownAt = OVERLAY_UpdateCounter();
}

void CMasterOverlayPackage::Update(float frameTime) {
  if (!bannerShown) return;
  bannerTime += frameTime;
  if (bannerTime <= kBannerSeconds) return;
  bannerShown = false;
  Script(menuGroup, "LEAVE");
  bannerTime = 0.0f;
}

void CMasterOverlayPackage::ShowMessageText() {
  if (messageShown) return;
  Wake();
  SetText(replay, OVERLAY_Word(kReplayWord));
  Script(replay, "SHOW");
  messageShown = true;
}

void CMasterOverlayPackage::HideMessageText() {
  if (!messageShown) return;
  Script(replay, "HIDE");
  messageShown = false;
}

// Portraits and logos come with the HUD art: until then the objects keep no picture.
void CMasterOverlayPackage::SetPlayer(int, int) { face = nullptr; }

void CMasterOverlayPackage::SetNumber(int team, int player) {
  char text[16];
  const int number = OVERLAY_Services().Number(team, player);
  OVERLAY_Format(text, sizeof text, OVERLAY_Services().Language() == 0 ? "#%i" : "%i", {number});
  SetText(playerNumber, text);
}

void CMasterOverlayPackage::SetGoalTime(int secondsLeft) {
  char text[16];
  // Turns the countdown into time played: a 1200-second period with 754 left gives 446, shown as
  // 7:26.
  const int played = OVERLAY_Services().PeriodLength() - secondsLeft;
  OVERLAY_Format(text, sizeof text, "%d:%02d", {played / 60, played % 60});
  SetText(goalTime, text);
}

// Gathers the scorer's figures, fills the message block, then completes the banner and calls
// ShowShort last, so that it appears with its texts already set. Assistants are player indices,
// negative for none.
void BANNER_Goal(int team, int scorer, int assist1, int assist2, int goalKind, int secondsLeft) {
  OverlayServices& match = OVERLAY_Services();
  UGIMAN_Begin(0, team, scorer);
  UGIMAN_SetTitle(team, scorer);
  const bool goalie = OVERLAY_IsGoalie(scorer);
  // The 1 is the goal being announced, so the statistic must not include it yet: 1 on record gives
  // n = 2 and "(2)" after the name.
  const int n = match.MatchStat(team, scorer, 1) + 1;
  int g = 0, a = 0;
  if (leagueType(match.GameType())) {
    g = match.InShootout() ? 0 : match.SeasonStat(team, scorer, 3, 0);
    a = goalie ? 0 : match.SeasonStat(team, scorer, 4, 0);
  } else if (!goalie) {
    g = match.SeasonStat(team, scorer, 3, 1);
    a = match.SeasonStat(team, scorer, 4, 1);
  }
  CMasterOverlayPackage* banner = CMasterOverlayPackage::Instance();
  char text[UGIMAN_TEXT];
  if (n >= 2)
    OVERLAY_Format(text, sizeof text, "%s %s (%d)", {match.FirstName(team, scorer), match.LastName(team, scorer), n});
  else
    fullName(text, sizeof text, team, scorer);
  if (banner) {
    banner->SetNumber(team, scorer);
    COverlayPackage::SetText(banner->line1, text);
  }
  static constexpr int kKindWords[] = {207, 205, 206, -1};
  // A third, sixth or ninth goal takes word 1009 in place of the goal kind's word. The mask keeps
  // the index inside the four entries; kind 3 asks for word -1.
  const char* kindWord = OVERLAY_Word(n % 3 == 0 ? 1009 : kKindWords[goalKind & 3]);
  UGIMAN_SetLine(kindWord);
  // A second assistant without a first shows as the only one.
  if (assist1 < 0) {
    assist1 = assist2;
    assist2 = -1;
  }
  char first[UGIMAN_TEXT] = "", second[UGIMAN_TEXT] = "";
  if (assist1 < 0) {
    OVERLAY_Format(first, sizeof first, "%s", {OVERLAY_Word(208)});
  } else {
    initialAndLast(first, sizeof first, team, assist1);
    if (assist2 >= 0) initialAndLast(second, sizeof second, team, assist2);
  }
  UGIMAN_SetRow(first, 0);
  char time[16];
  const int played = match.PeriodLength() - secondsLeft;
  OVERLAY_Format(time, sizeof time, "%d:%02d", {played / 60, played % 60});
  UGIMAN_SetRow(time, 3);
  if (!banner) return;
  COverlayPackage::SetText(banner->arenaName, kindWord);
  COverlayPackage::SetText(banner->line2, first);
  COverlayPackage::SetText(banner->line3, second);
  banner->SetGoalTime(secondsLeft);
  OVERLAY_Format(text, sizeof text, "%i %s - %i %s",
                 {g + n, OVERLAY_Word(53), a + match.MatchStat(team, scorer, 2), OVERLAY_Word(54)});
  COverlayPackage::SetText(banner->goalsAndAssists, text);
  banner->SetPlayer(team, scorer);
  banner->ShowShort();
}

void BANNER_Penalty(int index) {
  OverlayServices& match = OVERLAY_Services();
  // An index outside the penalty list, or a severity other than 2, 4, 8 or 16, returns before
  // UGIMAN_Begin, so the message block keeps what it had.
  if (index < 0 || index >= match.PenaltyCount()) return;
  const OverlayPenalty penalty = match.Penalty(index);
  // The word chosen here is later used as the format string for the infraction's word, so it has
  // to suit one text argument.
  int severityWord = -1;
  switch (penalty.severity) {
    case 2: severityWord = 661; break;
    case 4: severityWord = 662; break;
    case 8: severityWord = 663; break;
    case 16: severityWord = 444; break;
    default: return;
  }
  const int team = penalty.team, player = penalty.player;
  UGIMAN_Begin(2, team, player);
  CMasterOverlayPackage* banner = CMasterOverlayPackage::Instance();
  char text[UGIMAN_TEXT];
  fullName(text, sizeof text, team, player);
  if (banner) {
    COverlayPackage::SetText(banner->line1, text);
    banner->SetNumber(team, player);
    banner->SetPlayer(team, player);
    banner->SetGoalTime(match.SecondsLeft());
  }
  UGIMAN_SetTitle(team, player);
  UGIMAN_SetLine(OVERLAY_Word(152));
  // A negative infraction word takes no word.
  OVERLAY_Format(text, sizeof text, OVERLAY_Word(severityWord), {OVERLAY_Word(penalty.infraction - kInfractionWordBase)});
  UGIMAN_SetRow(text, 0);
  if (banner) {
    COverlayPackage::SetText(banner->arenaName, OVERLAY_Word(152));
    COverlayPackage::SetText(banner->line2, text);
    COverlayPackage::SetText(banner->line3, "");
    banner->ShowLong();
  }
  // 255 means no second player. This text goes to the message block alone, not to the banner.
  if (penalty.secondPlayer != kNoSecondPlayer) {
    OVERLAY_Format(text, sizeof text, "%s %s %s",
                   {OVERLAY_Word(666), match.FirstName(team, penalty.secondPlayer), match.LastName(team, penalty.secondPlayer)});
    UGIMAN_SetRow(text, 3);
  }
}

// The two values are offsets into neighbouring runs of words: status 2 gives word 783, detail 0
// word 784. The cue at the end is requested even when the banner is missing or already busy.
void BANNER_PlayerStatus(int team, int player, int detail, int status) {
  UGIMAN_Begin(2, team, player);
  UGIMAN_SetTitle(team, player);
  UGIMAN_SetLine(OVERLAY_Word(802));
  UGIMAN_SetRow(OVERLAY_Word(781 + status), 0);
  UGIMAN_SetRow(OVERLAY_Word(784 + detail), 3);
  if (CMasterOverlayPackage* banner = CMasterOverlayPackage::Instance())
    banner->ShowPlayerLong(team, player, OVERLAY_Word(802), OVERLAY_Word(781 + status), OVERLAY_Word(784 + detail), 0.0f);
  AUDIO_GoalsCue(team, player, status);
}

void BANNER_PlayerNotice(int team, int player) {
  UGIMAN_Begin(2, team, player);
  UGIMAN_SetTitle(team, player);
  UGIMAN_SetLine(OVERLAY_Word(529));
  UGIMAN_SetRow(OVERLAY_Word(781), 0);
  if (CMasterOverlayPackage* banner = CMasterOverlayPackage::Instance())
    banner->ShowPlayerLong(team, player, OVERLAY_Word(529), OVERLAY_Word(781), "", 1.0f);
}

void BANNER_Duel(int team, int shooter, int goalie) {
  OverlayServices& match = OVERLAY_Services();
  UGIMAN_Begin(2, team, shooter, false);
  UGIMAN_SetTitle(team, shooter);
  UGIMAN_SetLine(OVERLAY_Word(13));
  char text[UGIMAN_TEXT];
  // The goalie belongs to the other side, hence 1 - team. Word 1073 is the format that takes both
  // names.
  OVERLAY_Format(text, sizeof text, OVERLAY_Word(1073), {match.LastName(team, shooter), match.LastName(1 - team, goalie)});
  UGIMAN_SetRow(text, 0);
}

void BANNER_StarLine(int team, int player, int star) {
  OverlayServices& match = OVERLAY_Services();
  UGIMAN_Begin(2, team, player);
  UGIMAN_SetTitle(team, player);
  UGIMAN_SetLine(OVERLAY_Word(667 + star));
  char text[UGIMAN_TEXT];
  const int rating = match.SeasonStat(team, player, 0, 0);
  // With a positive rating in a league game one row is enough: 17 shows as 85. Otherwise match
  // figures follow, titles from row 0 and each value three rows below its title.
  if (rating > 0 && leagueType(match.GameType())) {
    OVERLAY_Format(text, sizeof text, "%s %d", {OVERLAY_Word(476), rating * 5});
    UGIMAN_SetRow(text, 0);
    return;
  }
  if (OVERLAY_IsGoalie(player)) {
    const int against = match.MatchStat(team, player, 1), shots = match.MatchStat(team, player, 2);
    UGIMAN_SetRow(OVERLAY_Word(266), 0);
    UGIMAN_SetRow(OVERLAY_Word(1075), 1);
    OVERLAY_Format(text, sizeof text, "%d", {against});
    UGIMAN_SetRow(text, 3);
    OVERLAY_Format(text, sizeof text, "%d", {shots - against});
    UGIMAN_SetRow(text, 4);
    return;
  }
  UGIMAN_SetRow(OVERLAY_Word(272), 0);
  UGIMAN_SetRow(OVERLAY_Word(273), 1);
  UGIMAN_SetRow(OVERLAY_Word(275), 2);
  const int values[] = {match.MatchStat(team, player, 1), match.MatchStat(team, player, 2),
                        match.MatchStat(team, player, 5)};
  for (int i = 0; i < 3; ++i) {
    OVERLAY_Format(text, sizeof text, "%d", {values[i]});
    UGIMAN_SetRow(text, 3 + i);
  }
}

// The checks come in order: a pending duel, then the end-of-period panel, and last the request
// itself, so a request is dropped when an earlier case takes the call.
void STATREQ_Handle(int, int, int request, int index) {
  if (request == 10) return;
  OverlayServices& match = OVERLAY_Services();
  COverlayManager* manager = COverlayManager::Instance();
  auto post = [manager](int code, int value1 = 0, int value2 = 0) {
    if (manager) manager->AddEvent(code, value1, value2);
  };
  const int outcome = match.PeriodEndOutcome();
  if (outcome >= 0) {
    // In the shootout event 32 goes out first and a pending duel ends the call; with none pending,
    // the request goes on to the checks below.
    if (match.InShootout()) {
      post(32);
      if (match.DuelPending()) return;
    } else if (match.DuelPending()) {
      if (index != 0) return;
      const int shooter = match.Shooter();
      // Players are packed as team * 20 + player: 27 is team 1, player 7. The broadcast packs the
      // goalie the same way.
      const int team = shooter / 20, player = shooter % 20;
      const int goalie = match.Goalie(1 - team);
      BANNER_Duel(team, player, goalie);
      match.Broadcast(52, shooter, (1 - team) * 20 + goalie);
      postMessage();
      return;
    }
  }
  // True once both the seconds and the tick countdown have reached zero and the shootout has not
  // been entered. For index 0, this or outcome 0 opens a panel instead of serving the request.
  const bool clockOut = match.SecondsLeft() == 0 && match.TickCountdown() == 0 && !match.ShootoutEntered();
  if ((outcome == 0 || clockOut) && index == 0) {
    post(match.AlternativePanel() ? 39 : 35, index, index);
    return;
  }
  switch (request) {
    case 0: {
      if (manager) manager->CloseChannel(3);
      const int entry = match.LineupEntry(index);
      if (entry < 0) return;
      // 42 and 43 stand for teams 0 and 1 as a whole; other entries are unpacked below as players.
      if (entry == 42 || entry == 43) {
        if (OVERLAY_Slot(OVERLAY_SLOT_TEAM_STAT).Load() && CTeamStatPackage::Instance())
          CTeamStatPackage::Instance()->Show(entry - 42);
        AUDIO_ColourRequest(entry - 42, -1);
        return;
      }
      const int team = entry / 20, player = entry % 20;
      // Indices 2, 3 and 4 are the stars, counted from 0 for the builder and the card but
      // broadcast as 1 to 3.
      if (index >= 2 && index <= 4) {
        const int star = index - 2;
        BANNER_StarLine(team, player, star);
        match.Broadcast(71, star + 1, entry);
        if (star == 0) match.Broadcast(102, entry, -1);
        postMessage();
        if (OVERLAY_Slot(OVERLAY_SLOT_GAME_STAR).Load() && CGameStarPackage::Instance())
          CGameStarPackage::Instance()->Show(team, player, star);
        return;
      }
      // Goalies have a card in the league game types only; skaters show the season there, the match elsewhere.
      const bool league = leagueType(match.GameType());
      if (!OVERLAY_IsGoalie(player) || league) CPlayerStatPackage::Request(team, player, league ? 1 : 0);
      AUDIO_ColourRequest(team, player);
      return;
    }
    case 3: post(26); return;
    case 4: post(28); return;
    case 5: post(27); return;
    case 6: post(29); return;
    case 9: post(31); return;
    default: return;
  }
}
