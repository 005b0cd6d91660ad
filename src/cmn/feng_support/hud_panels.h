#pragma once
// The HUD's plain 2D panels: the table of panel kinds that the HUD channels
// open, and the measures and texts their draw routines share (the bar's fill
// and colour, the fatigue line's word, the shot speed, the shootout board's
// columns, the leading side, the screenshot notice's shortened path).

#include <cstddef>
#include <cstdint>

enum class HudPanelRoutine { kNone, kFatigue, kNotice, kShootoutLines, kShootoutScore, kPeriodSummary, kMessageBox };

struct HudPanelKind {
  int32_t originX, originY;  // where the 2D item sits
  int32_t drawX, drawY;      // where the routine draws
  int32_t width, height;     // -1: not used
  HudPanelRoutine routine;
  int32_t layer;
  int32_t flag;
  int32_t side;  // 0 right-hand or home, 1 left-hand or away, 2 centre
};

constexpr int HUDPANEL_KINDS = 35;

// The row of a kind that events open; null for the rows no event opens and
// for kinds outside the table.
const HudPanelKind* HUDPANEL_Kind(int kind);

// Colours of the panels (ARGB).
constexpr uint32_t HUDPANEL_TITLE_YELLOW = 0xFFFFFF00u;
constexpr uint32_t HUDPANEL_TEXT_WHITE = 0xFFFFFFFFu;
constexpr uint32_t HUDPANEL_HEADING_GOLD = 0xFFFFD400u;
constexpr uint32_t HUDPANEL_NAME_BLUE = 0xFF5EAFF2u;
constexpr uint32_t HUDPANEL_FILL = 0xC0101010u;
constexpr uint32_t HUDPANEL_BAR_GREEN = 0xFF02A906u;
constexpr uint32_t HUDPANEL_BAR_YELLOW = 0xFFFFE502u;
constexpr uint32_t HUDPANEL_BAR_ORANGE = 0xFFFF4F02u;
constexpr uint32_t HUDPANEL_BAR_RED = 0xFFCA0C07u;

// A bar's inside: the fill width (value % of the inner width less 2), the
// tick spacing q = (inner width - 2) / 4, and the fill colour: the given one,
// or by the fill's pixels against q, 2q and 3q (green above 3q, yellow above
// 2q, orange above q, else red).
struct HudBarFill {
  int32_t fillWidth;
  int32_t tick;
  uint32_t colour;
};
HudBarFill HUDPANEL_BarFill(int32_t innerWidth, int32_t value, const uint32_t* colour);

// The word naming a team's current line: 114 + line for lines 0 to 3, 985 beyond.
int HUDPANEL_FatigueLineWord(int line);

// The shot-speed notice: word 958 with the speed for language 0, word 959
// with the speed x 1.6 truncated for any other.
struct HudShotSpeed {
  int word;
  int value;
};
HudShotSpeed HUDPANEL_ShotSpeed(int speed, int language);

// The shootout score board's attempt columns: six from x 294 when attempt 5
// of either team has a mark, else five from x 328; 38 apart.
struct HudShootoutColumns {
  int count;
  int firstX;
  int spacing;
};
HudShootoutColumns HUDPANEL_ShootoutColumns(bool awayFifthMarked, bool homeFifthMarked);
// The heading word of column i: 153 + i, 137 past the fifth.
int HUDPANEL_ShootoutHeadingWord(int column);
// Side 0 (home) when its score is higher, else 1 (away; also on level scores).
int HUDPANEL_LeadingSide(int homeScore, int awayScore);

// The screenshot notice's path: the first 125 characters of path; while it is
// wider than 420 pixels (width in font 2), its leading part up to a backslash
// gives way to "..." (the file name always stays). Written into out
// (capacity bytes, cut and terminated).
constexpr int HUDPANEL_NOTICE_LIMIT = 420;
void HUDPANEL_ShortenPath(const char* path, float (*width)(const char* text), char* out, size_t capacity);
