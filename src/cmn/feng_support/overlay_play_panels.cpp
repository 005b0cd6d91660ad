/*
 * Drives four panels shown during play: the fight prompts, the quick plays, the line changes and
 * the music tab. Each constructor looks up its named objects and registers itself in a file-scope
 * pointer, through which the static calls reach it; the destructor withdraws it. Showing a panel
 * wakes its package, fills in words, logos or bars and starts a script. Fights and quick plays
 * hold both sides in one package, so they track each side with a flag besides the package's asleep
 * bit. The panels also make room for one another: a quick play displaces the fight prompt of its
 * side, and several hide the clock.
 */
#include "cmn/feng_support/overlay_play_panels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/song_info.h"
#include "cmn/feng_support/art_groups.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/overlay_clock.h"
#include "cmn/feng_support/overlay_manager.h"
#include "cmn/feng_support/overlay_services.h"
#include "cmn/feng_support/overlay_text.h"
#include "lib/cmn/feng/fe_object.h"
#include "lib/cmn/feng/fe_package.h"
#include "lib/cmn/feng/fe_types.h"
#include "platform/text/name_hash.h"

namespace {

constexpr int kPanelSides = 2;
constexpr int kFightTextureRow = 4;
constexpr int kLastPlay = 4;
// Play n is read downwards from these two: offensive plays 0 to 4 are words 1119 to 1115,
// defensive ones 1124 to 1120.
constexpr int kOffensivePlayWord = 1119;
constexpr int kDefensivePlayWord = 1124;
constexpr int kDefensiveTitleWord = 1125;
constexpr int kOffensiveTitleWord = 1126;
constexpr int kExtraLineWord = 985;
constexpr int kFirstLineWord = 114;
constexpr int kPowerPlayFirstLineWord = 121;
constexpr int kShortFirstLineWord = 123;
constexpr int kLastNamedLine = 3;
constexpr float kFullEnergy = 4096.0f;
constexpr uint32_t kPanelHideAfterUpdates = 2;
constexpr int kNowPlayingWord = 1294;
constexpr int kTabSizes = 3;
constexpr const char* kAwayLineChange = "LINE_CHANGE_AWAY_temp.fng";

CFightPackage* g_fight = nullptr;
CQuickPlaysPackage* g_quickPlays = nullptr;
CLineChangePackage* g_lineChange[kPanelSides] = {};
CMusicTrackPackage* g_musicTab = nullptr;
// Kept outside the objects so that the static Shown calls can answer while no package is loaded.
bool g_fightShown[kPanelSides] = {};
bool g_quickPlayShown[kPanelSides] = {};

bool validPanelSide(int side) { return side == 0 || side == 1; }

// "HOME <rest>" or "AWAY <rest>".
const char* sideName(char* out, size_t capacity, int side, const char* rest) {
  std::snprintf(out, capacity, "%s %s", side ? "AWAY" : "HOME", rest);
  return out;
}

void hideClockUnderPanel() {
  if (CClockPackage* clock = CClockPackage::Instance()) clock->HideAll();
}

CTexture* sideLogo(int side) { return OVERLAY_Ovart(side ? OVERLAY_OVART_AWAY_LOGO : OVERLAY_OVART_HOME_LOGO); }

// The art-group-4 picture of the language: "<stem>_SWE", "_GER", "_FIN", "_FRE", "_ENG" for any other.
CTexture* languageTexture(const char* stem) {
  static const char* const kSuffixes[] = {"ENG", "SWE", "GER", "FIN", "FRE"};
  const int language = OVERLAY_Services().Language();
  // Language 2 with the stem "FIGHT" looks up "FIGHT_GER"; 0 and numbers outside the table use the
  // first entry.
  const char* suffix = language >= 1 && language <= 4 ? kSuffixes[language] : kSuffixes[0];
  char name[32];
  std::snprintf(name, sizeof name, "%s_%s", stem, suffix);
  return ArtGroups_FindTexture(kFightTextureRow, NameHash(name));
}

}  // namespace

// Takes the bar's current position and width as those of a full bar, so it must run before the
// first Set; run again later, it would take a shortened bar for a full one.
void OverlayEnergyBar::Init(FEObject* barObject, bool withColour, float start) {
  object = barObject;
  colour = withColour;
  if (object && object->props) {
    baseX = object->Floats(FEPROPERTY_OFFSETS[FEPROPERTY_POSITION])[0];
    fullWidth = object->Floats(FEPROPERTY_OFFSETS[FEPROPERTY_SIZE])[0];
  }
  Set(start);
}

