/*
 * Draws the arena scoreboard: clock, period, scores, penalties and logos go into a display
 * texture, and reels play on separate screen textures. Create binds the texture files and glyphs,
 * and Setup then loads the reel, makes the movies and starts the timer task. From then on
 * JUMBO_ScoreboardUpdate calls Update, which redraws only the values that differ from the cached
 * ones. Tick merely flags movies to advance; the decoding happens in Update. A single CHRJumbo is
 * shared by the scene hook and the timer task.
 */
#include "cmn/render_qxgl/jumbotron.h"

#include <cstdio>
#include <cstring>

#include "cmn/ai/director/director_services.h"
#include "cmn/render_qxgl/arena_component.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/jumbo_movie.h"
#include "cmn/render_qxgl/jumbo_reel.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_options.h"
#include "cmn/render_qxgl/render_scene.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/image/shape.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/timer.h"
#include "qxgl/models/model.h"
#include "qxgl/textures/tar.h"

namespace {

// The one display, reached by Tick without an argument; null while none exists.
CHRJumbo* jumbo = nullptr;

// The first four index the component's texture files; kReelFile indexes its separate list of plain
// files, hence a second 0.
constexpr int kDisplayFile = 0;
constexpr int kModelFile = 1;
constexpr int kGlyphFile = 2;
constexpr int kLogoFile = 3;
constexpr int kReelFile = 0;
constexpr int kGlyphBlit = 1;
constexpr int kLogoBlit = 0;
constexpr int kGameStateAlphaTest = 6;
constexpr int kDefaultTimerRate = 120;
// A character's place here is its glyph index within a set, so a digit's value can be used as the
// index directly.
constexpr char kGlyphCharacters[JUMBO_GLYPH_CHARACTERS + 1] = "0123456789BCP";

// Slots of the items drawn for each team.
struct TeamSlots {
  int goals, statistic, firstPenalty;
};
// A slot number selects both the position in the layout and the entry in the cache. Penalties take
// slots in pairs, number then time: the second pair of team 0 is 18 + 2 = 20 and 21.
constexpr TeamSlots kTeamSlots[2] = {{3, 29, 18}, {2, 28, 8}};
constexpr int kClockSlot = 0;
constexpr int kPeriodSlot = 1;

void MarkForUpload(CTexture* texture) {
  if (QXGL::TAR* tar = texture ? texture->PeekTAR() : nullptr) tar->Upload();
}

// Inside the box of the instance's first model, bounds included.
bool CameraInside(const CRenderObjFastModel* instance) {
  const QXGL::Model* model = instance->GetModel(0);
  const CRenderCamera* camera = RENDER_GetMainCamera();
  if (!model || !camera) return false;
  const Vector4 at = camera->GetPosition();
  const float p[3] = {at.x, at.y, at.z};
  for (int axis = 0; axis < 3; ++axis)
    if (p[axis] < model->boxMinimum[axis] || p[axis] > model->boxMaximum[axis]) return false;
  return true;
}

}  // namespace

const JumboClip g_JumboClips[1] = {{0, 0, -1, 15}};

bool JUMBO_SwitchOn() {
  const CHRInterface* hri = CHRInterface::Instance();
  // The interface's own settings win; the global detail settings serve while there is no interface
  // or it has none.
  const RenderSceneSettings& scene = hri && hri->sceneSettings ? *hri->sceneSettings : g_RenderDetailSettings.scene;
  return scene.scoreboardSwitch != 0;
}

void JUMBO_ScoreboardUpdate(CRenderObj* object) {
  if (!JUMBO_SwitchOn()) {
    object->visible = 0;
    return;
  }
  CHRJumbo* display = CHRJumbo::Get();
  if (!display) return;
  // IsModel is tested first because the cast holds only for fast models.
  const bool inside = object->IsModel() && CameraInside(static_cast<CRenderObjFastModel*>(object));
  object->visible = inside ? 0 : 1;
  // While the camera is inside, nothing is drawn; the cache keeps the old values, so the
  // differences are drawn at the next Update.
  if (!inside) display->Update();
}

