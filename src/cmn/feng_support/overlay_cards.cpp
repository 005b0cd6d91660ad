/*
 * Runs the statistics cards that appear over the match, filling their texts from OVERLAY_Services.
 * COverlayCard carries the common cycle: Begin wakes and shows a card, Timed counts its frame
 * time, and Hide or Leave ends it. Whether a card is up is held in file-level flags, which the
 * cards reach through their shown pointer and which can be read with no package loaded.
 * Constructors register the instance and destructors clear it, so a package has to be loaded
 * through its slot before it can be shown. The PK functions choose which penalty-kill card comes
 * next.
 */
#include "cmn/feng_support/overlay_cards.h"

#include <cstdio>
#include <cstring>

#include "cmn/feng_support/fe_package_manager.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/overlay_banner.h"
#include "cmn/feng_support/overlay_clock.h"
#include "cmn/feng_support/overlay_manager.h"
#include "cmn/feng_support/overlay_services.h"
#include "cmn/feng_support/overlay_text.h"
#include "lib/cmn/feng/fe_object.h"
#include "lib/cmn/feng/fe_package.h"

namespace {

constexpr uint32_t kCardHideAfterUpdates = 2;
constexpr uint32_t kCardStartsLongAgo = 1000;
constexpr int kCardFields = 5;
constexpr int kCardSides = 2;
constexpr int kRecordWord = 904;
constexpr float kShortenedTime = 3.5f;

CTeamStatPackage* g_teamStat = nullptr;
CPlayerStatPackage* g_playerStat = nullptr;
CGameStarPackage* g_gameStar = nullptr;
CShootoutScorePackage* g_shootoutScore = nullptr;
CShootoutLinesPackage* g_shootoutLines = nullptr;
CFatiguePackage* g_fatigue[kCardSides] = {};
CPenaltyKillPackage* g_penaltyKill = nullptr;
bool g_teamStatShown = false, g_playerStatShown = false, g_gameStarShown = false, g_shootoutScoreShown = false,
     g_shootoutLinesShown = false, g_fatigueShown[kCardSides] = {}, g_penaltyKillShown = false;
// The penalty-kill triggers: shown for this man advantage, and the kind shown last.
bool g_advantageShown = true;
// Holds the kind of the last card that really came up; PK_OnManAdvantage shows the other one next.
// Starting at 0 makes kind 1 the first.
int g_lastKind = 0;

bool validCardSide(int side) { return side == 0 || side == 1; }
bool leagueGameType(int type) { return type >= 3 || type < 0; }

bool goalBannerShown() {
  const CMasterOverlayPackage* banner = CMasterOverlayPackage::Instance();
  return banner && banner->bannerShown;
}

void hideClockUnderCard() {
  if (CClockPackage* clock = CClockPackage::Instance()) clock->HideAll();
}

void setNumber(FEObject* object, int team, int player) {
  char text[16];
  OVERLAY_Format(text, sizeof text, OVERLAY_Services().Language() == 0 ? "#%i" : "%i",
                 {OVERLAY_Services().Number(team, player)});
  COverlayPackage::SetText(object, text);
}

void setValue(FEObject* object, const char* format, int value) {
  char text[24];
  std::snprintf(text, sizeof text, format, value);
  COverlayPackage::SetText(object, text);
}

void setReal(FEObject* object, const char* format, double value) {
  char text[24];
  std::snprintf(text, sizeof text, format, value);
  COverlayPackage::SetText(object, text);
}

// Character i of a word as a text of its own; past the word's end, nothing.
void setCharacters(FEObject* object, const char* word, std::initializer_list<size_t> at) {
  // Zeroing keeps the text terminated after the copied characters. With 8 bytes a list may name at
  // most 7 positions; the longest used here has 3.
  char text[8] = {};
  const size_t length = std::strlen(word);
  size_t n = 0;
  for (size_t i : at)
    if (i < length) text[n++] = word[i];
  COverlayPackage::SetText(object, text);
}

// The card's constructor sets the instance pointer, so it is read after Load. Callers must test
// for null, which they get when the load fails or no card has registered.
template <class Card>
Card* loadCard(OverlaySlotId slot, Card* (*instance)()) {
  if (!OVERLAY_Slot(slot).Load()) return nullptr;
  return instance();
}

}  // namespace