// Shrinks the bar while holding its left edge, the position being its centre. With a full width of
// 100 at x 50, the value 0.4 gives width 40 at 50 - 60 * 0.5 = 20, so the left edge stays at 0.
// The value is not clamped: above 1 the bar outgrows its full width.
void OverlayEnergyBar::Set(float v) {
  value = v;
  if (!object || !object->props) return;
  float size[3], position[3];
  std::memcpy(size, object->Floats(FEPROPERTY_OFFSETS[FEPROPERTY_SIZE]), sizeof size);
  std::memcpy(position, object->Floats(FEPROPERTY_OFFSETS[FEPROPERTY_POSITION]), sizeof position);
  size[0] = v * fullWidth;
  position[0] = baseX - (fullWidth - size[0]) * 0.5f;
  object->SetSize(size, false);
  object->SetPosition(position, false);
  if (!colour) return;
  // The upper bound is exclusive and the lower inclusive: exactly 0.75 and exactly 0.4 both give
  // "SET 02".
  COverlayPackage::Script(object, v > 0.75f ? "SET 01" : v >= 0.4f ? "SET 02" : "SET 03");
}

// Fight prompts.

CFightPackage::CFightPackage(const char* packageName) : COverlayPackage(packageName) {
  char n[48];
  for (int side = 0; side < kPanelSides; ++side) {
    group[side] = Lookup(sideName(n, sizeof n, side, "FIGHT GROUP"));
    logo[side] = Lookup(sideName(n, sizeof n, side, "LOGO"));
    button[side] = Lookup(sideName(n, sizeof n, side, "BUTTON"));
    text[side] = Lookup(sideName(n, sizeof n, side, "FIGHT TEXT"));
    fighter[side] = Lookup(sideName(n, sizeof n, side, "FIGHTER"));
    // Script ignores a null object, so the constructor can run to its end after a failed lookup
    // and leave the refusal to the factory.
    Script(button[side], "HIDE");
    Script(group[side], "HIDE");
    g_fightShown[side] = false;
  }
  g_fight = this;
}

CFightPackage::~CFightPackage() {
  // Cleared only if it still points here, so that destroying an older instance does not withdraw a
  // newer one.
  if (g_fight == this) g_fight = nullptr;
  g_fightShown[0] = g_fightShown[1] = false;
}

CFightPackage* CFightPackage::Instance() { return g_fight; }

bool CFightPackage::Shown(int side) { return validPanelSide(side) && g_fightShown[side]; }

void CFightPackage::SetFighter(int side, int player) {
  if (!validPanelSide(side)) return;
  SetText(fighter[side], OVERLAY_Services().LastName(side, player));
}

// Sets both logos whichever side is asked for, and puts the side's text back to the plain picture,
// which removes a confirmation left from an earlier prompt.
void CFightPackage::SetTextures(int side) {
  SetTexture(logo[0], sideLogo(0));
  SetTexture(logo[1], sideLogo(1));
  SetTexture(text[side], languageTexture("FIGHT"));
}

// Does nothing for a side already up, so a repeated request does not overwrite the confirmation
// picture.
void CFightPackage::ShowSide(int side) {
  if (!validPanelSide(side) || g_fightShown[side]) return;
  Wake();
  SetTextures(side);
  Script(group[side], "SHOW");
  g_fightShown[side] = true;
  hideClockUnderPanel();
}

// Brings the side up first if it was not shown. The confirmation picture has to come last, because
// ShowSide and SetTextures both write the plain one into the same object.
void CFightPackage::ConfirmSide(int side) {
  if (!validPanelSide(side) || confirmed[side]) return;
  ShowSide(side);
  SetTextures(side);
  SetTexture(text[side], languageTexture("FIGHT_CONFIRM"));
  confirmed[side] = true;
}

// Leaves the package awake, since the other side may still be up; HideAll is what puts it to
// sleep. Clearing confirmed lets the next prompt be confirmed again.
void CFightPackage::HideSide(int side) {
  if (!validPanelSide(side) || !g_fightShown[side]) return;
  Script(group[side], "HIDE");
  g_fightShown[side] = false;
  confirmed[side] = false;
}