CHRJumbo* CHRJumbo::Create(ArenaComponent* component) {
  Destroy();
  jumbo = RENDER_New<CHRJumbo>("CHRJumbo", component);
  if (!jumbo) PRINT_print(PRINT_GRAPHICS, "CHRJumbo::Create - no room; the scoreboard shows nothing\n");
  return jumbo;
}

CHRJumbo* CHRJumbo::Get() { return jumbo; }

void CHRJumbo::Destroy() {
  // The task goes before the object it works on.
  SYNCTASK_remove(Tick);
  RENDER_Delete(jumbo);
  jumbo = nullptr;
}

CHRJumbo::CHRJumbo(ArenaComponent* component) {
  // Bind must come first, since it sets the glyph file that LoadGlyphs reads.
  Bind(component);
  LoadGlyphs();
  // No count or time key is -1, so the first Update draws even values of 0.
  for (int32_t& value : cached) value = -1;
  tickCounter = 0;
}

CHRJumbo::~CHRJumbo() {
  // Movies go before the reels, as they hold a pointer to the reel array.
  for (CHRJumboMovie*& movie : movies) {
    RENDER_Delete(movie);
    movie = nullptr;
  }
  for (CHRJumboReel*& reel : reels) {
    CHRJumboReel::Delete(reel);
    reel = nullptr;
  }
}

void CHRJumbo::Bind(ArenaComponent* component) {
  ArenaTextureFileArray* files = component ? component->textureFiles : nullptr;
  if (!files) return;
  const bool makeLibraryTextures[4] = {false, true, false, false};
  for (int i = 0; i < 4; ++i)
    if (CTextureFile* file = files->At(i)) file->CreateTextures(makeLibraryTextures[i]);
  display = files->At(kDisplayFile) ? files->At(kDisplayFile)->GetTexture(0) : nullptr;
  // The slots are the attachment's own records: x and y, 8 bytes each.
  layout = nullptr;
  layoutSlots = 0;
  if (const uint8_t* records = display ? SHAPE_findattachment(display->GetEntry()) : nullptr) {
    // The record count sits in the four bytes just before the first record.
    uint32_t count;
    std::memcpy(&count, records - 4, sizeof count);
    layout = reinterpret_cast<const int32_t*>(records);
    // Limited while still unsigned, so a huge count cannot turn negative in the conversion.
    layoutSlots = static_cast<int32_t>(count < JUMBO_SLOTS ? count : JUMBO_SLOTS);
  }
  glyphFile = files->At(kGlyphFile);
  // Comes last because drawing a logo needs the display and its layout.
  DrawLogos(files->At(kLogoFile));
}

void CHRJumbo::LoadGlyphs() {
  if (!glyphFile) return;
  char name[16];
  for (int set = 0; set < JUMBO_GLYPH_SETS; ++set)
    for (int c = 0; c < JUMBO_GLYPH_CHARACTERS; ++c) {
      std::snprintf(name, sizeof name, "NM%d%c", set, kGlyphCharacters[c]);
      if (!glyphFile->InitTextureByName(name, glyphs[set * JUMBO_GLYPH_CHARACTERS + c]))
        PRINT_print(PRINT_GRAPHICS, "CHRJumbo::LoadGlyphs - no glyph '%s'\n", name);
    }
}

// Slot 3 reads integers 6 and 7 of the layout. A position of (0, 0) means an unused slot, so
// callers skip drawing when this answers false.
bool CHRJumbo::SlotPosition(int slot, int* x, int* y) const {
  if (!display || !layout || slot < 0 || slot >= layoutSlots) return false;
  *x = layout[2 * slot];
  *y = layout[2 * slot + 1];
  return *x != 0 || *y != 0;
}

void CHRJumbo::DrawLogo(CTextureFile* logos, const char* name, int slotA, int slotB) {
  CTexture* logo = logos->FindTexture(name);
  if (!logo) return;
  // Each logo appears in two places, and an unused slot drops only its own copy.
  for (int slot : {slotA, slotB}) {
    int x, y;
    if (SlotPosition(slot, &x, &y))
      RenderTextureBlit(display, logo, static_cast<float>(x), static_cast<float>(y), kLogoBlit);
  }
}