// The common card.

COverlayCard::COverlayCard(const char* packageName, const char* groupName, bool* shownFlag)
    : COverlayPackage(packageName), shown(shownFlag) {
  group = Lookup(groupName);
  *shown = true;
  // Together with the raised flag this lets Hide pass both of its guards: at update 5000 shownAt
  // becomes 4000, an age of 1000. Otherwise Hide would return at once and the new card would not
  // be hidden or put to sleep.
  shownAt = OVERLAY_UpdateCounter() - kCardStartsLongAgo;
  Hide();
}

// Ignores a card less than two updates old: begun at update 100, it stays at 101 and can be hidden
// from 102. Callers that depend on the result must read the flag again afterwards.
void COverlayCard::Hide() {
  if (!*shown || OVERLAY_UpdateCounter() - shownAt < kCardHideAfterUpdates) return;
  *shown = false;
  Script(group, "HIDE");
  Sleep();
  displayTime = 0.0f;
}

// Ends the card whatever its age, and unlike Hide does not put the package to sleep after starting
// the script.
void COverlayCard::Leave() {
  *shown = false;
  Script(group, "LEAVE");
  displayTime = 0.0f;
  shownAt = OVERLAY_UpdateCounter() - kCardStartsLongAgo;
}

void COverlayCard::Begin() {
  Wake();
  *shown = true;
  Script(group, "APPEAR");
  displayTime = 0.0f;
  shownAt = OVERLAY_UpdateCounter();
}

// Advances the card's time and tells whether its stay is over. Call it once per frame, since each
// call adds frameTime; a card that is down gains no time.
bool COverlayCard::Timed(float frameTime, float seconds) {
  if (!*shown) return false;
  displayTime += frameTime;
  return displayTime >= seconds;
}

void COverlayCard::SetLogo(FEObject* object, int team) {
  SetTexture(object, OVERLAY_Ovart(team == 1 ? OVERLAY_OVART_AWAY_LOGO : OVERLAY_OVART_HOME_LOGO));
}

void COverlayCard::LookupNumbered(FEObject** out, int count, const char* stem) {
  char name[48];
  for (int i = 0; i < count; ++i) {
    // Names count from 1 with two digits, so the stem TITLE and i = 0 ask for "TITLE 01".
    std::snprintf(name, sizeof name, "%s %02d", stem, i + 1);
    out[i] = Lookup(name);
  }
}

// Team statistics.

CTeamStatPackage::CTeamStatPackage(const char* packageName)
    : COverlayCard(packageName, "MENU GROUP", &g_teamStatShown) {
  title = Lookup("TITLE");
  gameTitle = Lookup("GAME TITLE");
  logo = Lookup("LOGO");
  LookupNumbered(titles, kCardFields, "TITLE");
  LookupNumbered(stats, kCardFields, "STAT");
  g_teamStat = this;
}

CTeamStatPackage::~CTeamStatPackage() {
  // A newer package may have registered already, and its pointer must survive. The flag is reset
  // in both cases.
  if (g_teamStat == this) g_teamStat = nullptr;
  g_teamStatShown = false;
}

CTeamStatPackage* CTeamStatPackage::Instance() { return g_teamStat; }
bool CTeamStatPackage::IsShown() { return g_teamStatShown; }