void CFightPackage::HideAll() {
  HideSide(0);
  HideSide(1);
  Sleep();
}

// Only the prompt on the quick play's own side gives way; the opposite one stays.
void CFightPackage::Update(float) {
  for (int side = 0; side < kPanelSides; ++side)
    if (g_fightShown[side] && CQuickPlaysPackage::Shown(side)) HideSide(side);
}

// Quick plays.

CQuickPlaysPackage::CQuickPlaysPackage(const char* packageName) : COverlayPackage(packageName) {
  // rest needs a buffer of its own: sideName prints it into n, and snprintf must not read from the
  // buffer it writes.
  char n[48], rest[32];
  for (int side = 0; side < kPanelSides; ++side) {
    group[side] = Lookup(sideName(n, sizeof n, side, "OFFENCE PLAY"));
    logo[side] = Lookup(sideName(n, sizeof n, side, "LOGO"));
    for (int i = 0; i < kCircles; ++i) {
      // The objects count from 1, so index 0 on the away side is "AWAY CIRCLE 01".
      std::snprintf(rest, sizeof rest, "CIRCLE %02d", i + 1);
      circle[side][i] = Lookup(sideName(n, sizeof n, side, rest));
    }
    arrowLeft[side] = Lookup(sideName(n, sizeof n, side, "ARROW LEFT"));
    arrowRight[side] = Lookup(sideName(n, sizeof n, side, "ARROW RIGHT"));
    arrowTop[side] = Lookup(sideName(n, sizeof n, side, "ARROW TOP"));
    arrowBottom[side] = Lookup(sideName(n, sizeof n, side, "ARROW BOTTOM"));
    title[side] = Lookup(sideName(n, sizeof n, side, "QUICK PLAY TITLE"));
    play[side] = Lookup(sideName(n, sizeof n, side, "PLAY"));
    underlay[side] = Lookup(sideName(n, sizeof n, side, "UNDERLAY"));
    g_quickPlayShown[side] = false;
  }
  g_quickPlays = this;
}

CQuickPlaysPackage::~CQuickPlaysPackage() {
  if (g_quickPlays == this) g_quickPlays = nullptr;
  g_quickPlayShown[0] = g_quickPlayShown[1] = false;
}

CQuickPlaysPackage* CQuickPlaysPackage::Instance() { return g_quickPlays; }

bool CQuickPlaysPackage::Shown(int side) { return validPanelSide(side) && g_quickPlayShown[side]; }

// Animates the panel in only when it is not up yet; for a panel already shown it changes nothing,
// not even the display time.
void CQuickPlaysPackage::Appear(int side) {
  if (!validPanelSide(side) || g_quickPlayShown[side]) return;
  Wake();
  SetTexture(logo[0], sideLogo(0));
  SetTexture(logo[1], sideLogo(1));
  Script(group[side], "APPEAR");
  g_quickPlayShown[side] = true;
  displayTime[side] = 0.0f;
  hideClockUnderPanel();
}

void CQuickPlaysPackage::ShowPlay(int side, int n, bool defensive) {
  if (!validPanelSide(side)) return;
  Appear(side);
  mode[side] = defensive ? 1 : 0;
  // A defensive set steps left and right, an offensive one down and up.
  FEObject* back = defensive ? arrowLeft[side] : arrowBottom[side];
  FEObject* forward = defensive ? arrowRight[side] : arrowTop[side];
  // The arrows show where a step can still go: play 0 hides the back arrow, play 4 or higher the
  // forward one, and 1 to 3 keep both.
  Script(back, n == 0 ? "HIDE" : "ACTIVE");
  Script(forward, n >= kLastPlay ? "HIDE" : "ACTIVE");
  // The other axis is reset as well, so that changing between a defensive and an offensive set
  // leaves no active arrow behind.
  Script(defensive ? arrowTop[side] : arrowLeft[side], "INACTIVE");
  Script(defensive ? arrowBottom[side] : arrowRight[side], "INACTIVE");
  Script(underlay[side], defensive ? "DEFENSE" : "OFFENSE");
  SetText(title[side], OVERLAY_Word(defensive ? kDefensiveTitleWord : kOffensiveTitleWord));
  // A number outside 0 to 4 gets an empty name instead of a word that belongs to something else.
  const bool named = n >= 0 && n <= kLastPlay;
  SetText(play[side], named ? OVERLAY_Word((defensive ? kDefensivePlayWord : kOffensivePlayWord) - n) : "");
  // Lights the circles up to and including the play: n = 2 lights three and hides the rest, and a
  // negative n hides them all.
  for (int i = 0; i < kCircles; ++i) Script(circle[side][i], i <= n ? (defensive ? "DEF" : "OFF") : "HIDE");
  // Appear returns early for a panel already up, so the time is restarted here; each step keeps
  // the panel for another kShownSeconds.
  displayTime[side] = 0.0f;
}