void CHRJumbo::DrawLogos(CTextureFile* logos) {
  if (!logos) return;
  logos->CreateTextures(false);
  DrawLogo(logos, "TMHM", 5, 7);
  DrawLogo(logos, "TMAW", 4, 6);
  changed = 1;
}

// Draws one glyph and moves x on by its width, so successive calls set characters side by side.
// The caller must have a position from SlotPosition, which also guarantees a display, and a
// character index within the set.
void CHRJumbo::Copy(int set, int character, int* x, int y) {
  CTexture& glyph = glyphs[set * JUMBO_GLYPH_CHARACTERS + character];
  RenderTextureBlit(display, &glyph, static_cast<float>(*x), static_cast<float>(y), kGlyphBlit);
  *x += glyph.GetWidth();
  changed = 1;
  ++glyphCopies;
}

void CHRJumbo::DrawNumber(int slot, int set, int value, int digits) {
  int x, y;
  // Only the last two digits are shown: 107 becomes a blank and 7. A negative remainder leaves the
  // slot as it was.
  value %= 100;
  if (value < 0 || !SlotPosition(slot, &x, &y)) return;
  // A blank is drawn for the missing tens digit so that it covers an older one and the units keep
  // their place. With one digit asked for, 12 shows as 2.
  if (digits == 2) Copy(set, value < 10 ? JUMBO_BLANK : value / 10, &x, y);
  Copy(set, value % 10, &x, y);
}

void CHRJumbo::DrawBlanks(int slot, int set, int count) {
  int x, y;
  if (!SlotPosition(slot, &x, &y)) return;
  for (int i = 0; i < count; ++i) Copy(set, JUMBO_BLANK, &x, y);
}

void CHRJumbo::DrawMinutesSeconds(int slot, int set, int minutes, int seconds) {
  int x, y;
  if (!SlotPosition(slot, &x, &y)) return;
  // 5:07 becomes blank, 5, colon, 0, 7; minutes of 100 and more show their last two digits.
  Copy(set, minutes < 10 ? JUMBO_BLANK : minutes / 10 % 10, &x, y);
  Copy(set, minutes % 10, &x, y);
  Copy(set, JUMBO_COLON, &x, y);
  Copy(set, seconds / 10 % 10, &x, y);
  Copy(set, seconds % 10, &x, y);
}

void CHRJumbo::DrawSecondsTenths(int slot, int set, int seconds, int tenths) {
  int x, y;
  if (!SlotPosition(slot, &x, &y)) return;
  // The extra blank makes five glyphs, as many as the minutes form drawn from the same slot; 9.4
  // seconds is blank, blank, 9, point, 4.
  Copy(set, JUMBO_BLANK, &x, y);
  Copy(set, seconds < 10 ? JUMBO_BLANK : seconds / 10 % 10, &x, y);
  Copy(set, seconds % 10, &x, y);
  Copy(set, JUMBO_POINT, &x, y);
  // Used as a glyph index without reduction, so it must be 0 to 9; DrawClock sees to the upper
  // limit.
  Copy(set, tenths, &x, y);
}

void CHRJumbo::DrawBlankTime(int slot, int set) {
  int x, y;
  if (!SlotPosition(slot, &x, &y)) return;
  for (int c : {JUMBO_BLANK, JUMBO_BLANK, JUMBO_COLON, JUMBO_BLANK, JUMBO_BLANK}) Copy(set, c, &x, y);
}

void CHRJumbo::DrawClock(int minutes, int seconds, int tenths) {
  if (tenths > 9) tenths %= 10;
  // 12:34 with 5 tenths gives 5 + 340 + 12,000 = 12345, and dividing by 10 gives back 1234, the
  // minutes and seconds.
  const int key = tenths + 10 * seconds + 1000 * minutes;
  if (key == cached[kClockSlot]) return;
  if (minutes == 0)
    DrawSecondsTenths(kClockSlot, 0, seconds, tenths);
  else if (100 * minutes + seconds != cached[kClockSlot] / 10)
    DrawMinutesSeconds(kClockSlot, 0, minutes, seconds);
  // Stored even when nothing was drawn, so the next comparison is with the latest time.
  cached[kClockSlot] = key;
}