void CTeamStatPackage::Show(int team) {
  if (goalBannerShown() || g_teamStatShown || !validCardSide(team)) return;
  OverlayServices& match = OVERLAY_Services();
  // The record's heading word spells the columns' initials at characters 0, 2, 4 and 6-8.
  const char* record = OVERLAY_Word(kRecordWord);
  setCharacters(titles[0], record, {0});
  setCharacters(titles[1], record, {2});
  setCharacters(titles[2], record, {4});
  setCharacters(titles[3], record, {6, 7, 8});
  SetText(titles[4], OVERLAY_Word(55));
  int w = match.SeasonTeamStat(team, 0);
  const int l = match.SeasonTeamStat(team, 1), t = match.SeasonTeamStat(team, 2), o = match.SeasonTeamStat(team, 3);
  // With outcome 0 the win just earned is added here, on the footing that the season figures do
  // not hold it yet: a stored 10 shows as 11.
  if (match.PeriodEndOutcome() == 0 && match.Score(team) > match.Score(1 - team)) ++w;
  const int values[kCardFields - 1] = {w, l, t, o};
  for (int i = 0; i < kCardFields - 1; ++i) setValue(stats[i], "%d", values[i]);
  const int secondary = match.SecondaryGameType();
  // A win counts 2 points, or 3 in secondary types 3 and 5, while t and o count 1 each. With w 10,
  // t 2 and o 3 that is 25, or 35 with three-point wins.
  setValue(stats[4], "%d", o + w * (secondary == 3 || secondary == 5 ? 3 : 2) + t);
  Begin();
  SetText(gameTitle, OVERLAY_Word(45));
  SetText(title, match.TeamName(team));
  SetLogo(logo, team);
}

void CTeamStatPackage::Update(float frameTime) {
  if (!g_teamStatShown) return;
  displayTime += frameTime;
  // Hide may decline a very young card, and a successful Hide lowers the flag. Testing the flag
  // again below keeps Leave from running on a card that is already hidden.
  if (goalBannerShown()) Hide();
  if (g_teamStatShown && displayTime > kStays) Leave();
}

// Player statistics.

int CARDS_SaveRatio(int goalsAgainst, int shots) {
  double r;
  if (shots <= 0) {
    r = goalsAgainst > 0 ? 0.0 : 1.0;
  } else {
    const double share = static_cast<double>(goalsAgainst) / shots;
    r = share > 1.0 ? 0.0 : 1.0 - share;
  }
  return static_cast<int>(r * 1000.0);
}

CPlayerStatPackage::CPlayerStatPackage(const char* packageName)
    : COverlayCard(packageName, "MENU GROUP", &g_playerStatShown) {
  title = Lookup("TITLE");
  gameTitle = Lookup("GAME TITLE");
  playerNumber = Lookup("PLAYER NUMBER");
  logo = Lookup("LOGO");
  portrait = Lookup("PORTRAIT");
  LookupNumbered(titles, kCardFields, "TITLE");
  LookupNumbered(stats, kCardFields, "STAT");
  g_playerStat = this;
}

CPlayerStatPackage::~CPlayerStatPackage() {
  if (g_playerStat == this) g_playerStat = nullptr;
  g_playerStatShown = false;
}

CPlayerStatPackage* CPlayerStatPackage::Instance() { return g_playerStat; }
bool CPlayerStatPackage::IsShown() { return g_playerStatShown; }

void CPlayerStatPackage::Request(int team, int player, int mode) {
  if (goalBannerShown()) return;
  if (CPlayerStatPackage* card = loadCard(OVERLAY_SLOT_PLAYER_STAT, Instance)) card->Show(team, player, mode);
}