void CQuickPlaysPackage::ShowDefensive(int side, int n) { ShowPlay(side, n, true); }

void CQuickPlaysPackage::ShowOffensive(int side, int n) { ShowPlay(side, n, false); }

// Does not call Sleep, because the package must stay awake for its "LEAVE" script to be seen. The
// shown flag drops at once, so Shown is already false while the panel animates out.
void CQuickPlaysPackage::Leave(int side) {
  if (!validPanelSide(side) || !g_quickPlayShown[side]) return;
  Script(group[side], "LEAVE");
  g_quickPlayShown[side] = false;
  displayTime[side] = 0.0f;
}

void CQuickPlaysPackage::Hide(int side) {
  if (!validPanelSide(side) || !g_quickPlayShown[side]) return;
  Script(group[side], "HIDE");
  g_quickPlayShown[side] = false;
  displayTime[side] = 0.0f;
  Sleep();
}

// Each side runs its own time, so one panel can leave while the other stays.
void CQuickPlaysPackage::Update(float frameTime) {
  for (int side = 0; side < kPanelSides; ++side) {
    if (!g_quickPlayShown[side]) continue;
    displayTime[side] += frameTime;
    if (displayTime[side] > kShownSeconds) Leave(side);
  }
}

// Line changes.

const char* LINECHANGE_LineName(int team) {
  OverlayServices& match = OVERLAY_Services();
  // A negative line is treated as the first, here and in LINECHANGE_LineEnergy, so the name and
  // the bar describe the same line.
  const int line = std::max(0, match.CurrentLine(team));
  // Tested before the strength, so a line past the fourth gets the extra word even on a power
  // play.
  if (line > kLastNamedLine) return OVERLAY_Word(kExtraLineWord);
  // The team must be 0 or 1, as 1 - team stands for the opponent.
  const int own = match.SkatersOnIce(team), other = match.SkatersOnIce(1 - team);
  if (own > other) return OVERLAY_Word(kPowerPlayFirstLineWord + (line == 0 ? 0 : 1));
  if (own < other) return OVERLAY_Word(kShortFirstLineWord + (line == 0 ? 0 : 1));
  return OVERLAY_Word(kFirstLineWord + line);
}

// Scales the energy to the fraction OverlayEnergyBar::Set expects: 3072 / 4096 gives 0.75.
float LINECHANGE_LineEnergy(int team) {
  OverlayServices& match = OVERLAY_Services();
  return static_cast<float>(match.LineEnergy(team, std::max(0, match.CurrentLine(team)))) / kFullEnergy;
}

CLineChangePackage::CLineChangePackage(const char* packageName, int panelSide)
    : COverlayPackage(packageName), side(panelSide) {
  char n[48], rest[32];
  group = Lookup(sideName(n, sizeof n, side, "GROUP"));
  line3Group = Lookup(sideName(n, sizeof n, side, "LINE 3 GROUP"));
  line4Group = Lookup(sideName(n, sizeof n, side, "LINE 4 GROUP"));
  arrow3 = Lookup(sideName(n, sizeof n, side, "ARROW 3"));
  arrow4 = Lookup(sideName(n, sizeof n, side, "ARROW 4"));
  for (int i = 0; i < 4; ++i) {
    std::snprintf(rest, sizeof rest, "LINE %d", i + 1);
    lines[i] = Lookup(sideName(n, sizeof n, side, rest));
  }
  topGroup = Lookup(sideName(n, sizeof n, side, "TOP GROUP"));
  logo = Lookup(sideName(n, sizeof n, side, "LOGO"));
  lineSelected = Lookup(sideName(n, sizeof n, side, "LINE SELECTED"));
  title = Lookup(sideName(n, sizeof n, side, "TITLE"));
  // The last bar is the one of the selected line, which Show fills; those before it are numbered
  // from "BAR 01".
  for (int i = 0; i < kBars; ++i) {
    if (i < kBars - 1)
      std::snprintf(rest, sizeof rest, "BAR %02d", i + 1);
    else
      std::snprintf(rest, sizeof rest, "BAR SELECTED");
    bars[i].Init(Lookup(sideName(n, sizeof n, side, rest)), true, 1.0f);
  }
  Script(group, "HIDE");
  Script(topGroup, "HIDE");
  Sleep();
  // A panel with a side other than 0 or 1 is built but not registered, so Instance does not return
  // it.
  if (validPanelSide(side)) g_lineChange[side] = this;
}