void CHRJumbo::UpdateTeam(const DirectorScoreboard& board, int team) {
  const TeamSlots& slots = kTeamSlots[team];
  const int goals = board.goals[team];
  if (goals != cached[slots.goals]) {
    DrawNumber(slots.goals, 0, goals, 2);
    cached[slots.goals] = goals;
  }
  const int statistic = board.shots[team];
  if (statistic != cached[slots.statistic]) {
    DrawNumber(slots.statistic, 2, statistic, 2);
    cached[slots.statistic] = statistic;
  }
  for (int i = 0; i < DIR_SCOREBOARD_SHOWN; ++i) {
    // The board lists the penalties of team 0 first, then those of team 1.
    const int entry = team * DIR_SCOREBOARD_SHOWN + i;
    const int numberSlot = slots.firstPenalty + 2 * i, timeSlot = numberSlot + 1;
    const int number = board.penaltyNumbers[entry];
    if (number != cached[numberSlot]) {
      // A number of 0 means no penalty in this place; blanks wipe the one shown before.
      if (number > 0)
        DrawNumber(numberSlot, 2, number, 2);
      else
        DrawBlanks(numberSlot, 2, 2);
      cached[numberSlot] = number;
    }
    const int minutes = board.penaltyMinutes[entry], seconds = board.penaltySeconds[entry];
    // Same scale as the clock's key, without tenths: 2:05 gives 205 * 10 = 2050. The key is 0 when
    // the time has run out, and the slot is then blanked.
    const int timeKey = (minutes * 100 + seconds) * 10;
    if (timeKey != cached[timeSlot]) {
      if (timeKey > 0)
        DrawMinutesSeconds(timeSlot, 2, minutes, seconds);
      else
        DrawBlankTime(timeSlot, 2);
      cached[timeSlot] = timeKey;
    }
  }
}

void CHRJumbo::Update() {
  const CHRInterface* hri = CHRInterface::Instance();
  // Leaves the cache and the changed flag alone, so values that moved meanwhile are drawn after
  // the menu closes.
  if (hri && hri->menuActive) return;
  const DirectorScoreboard* board = SCOREBOARD_GetData();
  DrawClock(board->minutes, board->seconds, board->tenths);
  // The board counts periods from 0, the display from 1.
  const int period = board->period + 1;
  if (period != cached[kPeriodSlot]) {
    DrawNumber(kPeriodSlot, 1, period, 1);
    cached[kPeriodSlot] = period;
  }
  UpdateTeam(*board, 0);
  UpdateTeam(*board, 1);
  for (int k = 0; k < JUMBO_MOVIES; ++k) {
    const int selection = hri ? (k == 0 ? hri->selectionA : hri->selectionB) : -1;
    if (selection != clips[k]) SelectClip(k, 0);
  }
  for (CHRJumboMovie* movie : movies)
    if (movie) movie->Update();
  // One upload serves all glyphs and logos drawn since the last one.
  if (changed) {
    MarkForUpload(display);
    changed = 0;
  }
}

