#pragma once
// The overlay message block: one fixed-size text record (title, line, six
// rows) that the banner builders fill and the HUD's message panel and the
// in-game menus read, with its present flag and the measures of its panel.
// Every text is cut to its field and terminated.

#include <cstddef>
#include <cstdint>

constexpr int UGIMAN_TEXT = 64;
constexpr int UGIMAN_ROWS = 6;

struct UgimanMessage {
  int32_t kind;    // 0 goal, 2 any other message
  int32_t team;    // 0 home, 1 away
  int32_t player;  // 0 to 19; -1 a team message
  char title[UGIMAN_TEXT];
  char line[UGIMAN_TEXT];
  char rows[UGIMAN_ROWS][UGIMAN_TEXT];
  void* attachment;  // freed whenever a new message starts
};

// Clears the block and its present flag ("UGIMAN_Init").
void UGIMAN_Init();
// Whether UGIMAN_Init ran since the program started.
bool UGIMAN_IsInitialised();
// Starts a message: the header set, the texts cleared when asked, the
// attachment freed, the present flag set; the player kind becomes 2 for a
// team message (player -1), 1 for a skater (below 18), else 0.
void UGIMAN_Begin(int kind, int team, int player, bool clearTexts = true);
// The team's full name for player -1, else "<#>number first last" ("#" in
// every language but language 3).
void UGIMAN_SetTitle(int team, int player);
// The line and a row (0 to 5; others are refused), un-escaped on the way in:
// "%%" becomes "%", a single '%' is dropped.
void UGIMAN_SetLine(const char* text);
void UGIMAN_SetRow(const char* text, int row);
// The block, or null while the present flag is clear.
UgimanMessage* UGIMAN_Get();
void UGIMAN_SetPresent(bool present);
int UGIMAN_PlayerKind();
// The layout (0 to 6) by which rows hold text, and its column count.
int UGIMAN_Layout();
int UGIMAN_Columns();

// How the panel's texts measure: text widths in the message font, and the
// widths of the two title pieces of art.
struct UgimanMeasure {
  float (*textWidth)(const char* text);
  int titleArtWidth;
};
// The message panel's width in pixels (0 without a message): at least the
// column count's minimum (346, 376, 406), at most 620 when above it.
int UGIMAN_PanelWidth(const UgimanMeasure& measure);
// No team and no player: both -1.
void UGIMAN_GetHighlight(int* team, int* player);
