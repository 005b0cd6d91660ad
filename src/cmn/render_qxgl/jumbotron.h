#pragma once
// The scoreboard's display: glyphs copied into the display texture of the
// scoreboard model at the slot positions the texture's "|" attachment
// carries (game clock, period, scores, statistics, penalty rows, logos),
// redrawn only where a shown value changed, and the two jumbotron screens
// playing their reels. One instance exists while the scoreboard does.

#include <cstdint>

#include "lib/cmn/render_qxgl/textures.h"

class ArenaComponent;
class CHRJumboMovie;
class CHRJumboReel;
class CRenderObj;
struct DirectorScoreboard;

constexpr int JUMBO_GLYPH_SETS = 3;
constexpr int JUMBO_GLYPH_CHARACTERS = 13;
constexpr int JUMBO_GLYPHS = JUMBO_GLYPH_SETS * JUMBO_GLYPH_CHARACTERS;
constexpr int JUMBO_SLOTS = 30;
constexpr int JUMBO_MOVIES = 2;
constexpr int JUMBO_MAX_REELS = 1;
// Glyph characters after the ten digits.
constexpr int JUMBO_BLANK = 10;
constexpr int JUMBO_COLON = 11;
constexpr int JUMBO_POINT = 12;
// The movie tick's rate, a second.
constexpr int JUMBO_TICKS_PER_SECOND = 30;

// The one clip: reel, first frames of the halves (-1 none), frames a second (-1 none).
struct JumboClip {
  int32_t reel, upperFrame, lowerFrame, framesPerSecond;
};
extern const JumboClip g_JumboClips[1];

// Whether the scoreboard is drawn, updated and animated.
bool JUMBO_SwitchOn();
// The scoreboard instance's update callback.
void JUMBO_ScoreboardUpdate(CRenderObj* instance);

class CHRJumbo {
 public:
  // Makes the scoreboard's display from the component's texture files and
  // keeps it in the global; the global stays null without room.
  static CHRJumbo* Create(ArenaComponent* component);
  static CHRJumbo* Get();
  // Removes the tick task and destroys the global one; nothing without one.
  static void Destroy();
  // The periodic movie tick (30 a second of platform ticks); returns 1.
  static int Tick(int argument, int ticksLate);

  explicit CHRJumbo(ArenaComponent* component);
  ~CHRJumbo();
  CHRJumbo(const CHRJumbo&) = delete;
  CHRJumbo& operator=(const CHRJumbo&) = delete;

  void Bind(ArenaComponent* component);
  void LoadGlyphs();
  void DrawLogos(CTextureFile* logos);
  void DrawClock(int minutes, int seconds, int tenths);
  // The reel, the scoreboard instance's textures, the movies and the tick task.
  void Setup(ArenaComponent* component);
  void CreateMovies(CTextureFile* screens);
  void SelectClip(int movie, int clip);
  // Redraws what changed in the scoreboard record, then the movies.
  void Update();
  // The slot's position; false when the slot is not shown.
  bool SlotPosition(int slot, int* x, int* y) const;

  CTextureFile* glyphFile = nullptr;
  CTexture glyphs[JUMBO_GLYPHS];
  CTexture* display = nullptr;
  const int32_t* layout = nullptr;  // x, y pairs
  int32_t layoutSlots = 0;          // pairs inside the attachment
  uint8_t changed = 0;
  int32_t cached[JUMBO_SLOTS];      // by slot; -1 nothing shown yet
  int32_t reelCount = 0;
  CHRJumboReel* reels[JUMBO_MAX_REELS] = {};
  CHRJumboMovie* movies[JUMBO_MOVIES] = {};
  int32_t clips[JUMBO_MOVIES] = {};
  int32_t tickCounter = 0;
  // Glyph copies made, for the display's upload accounting and tests.
  int64_t glyphCopies = 0;

 private:
  // Copies glyph (set, character) at x and moves x past it.
  void Copy(int set, int character, int* x, int y);
  void DrawNumber(int slot, int set, int value, int digits);
  void DrawBlanks(int slot, int set, int count);
  void DrawMinutesSeconds(int slot, int set, int minutes, int seconds);
  void DrawSecondsTenths(int slot, int set, int seconds, int tenths);
  void DrawBlankTime(int slot, int set);
  void DrawLogo(CTextureFile* logos, const char* name, int slotA, int slotB);
  void UpdateTeam(const DirectorScoreboard& board, int team);
};