CLineChangePackage::~CLineChangePackage() {
  if (validPanelSide(side) && g_lineChange[side] == this) g_lineChange[side] = nullptr;
}

CLineChangePackage* CLineChangePackage::Instance(int panelSide) {
  return validPanelSide(panelSide) ? g_lineChange[panelSide] : nullptr;
}

// The side menu test sits here alone; calling Show directly brings the panel up even with that
// side's menu open.
void CLineChangePackage::Request(int panelSide) {
  if (GMIsSideMenuOpen(panelSide)) return;
  Show(panelSide);
}

void CLineChangePackage::HideUp() {
  Script(group, "HIDE");
  Script(topGroup, "HIDE");
  panelUp = false;
  Sleep();
}

void CLineChangePackage::Show(int panelSide) {
  CLineChangePackage* panel = Instance(panelSide);
  if (!panel) return;
  // A panel up for two updates or more is taken down first, so its groups start over; a sooner
  // repeat only refreshes it. The unsigned difference survives the counter's wrap: shown at
  // 0xFFFFFFFF and now 1 gives 2.
  if (panel->panelUp && OVERLAY_UpdateCounter() - panel->shownAt >= kPanelHideAfterUpdates) panel->HideUp();
  SetTexture(panel->logo, sideLogo(panelSide));
  Script(panel->topGroup, "LEAVE");
  SetVisible(panel->title, false);
  Script(panel->lineSelected, "SHOW");
  SetText(panel->lineSelected, LINECHANGE_LineName(panelSide));
  OverlayEnergyBar& selected = panel->bars[kBars - 1];
  selected.Set(LINECHANGE_LineEnergy(panelSide));
  SetVisible(selected.object, true);
  // Has to follow HideUp, whose Sleep would otherwise leave the refreshed panel hidden.
  panel->Wake();
  panel->panelUp = true;
  panel->shownAt = OVERLAY_UpdateCounter();
  // Only the away panel hides the clock; the home panel leaves it alone.
  if (panelSide == 1) hideClockUnderPanel();
}

void CLineChangePackage::HideNow(int panelSide) {
  CLineChangePackage* panel = Instance(panelSide);
  if (!panel) return;
  Script(panel->topGroup, "HIDE");
  panel->panelUp = false;
  panel->Sleep();
}

// Asks the package, while PanelUp reads the panel's own flag. The two can differ: a
// "SLEEP_PACKAGE" message sets the asleep bit but leaves panelUp as it was.
bool CLineChangePackage::IsHidden(int panelSide) {
  CLineChangePackage* panel = Instance(panelSide);
  return !panel || panel->IsAsleep();
}

bool CLineChangePackage::PanelUp(int panelSide) {
  CLineChangePackage* panel = Instance(panelSide);
  return panel && panel->panelUp;
}

// Repeated on each update because the away panel may come up after the music tab; the tab's
// constructor covers the opposite order.
void CLineChangePackage::Update(float) { MUSICTAB_KeepClearOfAwayPanel(); }

// The music tab.

int MUSICTAB_Size(const char* group, const char* song, const char* album) {
  const int songLength = static_cast<int>(std::strlen(song ? song : ""));
  // The longest text decides, and the song may be one character longer than the others: a group of
  // 17 characters needs size 2, a song of 17 still fits size 1. Null counts as empty; the -1 of an
  // empty song cannot win, as the other lengths are at least 0. Lengths are in bytes.
  const int n = std::max({static_cast<int>(std::strlen(group ? group : "")),
                          static_cast<int>(std::strlen(album ? album : "")), songLength - 1});
  return n >= 27 ? 3 : n >= 17 ? 2 : 1;
}