void CHRJumbo::Setup(ArenaComponent* component) {
  ArenaFileArray* files = component ? component->files : nullptr;
  CHRJumboReel::Delete(reels[0]);
  // Cleared at once, so a missing or refused file leaves no pointer to the deleted reel.
  reels[0] = nullptr;
  reelCount = 0;
  if (void* reelFile = files ? files->Get(kReelFile) : nullptr)
    reels[0] = CHRJumboReel::Create(reelFile, static_cast<size_t>(files->Size(kReelFile)));
  if (reels[0]) reelCount = 1;
  ArenaTextureFileArray* textures = component ? component->textureFiles : nullptr;
  CTextureFile* screens = textures ? textures->At(kDisplayFile) : nullptr;
  if (CRenderObjFastModel* instance = component && component->instances ? component->instances->At(0) : nullptr) {
    instance->SetRenderState(kGameStateAlphaTest, 1);
    instance->SetTextureFile(screens);
    instance->SetTextureFile(textures ? textures->At(kModelFile) : nullptr);
    // The model shares the display's and the screens' device textures, so
    // one upload of each shows what was drawn into it.
    for (int t = 0; screens && t <= JUMBO_MOVIES; ++t)
      if (CTexture* texture = screens->GetTexture(t)) instance->SetTextureByName(texture->GetName(), texture->GetTAR());
  }
  // Needs the reel first, because each movie is given the current reel count by value.
  CreateMovies(screens);
  // One screen that is too small drops the reel for every movie. They hold copies of the count, so
  // each is set to 0 explicitly.
  for (CHRJumboMovie* movie : movies)
    if (movie && reels[0] && !movie->Fits(reels[0])) {
      PRINT_print(PRINT_GRAPHICS, "CHRJumbo::Setup - the reel's %d x %d frames do not fit a screen; no reel\n",
                  reels[0]->Width(), reels[0]->Height());
      CHRJumboReel::Delete(reels[0]);
      reels[0] = nullptr;
      reelCount = 0;
      for (CHRJumboMovie* other : movies)
        if (other) other->SetReels(0, reels);
    }
  const int rate = TIMER_getfrequency() > 0 ? TIMER_getfrequency() : kDefaultTimerRate;
  // The task's interval in timer units; the fallback rate keeps it from being worked out from a
  // frequency of 0 or less.
  const int period = rate / JUMBO_TICKS_PER_SECOND;
  SYNCTASK_add(Tick, period, period);
}

void CHRJumbo::CreateMovies(CTextureFile* screens) {
  for (int k = 0; k < JUMBO_MOVIES; ++k) {
    RENDER_Delete(movies[k]);
    movies[k] = nullptr;
    // Texture 0 of the file is the display, so the screens start at 1.
    CTexture* screen = screens ? screens->GetTexture(k + 1) : nullptr;
    movies[k] = RENDER_New<CHRJumboMovie>("CHRJumboMovie", screen);
    if (!movies[k]) continue;
    movies[k]->SetReels(reelCount, reels);
    SelectClip(k, 0);
  }
}

void CHRJumbo::SelectClip(int movie, int clip) {
  // Clip 0 is the only one accepted, which keeps clips[movie] a valid index into g_JumboClips for
  // Tick.
  if (movie < 0 || movie >= JUMBO_MOVIES || clip != 0) return;
  clips[movie] = clip;
  const JumboClip& c = g_JumboClips[clip];
  if (CHRJumboMovie* m = movies[movie]) {
    if (c.lowerFrame == -1) {
      // The reel is set before the frame, because setting a reel returns both frames to 0.
      m->SetReel(c.reel);
      m->SetFrame(c.upperFrame);
    } else {
      m->SetReelPair(c.reel, c.reel);
      m->SetFramePair(c.upperFrame, c.lowerFrame);
    }
  }
  // Makes the next Tick start the clip at once, since 0 divides by any interval. The counter is
  // shared, so the other movie's timing restarts too.
  tickCounter = 0;
}

int CHRJumbo::Tick(int, int) {
  if (!jumbo || !JUMBO_SwitchOn()) return 1;
  for (int k = 0; k < JUMBO_MOVIES; ++k) {
    const int rate = g_JumboClips[jumbo->clips[k]].framesPerSecond;
    // The rate limits come before the division: they rule out a divisor of 0 and an interval of 0.
    // With twice as many ticks as frames a second, the flag is raised on every second tick.
    if (rate > 0 && rate <= JUMBO_TICKS_PER_SECOND && jumbo->movies[k] && jumbo->tickCounter % (JUMBO_TICKS_PER_SECOND / rate) == 0)
      jumbo->movies[k]->play = 1;
  }
  ++jumbo->tickCounter;
  return 1;
}