void CPlayerStatPackage::Show(int team, int player, int mode) {
  if (!validCardSide(team)) return;
  // A shown card is replaced: Hide clears it if it is old enough, and Begin restarts it in either
  // case. For skaters mode 0 shows the match, mode 1 the season with the match added.
  if (g_playerStatShown) Hide();
  OverlayServices& match = OVERLAY_Services();
  const bool goalie = OVERLAY_IsGoalie(player);
  if (goalie && mode == 0) mode = 1;
  Begin();
  char text[96];
  OVERLAY_Format(text, sizeof text, "%s %s", {match.FirstName(team, player), match.LastName(team, player)});
  SetText(title, text);
  setNumber(playerNumber, team, player);
  SetLogo(logo, team);
  static constexpr int kGoalieWords[kCardFields] = {94, 220, 106, 109, 105};
  static constexpr int kSkaterWords[kCardFields] = {53, 54, 55, 56, 537};
  SetText(gameTitle, OVERLAY_Word(goalie ? 692 : 43));
  for (int i = 0; i < kCardFields; ++i) SetText(titles[i], OVERLAY_Word(goalie ? kGoalieWords[i] : kSkaterWords[i]));
  auto season = [&](int kind) { return match.SeasonStat(team, player, kind, 0); };
  auto game = [&](int kind) { return match.MatchStat(team, player, kind); };
  if (goalie) {
    int v[kCardFields] = {season(1), season(8), season(12), season(13), season(11)};
    // Adds the finished match to the season counts: v[0] of 20 and v[1] of 11 become 21 and 12
    // after a win, and v[4] gains one if the match is in its shootout.
    if (match.PeriodEndOutcome() == 0 && game(6)) {
      ++v[0];
      if (match.Score(team) > match.Score(1 - team)) ++v[1];
      if (match.InShootout()) ++v[4];
    }
    // Two ratios cannot be added, so the season and match counts are summed first: 100 + 2 against
    // on 1000 + 30 shots gives 900, shown as 0.900.
    v[3] = CARDS_SaveRatio(season(6) + game(4), season(7) + game(5));
    setValue(stats[0], "%d", v[0]);
    setValue(stats[1], "%d", v[1]);
    setReal(stats[2], "%2.2f", v[2] * 0.01);
    setReal(stats[3], "%1.3f", v[3] * 0.001);
    setValue(stats[4], "%d", v[4]);
  } else {
    const int g = game(1), a = game(2);
    // The third value is the sum of the first two. Mode 1 builds it again from the new totals: 12
    // + 2 goals and 9 + 1 assists give 24.
    int v[kCardFields] = {g, a, g + a, game(5), game(4)};
    if (mode == 1) {
      v[0] = season(3) + g;
      v[1] = season(4) + a;
      v[2] = v[0] + v[1];
      v[3] = season(8) + game(5);
      v[4] = season(7) + game(4);
    }
    static constexpr const char* kFormats[kCardFields] = {"%d", "%d", "%d", "%+d", "%d"};
    for (int i = 0; i < kCardFields; ++i) setValue(stats[i], kFormats[i], v[i]);
  }
  // Portraits come with the HUD art: until then the portrait keeps no picture.
  SetTexture(portrait, nullptr);
  displayTime = 0.0f;
  shownAt = OVERLAY_UpdateCounter();
}

void CPlayerStatPackage::Update(float frameTime) {
  if (!g_playerStatShown) return;
  displayTime += frameTime;
  if (goalBannerShown()) Hide();
  if (g_playerStatShown && displayTime > kStays) Leave();
}

// Stars of the game.

CGameStarPackage::CGameStarPackage(const char* packageName)
    : COverlayCard(packageName, "MENU GROUP", &g_gameStarShown) {
  logo = Lookup("LOGO");
  inner = Lookup("Group");
  star = Lookup("GAME_STAR");
  title = Lookup("TITLE");
  playerNumber = Lookup("PLAYER NUMBER");
  playerName = Lookup("PLAYER NAME");
  statTitles[0] = Lookup("GOAL TITLE");
  statTitles[1] = Lookup("ASSIST TITLE");
  statTitles[2] = Lookup("PLUS MINUS TITLE");
  statValues[0] = Lookup("GOAL STAT");
  statValues[1] = Lookup("ASSIST STAT");
  statValues[2] = Lookup("PLUS MINUS STAT");
  portrait = Lookup("PORTRAIT");
  g_gameStar = this;
}

CGameStarPackage::~CGameStarPackage() {
  if (g_gameStar == this) g_gameStar = nullptr;
  g_gameStarShown = false;
}