void MUSICTAB_KeepClearOfAwayPanel() {
  if (!g_musicTab || !CLineChangePackage::PanelUp(1)) return;
  COverlayPackage::Script(FE_FindObjectByName(kAwayLineChange, "CHYRON GROUP"), "POS 2");
}

CMusicTrackPackage::CMusicTrackPackage(const char* packageName) : COverlayPackage(packageName) {
  if (FEPackage* package = Package()) package->priority = kPriority;
  static const char* const kGroups[kTabSizes] = {"GROUP TEXT", "GROUP TEXT 2", "GROUP TEXT 3"};
  static const char* const kSongs[kTabSizes] = {"SONG TEXT", "SONG TEXT 2", "SONG TEXT 3"};
  static const char* const kAlbums[kTabSizes] = {"ALBUM TEXT", "ALBUM TEXT 2", "ALBUM TEXT 3"};
  for (int i = 0; i < kTabSizes; ++i) {
    groups[i] = Lookup(kGroups[i]);
    songs[i] = Lookup(kSongs[i]);
    albums[i] = Lookup(kAlbums[i]);
    // The texts of all three sizes start empty, because CallTab fills only those of the size it
    // picks.
    SetText(groups[i], "");
    SetText(songs[i], "");
    SetText(albums[i], "");
  }
  hideClockUnderPanel();
  // Looked up as optional, so a package without this object is not refused.
  vlex = LookupOptional("VLEX_TXT");
  SetText(vlex, OVERLAY_Word(kNowPlayingWord));
  // Must be set before the next call, which returns at once while there is no tab.
  g_musicTab = this;
  MUSICTAB_KeepClearOfAwayPanel();
}

// The package is going away, so the slot must drop its pointer, and the clock hidden by the
// constructor comes back. This also runs when the factory refuses the code, which undoes the
// hiding then too.
CMusicTrackPackage::~CMusicTrackPackage() {
  if (g_musicTab == this) g_musicTab = nullptr;
  OVERLAY_Slot(OVERLAY_SLOT_MUSIC_TRACK).Forget();
  if (CClockPackage* clock = CClockPackage::Instance()) clock->Appear();
}

CMusicTrackPackage* CMusicTrackPackage::Instance() { return g_musicTab; }

void CMusicTrackPackage::OnMessage(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package) {
  static const uint32_t kCallTab = NameHash("Call Tab");
  // The base goes first so that "SLEEP_PACKAGE" still works for this class.
  COverlayPackage::OnMessage(id, sender, mask, package);
  if (id == kCallTab && package == Package()) CallTab();
}

// Picks the size from the current song, announces it to the package and fills the matching texts:
// size 2 sends "CALL TAB 2" and writes to index 1, "GROUP TEXT 2" and its companions.
void CMusicTrackPackage::CallTab() {
  const char* group = CSongInfo::GetGroup();
  const char* song = CSongInfo::GetSong();
  const char* album = CSongInfo::GetAlbum();
  const int size = MUSICTAB_Size(group, song, album);
  char message[16];
  std::snprintf(message, sizeof message, "CALL TAB %d", size);
  SendMessage(NameHash(message), nullptr, ~0u);
  SetText(groups[size - 1], group);
  SetText(albums[size - 1], album);
  SetText(songs[size - 1], song);
  SetText(vlex, OVERLAY_Word(kNowPlayingWord));
}

void CMusicTrackPackage::Update(float) { GMMoveSideMenu1(); }

// Load hands a newly opened package over asleep, so the bit is cleared here to show it; a tab that
// is loaded but asleep is woken the same way. Null when the package cannot be opened.
FEPackage* GetVlexIngamePackage() {
  FEPackage* package = OVERLAY_Slot(OVERLAY_SLOT_MUSIC_TRACK).Load();
  if (package) package->flags &= static_cast<uint8_t>(~FEPKG_ASLEEP);
  return package;
}

// An awake tab stays loaded, so the release has to be asked for again once it has gone to sleep.
void ReleaseVlexIngamePackage() {
  COverlayPackageSlot& slot = OVERLAY_Slot(OVERLAY_SLOT_MUSIC_TRACK);
  if (slot.Loaded()) slot.UnloadIfAsleep();
}