CGameStarPackage* CGameStarPackage::Instance() { return g_gameStar; }
bool CGameStarPackage::IsShown() { return g_gameStarShown; }

// Unloads the star card's package, but only once Hide has taken effect. The slot is told to forget
// the package whether or not there is a manager to unload it.
void CGameStarPackage::HideAndUnload() {
  if (!g_gameStar) return;
  g_gameStar->Hide();
  // A star shown within the last two updates stays.
  if (g_gameStarShown) return;
  COverlayPackageSlot& slot = OVERLAY_Slot(OVERLAY_SLOT_GAME_STAR);
  if (CFEngPackageManager* manager = CFEngPackageManager::Instance()) manager->UnloadByName(slot.name);
  slot.Forget();
}

void CGameStarPackage::Show(int team, int player, int which) {
  // The last argument indexes the kStars table, so values outside 0 to 2 must stop here. While a
  // star is up another one is refused, not queued.
  if (g_gameStarShown || !validCardSide(team) || which < 0 || which > 2) return;
  OverlayServices& match = OVERLAY_Services();
  Begin();
  static constexpr const char* kStars[] = {"SET FIRST", "SET SECOND", "SET THIRD"};
  Script(star, kStars[which]);
  SetLogo(logo, team);
  SetText(playerName, match.LastName(team, player));
  setNumber(playerNumber, team, player);
  if (OVERLAY_IsGoalie(player)) {
    static constexpr int kWords[] = {52, 74, 109};
    const int s = match.MatchStat(team, player, 4), n = match.MatchStat(team, player, 5);
    // Whole percent of shots stopped, multiplied before dividing to keep the digits: 2 past on 30
    // gives 2800 / 30 = 93. Zero shots gives 0 and avoids a division by zero.
    const int values[] = {s, n, n > 0 ? (n - s) * 100 / n : 0};
    for (int i = 0; i < 3; ++i) {
      Script(statTitles[i], "SIZE 2");
      SetText(statTitles[i], OVERLAY_Word(kWords[i]));
      setValue(statValues[i], "%d", values[i]);
    }
  } else {
    static constexpr int kWords[] = {53, 54, 56};
    static constexpr int kKinds[] = {1, 2, 5};
    static constexpr const char* kFormats[] = {"%d", "%d", "%+d"};
    for (int i = 0; i < 3; ++i) {
      Script(statTitles[i], "SIZE 1");
      SetText(statTitles[i], OVERLAY_Word(kWords[i]));
      setValue(statValues[i], kFormats[i], match.MatchStat(team, player, kKinds[i]));
    }
  }
  SetTexture(portrait, nullptr);
  SetText(title, OVERLAY_Word(667 + which));
}

void CGameStarPackage::Update(float frameTime) {
  if (!Timed(frameTime, kStays)) return;
  // Lowering the flag stops Timed from counting, so LEAVE is started once; the next Begin resets
  // displayTime.
  g_gameStarShown = false;
  Script(group, "LEAVE");
}

// The shootout score board.

CShootoutScorePackage::CShootoutScorePackage(const char* packageName)
    : COverlayCard(packageName, "SHOOTOUT GROUP", &g_shootoutScoreShown) {
  title = Lookup("TITLE");
  homeLogo = Lookup("HOME LOGO");
  awayLogo = Lookup("AWAY LOGO");
  LookupNumbered(cells[0], kAttempts, "HOME");
  LookupNumbered(cells[1], kAttempts, "AWAY");
  g_shootoutScore = this;
}

CShootoutScorePackage::~CShootoutScorePackage() {
  if (g_shootoutScore == this) g_shootoutScore = nullptr;
  g_shootoutScoreShown = false;
}

CShootoutScorePackage* CShootoutScorePackage::Instance() { return g_shootoutScore; }

void CShootoutScorePackage::Show() {
  if (g_shootoutScoreShown) return;
  // The loaded board shows a scored attempt in its first away cell and a missed one in its first home cell.
  if (!picturesKept) {
    // Read once, at the first showing, because the loop below overwrites handleA in these same
    // cells. Reading them again later could pick up the wrong picture.
    scoredPicture = cells[1][0] ? cells[1][0]->handleA : 0;
    missedPicture = cells[0][0] ? cells[0][0]->handleA : 0;
    picturesKept = true;
  }
  Begin();
  SetText(title, OVERLAY_Word(479));
  SetLogo(homeLogo, 0);
  SetLogo(awayLogo, 1);
  for (int team = 0; team < kCardSides; ++team) {
    for (int round = 0; round < kAttempts; ++round) {
      FEObject* cell = cells[team][round];
      // Mark 1 is a scored attempt and 2 a missed one; other values hide the cell.
      const int mark = OVERLAY_Services().ShootoutMark(team, round);
      SetVisible(cell, mark == 1 || mark == 2);
      if (cell && (mark == 1 || mark == 2)) {
        cell->handleA = mark == 1 ? scoredPicture : missedPicture;
        cell->flags |= FEOBJ_CHANGED;
      }
    }
  }
}

void CShootoutScorePackage::Update(float frameTime) {
  if (Timed(frameTime, kStays)) Leave();
}

// The shootout line-up.

CShootoutLinesPackage::CShootoutLinesPackage(const char* packageName)
    : COverlayCard(packageName, "MENU GROUP", &g_shootoutLinesShown) {
  gameTitle = Lookup("GAME TITLE");
  homeLogo = Lookup("HOME LOGO");
  awayLogo = Lookup("AWAY LOGO");
  LookupNumbered(players, 2 * kShooters, "PLAYER");
  g_shootoutLines = this;
}

CShootoutLinesPackage::~CShootoutLinesPackage() {
  if (g_shootoutLines == this) g_shootoutLines = nullptr;
  g_shootoutLinesShown = false;
}

CShootoutLinesPackage* CShootoutLinesPackage::Instance() { return g_shootoutLines; }

void CShootoutLinesPackage::Show() {
  if (g_shootoutLinesShown) return;
  OverlayServices& match = OVERLAY_Services();
  Begin();
  SetText(gameTitle, OVERLAY_Word(761));
  SetLogo(homeLogo, 0);
  SetLogo(awayLogo, 1);
  // The away shooters fill the first five rows, the home shooters the last five.
  for (int i = 0; i < kShooters; ++i) {
    // A negative shooter means an unfilled place. Its row is set to an empty text so that no name
    // from an earlier showing stays.
    const int home = match.ShootoutShooter(0, i), away = match.ShootoutShooter(1, i);
    SetText(players[kShooters + i], home < 0 ? "" : match.LastName(0, home));
    SetText(players[i], away < 0 ? "" : match.LastName(1, away));
  }
}

// Tired lines.

CFatiguePackage::CFatiguePackage(const char* packageName, int fatigueSide)
    : COverlayCard(packageName, fatigueSide ? "AWAY FATIGUE GROUP" : "HOME FATIGUE GROUP",
                   &g_fatigueShown[fatigueSide ? 1 : 0]),
      side(fatigueSide ? 1 : 0) {
  // From here side is 0 or 1 and can index the arrays. The base class was given the parameter
  // instead, because it is built before side exists.
  logo = Lookup(side ? "AWAY LOGO" : "HOME LOGO");
  titleText = Lookup(side ? "AWAY FATIGUED TITLE" : "HOME FATIGUED TITLE");
  line = Lookup(side ? "AWAY LINE FATIGUED" : "HOME LINE FATIGUED");
  bar.Init(Lookup(side ? "AWAY BAR FATIGUED" : "HOME BAR FATIGUED"), true, 1.0f);
  g_fatigue[side] = this;
}

CFatiguePackage::~CFatiguePackage() {
  if (g_fatigue[side] == this) g_fatigue[side] = nullptr;
  g_fatigueShown[side] = false;
}

CFatiguePackage* CFatiguePackage::Instance(int fatigueSide) {
  return validCardSide(fatigueSide) ? g_fatigue[fatigueSide] : nullptr;
}

bool CFatiguePackage::IsShown(int fatigueSide) { return validCardSide(fatigueSide) && g_fatigueShown[fatigueSide]; }

// Brings up one side's card unless it is already up or that side's menu or line panel is open. It
// carries out the steps of Begin itself, and the away card also takes the clock down.
void CFatiguePackage::Request(int fatigueSide) {
  if (!validCardSide(fatigueSide)) return;
  if (!OVERLAY_Slot(fatigueSide ? OVERLAY_SLOT_FATIGUED_AWAY : OVERLAY_SLOT_FATIGUED_HOME).Load()) return;
  CFatiguePackage* card = Instance(fatigueSide);
  if (!card || g_fatigueShown[fatigueSide] || GMIsSideMenuOpen(fatigueSide) ||
      CLineChangePackage::PanelUp(fatigueSide))
    return;
  card->Wake();
  Script(card->group, "APPEAR");
  SetText(card->titleText, OVERLAY_Word(143));
  card->SetLogo(card->logo, fatigueSide);
  SetText(card->line, LINECHANGE_LineName(fatigueSide));
  card->bar.Set(LINECHANGE_LineEnergy(fatigueSide));
  g_fatigueShown[fatigueSide] = true;
  card->displayTime = 0.0f;
  card->shownAt = OVERLAY_UpdateCounter();
  if (fatigueSide == 1) hideClockUnderCard();
}

// Works without the two-update hold of Hide, and also when the card is not shown.
void CFatiguePackage::HideSide(int fatigueSide) {
  CFatiguePackage* card = Instance(fatigueSide);
  if (!card) return;
  Script(card->group, "HIDE");
  g_fatigueShown[fatigueSide] = false;
  card->Sleep();
}

void CFatiguePackage::Update(float frameTime) {
  if (!Timed(frameTime, kStays)) return;
  Script(group, "LEAVE");
  *shown = false;
}

// Power play and penalty kill.

CPenaltyKillPackage::CPenaltyKillPackage(const char* packageName)
    : COverlayCard(packageName, "MENU GROUP", &g_penaltyKillShown) {
  logo = Lookup("LOGO");
  underlay = Lookup("UNDERLAY");
  title = Lookup("TITLE");
  fraction = Lookup("FRACTION");
  percent = Lookup("PERCENT");
  list = Lookup("LIST");
  rank = Lookup("RANK");
  g_penaltyKill = this;
}

CPenaltyKillPackage::~CPenaltyKillPackage() {
  if (g_penaltyKill == this) g_penaltyKill = nullptr;
  g_penaltyKillShown = false;
}

CPenaltyKillPackage* CPenaltyKillPackage::Instance() { return g_penaltyKill; }
bool CPenaltyKillPackage::IsShown() { return g_penaltyKillShown; }

void CPenaltyKillPackage::Show(int team, int shownKind) {
  if (g_penaltyKillShown || !validCardSide(team) || (shownKind != 0 && shownKind != 1)) return;
  OverlayServices& match = OVERLAY_Services();
  const OverlayPowerPlays record = match.PowerPlays(team);
  // Kind 0 needs a power play in this match, kind 1 a short-handed spell. Returning before
  // g_lastKind is set means a refused card does not count in the alternation of PK_OnManAdvantage.
  if ((shownKind == 0 && record.chances <= 0) || (shownKind == 1 && record.timesShort <= 0)) return;
  kind = shownKind;
  g_lastKind = shownKind;
  Begin();
  Script(underlay, kind == 0 ? "POWERPLAY" : "PENALTYKILL");
  SetLogo(logo, team);
  SetText(list, match.TeamName(team));
  const int secondary = match.SecondaryGameType();
  // Season figures are added in league game types, except with secondary types 3 to 5. Elsewhere
  // s1 and s2 are zero and the card covers the match alone.
  const bool season = leagueGameType(match.GameType()) && (secondary < 3 || secondary > 5);
  const int s1 = season ? match.SeasonTeamStat(team, kind == 0 ? 12 : 16) : 0;
  const int s2 = season ? match.SeasonTeamStat(team, kind == 0 ? 13 : 17) : 0;
  const char* label = OVERLAY_Word(season ? 1293 : 373);
  char text[128];
  OVERLAY_Format(text, sizeof text, "%s - %s", {OVERLAY_Word(kind == 0 ? 343 : 486), label});
  SetText(title, text);
  int done, chances;
  // The power play counts goals: 1 + 20 out of 4 + 96 chances is 21/100. The penalty kill counts
  // what was survived: 3 + 97 times short, less 1 and 15 goals against, is 84/100.
  if (kind == 0) {
    done = record.goals + s1;
    chances = record.chances + s2;
  } else {
    chances = record.timesShort + s2;
    done = chances - record.goalsAgainstShort - s1;
  }
  OVERLAY_Format(text, sizeof text, "%d/%d", {done, chances});
  SetText(fraction, text);
  // Integer division cuts the percentage, so 2 of 3 shows 66%. A divisor below 1 is raised to 1 to
  // avoid dividing by zero.
  OVERLAY_Format(text, sizeof text, "%d%c", {done * 100 / (chances < 1 ? 1 : chances), '%'});
  SetText(percent, text);
  const int place = match.SeasonTeamStat(team, kind == 0 ? 21 : 22);
  // The buffer still holds the percentage; emptying it leaves the rank blank when the place is 0.
  text[0] = 0;
  // Places 1 to 29 have words of their own, 153 to 181; another non-zero place is written as
  // digits.
  if (place >= 1 && place <= 29) {
    OVERLAY_Format(text, sizeof text, OVERLAY_Word(1167), {OVERLAY_Word(152 + place)});
  } else if (place != 0) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", place);
    OVERLAY_Format(text, sizeof text, OVERLAY_Word(1167), {number});
  }
  SetText(rank, text);
}

// Takes the card down at once, without the age test that Hide applies.
void CPenaltyKillPackage::HideCard() {
  if (!g_penaltyKillShown) return;
  Script(group, "HIDE");
  g_penaltyKillShown = false;
  Sleep();
}

void CPenaltyKillPackage::Update(float frameTime) {
  if (Timed(frameTime, kStays)) Leave();
}

// With the flag raised, an uneven count right after the reset shows nothing: the sides must first
// be reported even, which lowers the flag.
void PK_ResetAdvantage() {
  g_advantageShown = true;
  g_lastKind = 0;
}

// Offers one card per man advantage and alternates the kind. With last kind 0 and home 5 against
// away 4, kind 1 goes to team 1, the short side; once that card has come up, the next advantage
// picks kind 0 for the side with more skaters.
void PK_OnManAdvantage() {
  OverlayServices& match = OVERLAY_Services();
  const int home = match.SkatersOnIce(0), away = match.SkatersOnIce(1);
  if (home == away) {
    g_advantageShown = false;
    return;
  }
  if (g_advantageShown) return;
  // Raised before the load and Show, so a card that fails to come up is not tried again until the
  // numbers have been even.
  g_advantageShown = true;
  const int more = home > away ? 0 : 1;
  const int shownKind = g_lastKind == 1 ? 0 : 1;
  const int team = shownKind == 0 ? more : 1 - more;
  if (!OVERLAY_Slot(OVERLAY_SLOT_PENALTY_KILL).Load() || !g_penaltyKill) return;
  g_penaltyKill->Show(team, shownKind);
}

void PK_OnShorten() {
  // Moves a shown card's time to 3.5 seconds, so that Update lets it leave after what remains of
  // kStays from there.
  if (g_penaltyKill && g_penaltyKillShown) g_penaltyKill->displayTime = kShortenedTime;
}
