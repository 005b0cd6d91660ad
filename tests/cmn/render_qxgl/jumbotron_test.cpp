// The scoreboard's display: what each slot of the display texture shows,
// read back glyph by glyph against the glyph file; the incremental redraw,
// the switch, the layout's bounds, the logos and the jumbotron movies.
#include "cmn/render_qxgl/jumbotron.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/ai/director/director_services.h"
#include "cmn/render_qxgl/arena_components.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/jumbo_movie.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_options.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "platform/image/shape.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "reel_writer.h"
#include "scoreboard_source.h"

namespace {

// Drives the jumbotron's scoreboard the way the game does: it writes values into the one shared
// DirectorScoreboard record, runs Update, and reads the display texture back. A cell counts as a
// character only if its pixels equal that glyph in the glyph file, so the tests see what was drawn
// rather than cached values. Load has to run first, since it makes the component and the display;
// SetUpMovies, where movies are wanted, comes after it. A layout is a flat list of x, y pairs, so
// slot s sits at entries 2s and 2s + 1.
constexpr int kGlyphWidth = tools::SCOREBOARD_GLYPH_WIDTH;
constexpr int kGlyphHeight = tools::SCOREBOARD_GLYPH_HEIGHT;
// The index into this string is the character index CellIs takes. B is the blank cell, C separates
// minutes from seconds, and P separates seconds from tenths.
const char kCharacters[] = "0123456789BCP";

// A one-bit reel of 32 x 16 whose frame f lights pixel f.
std::vector<uint8_t> WrittenCountingReel(int frames) {
  tools::Reel reel{true, 32, 16, {}};
  for (int f = 0; f < frames; ++f) {
    tools::ReelFrame frame;
    frame.pixels.assign(32 * 16, 0);
    // ScreenFrame returns the index of the first lit pixel, so the pixel found on a screen is
    // itself the frame number. This holds for at most 512 frames, the number of pixels.
    frame.pixels[f] = 1;
    reel.frames.push_back(frame);
  }
  std::vector<uint8_t> file;
  std::string error;
  // EXPECT, not ASSERT, because the fatal macro returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(tools::writeReel(reel, &file, &error)) << error;
  return file;
}

class CHRJumboDisplay : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    g_RenderDetailSettings.scene.scoreboardSwitch = 1;
    // The record outlives the fixture, so it is zeroed before and after a test; otherwise one
    // test's scores would show up in the next one's display.
    std::memset(SCOREBOARD_GetData(), 0, sizeof(DirectorScoreboard));
  }
  void TearDown() override {
    RENDER_Delete(component);
    CHRInterface::Destroy();
    g_RenderDetailSettings.scene.scoreboardSwitch = 0;
    std::memset(SCOREBOARD_GetData(), 0, sizeof(DirectorScoreboard));
  }
  // The scoreboard's textures loaded with the layout, the display made.
  void Load(const std::vector<int32_t>& layout = tools::scoreboardLayout()) {
    std::string error;
    ASSERT_TRUE(tools::scoreboardTextures(7, layout, files, &error)) << error;
    component = RENDER_New<ScoreBoardComponent>("ScoreBoardComponent");
    ASSERT_NE(component, nullptr);
    // The order matters: file 0 holds the movie screens, file 2 the glyphs and file 3 the logos.
    // The bytes stay in the fixture's files array, which outlives the component deleted in
    // TearDown.
    for (int i = 0; i < 4; ++i)
      component->textureFiles->Set(i, RENDER_New<CTextureFile>("CTextureFile", files[i].data(), files[i].size(), false));
    glyphFile = component->textureFiles->At(2);
    // Makes the display and draws the logos from the files set above, so the four files must be in
    // place by now.
    component->OnTexturesLoaded(ArenaInfo{});
    jumbo = CHRJumbo::Get();
    ASSERT_NE(jumbo, nullptr);
    ASSERT_NE(jumbo->display, nullptr);
  }
  // The reel as the component's file, the movies set up.
  void SetUpMovies(const std::vector<uint8_t>& reel) {
    // The caller's reel may be a temporary, so the component gets its own block from the engine's
    // heap. Nothing in this fixture frees it.
    void* copy = MEM_alloc("reel", static_cast<int32_t>(reel.size()), 0);
    std::memcpy(copy, reel.data(), reel.size());
    component->files->SetFile(0, copy, static_cast<int32_t>(reel.size()));
    // Reads the reel from file 0, so it must follow SetFile; afterwards reelCount tells whether
    // the reel was accepted.
    component->OnInstancesCreated(ArenaInfo{}, nullptr);
  }
  const Shape* Display() const { return jumbo->display->GetEntry(); }
  // Whether the display's cell at (x, y) holds exactly the glyph's pixels.
  bool CellIs(int x, int y, int set, int character) const {
    char name[8];
    // Set 0 with character 10, for example, gives "NM0B".
    std::snprintf(name, sizeof name, "NM%d%c", set, kCharacters[character]);
    CTexture glyph;
    // A glyph missing from the file counts as no match, so Shown reports '?' instead of stopping
    // the test.
    if (!glyphFile->InitTextureByName(name, glyph)) return false;
    for (int gy = 0; gy < kGlyphHeight; ++gy)
      for (int gx = 0; gx < kGlyphWidth; ++gx)
        if (SHAPE_getpixel(Display(), x + gx, y + gy, 0) != SHAPE_getpixel(glyph.GetEntry(), gx, gy, 0)) return false;
    return true;
  }
  // The characters the slot shows in the set's glyphs ('?' for a cell that is none of them).
  std::string Shown(int slot, int set, int cells) const {
    // Positions come from the default layout even when Load was given another one. A test with its
    // own layout can therefore use Shown only for slots it left where they were.
    const std::vector<int32_t>& layout = tools::scoreboardLayout();
    std::string shown;
    for (int k = 0; k < cells; ++k) {
      char c = '?';
      // The first matching glyph wins and ends the search; 13 is the number of characters in
      // kCharacters.
      for (int character = 0; character < 13 && c == '?'; ++character)
        if (CellIs(layout[2 * slot] + k * kGlyphWidth, layout[2 * slot + 1], set, character)) c = kCharacters[character];
      shown += c;
    }
    return shown;
  }
  std::vector<uint32_t> Pixels(const Shape* shape) const {
    std::vector<uint32_t> pixels;
    // Row by row, so the pixel (x, y) is at y * width + x; the slot layout test indexes the result
    // that way.
    for (int y = 0; y < shape->height; ++y)
      for (int x = 0; x < shape->width; ++x) pixels.push_back(SHAPE_getpixel(shape, x, y, 0));
    return pixels;
  }
  std::vector<uint32_t> Region(int x0, int y0, int side) const {
    std::vector<uint32_t> pixels;
    for (int y = y0; y < y0 + side; ++y)
      for (int x = x0; x < x0 + side; ++x) pixels.push_back(SHAPE_getpixel(Display(), x, y, 0));
    return pixels;
  }
  // The lit pixel of the upper half of screen k, -1 when none.
  int ScreenFrame(int k) const {
    // The two screens are textures 1 and 2 of file 0.
    const Shape* screen = component->textureFiles->At(0)->GetTexture(k + 1)->GetEntry();
    for (int p = 0; p < 32 * 16; ++p)
      if (SHAPE_getpixel(screen, p % 32, p / 32, 0) != 0) return p;
    return -1;
  }

  // The same record the display reads, so a plain assignment here is seen by the next Update.
  DirectorScoreboard& board = *SCOREBOARD_GetData();
  std::vector<uint8_t> files[4];
  ScoreBoardComponent* component = nullptr;
  CTextureFile* glyphFile = nullptr;
  CHRJumbo* jumbo = nullptr;
};

TEST_F(CHRJumboDisplay, TheClockShowsSecondsAndTenthsInTheLastMinuteElseMinutesAndSeconds) {
  Load();
  // Under a minute the clock reads seconds, P, tenths; from one minute on, minutes, C, seconds. A
  // leading zero in the first number is blank, while seconds after C keep theirs: 5:07 is B5C07
  // and 5.3 seconds is BB5P3. Of the tenths only the last digit shows, so 13 gives 3.
  const struct {
    int minutes, seconds, tenths;
    const char* shown;
  } cases[] = {{0, 59, 7, "B59P7"}, {1, 0, 0, "B1C00"}, {5, 7, 0, "B5C07"}, {12, 34, 5, "12C34"},
               {0, 5, 3, "BB5P3"},  {0, 45, 13, "B45P3"}, {0, 0, 0, "BB0P0"}, {20, 0, 0, "20C00"}};
  // The cases share one display, so each one after the first also proves that the glyphs of the
  // case before are overwritten.
  for (const auto& c : cases) {
    board.minutes = static_cast<uint8_t>(c.minutes);
    board.seconds = static_cast<uint8_t>(c.seconds);
    board.tenths = static_cast<uint8_t>(c.tenths);
    jumbo->Update();
    EXPECT_EQ(Shown(0, 0, 5), c.shown) << c.minutes << ":" << c.seconds << "." << c.tenths;
  }
}

TEST_F(CHRJumboDisplay, ScoresPeriodStatisticsAndPenaltyRowsShowInTheirSlotsAndSets) {
  Load();
  // Two cells show the last two digits: 105 leaves 5, and its tens digit 0 becomes a blank.
  board.goals[0] = 105;
  board.goals[1] = 3;
  board.shots[0] = 27;
  board.shots[1] = 9;
  board.period = 3;
  board.penaltyNumbers[0] = 12;  // team 0, row 0
  board.penaltyMinutes[0] = 2;
  // Penalty arrays hold five rows for team 0, then five for team 1, so the index is team * 5 +
  // row: 1 * 5 + 2 = 7.
  board.penaltyNumbers[7] = 8;  // team 1, row 2
  board.penaltyMinutes[7] = 4;
  board.penaltySeconds[7] = 59;
  jumbo->Update();
  EXPECT_EQ(Shown(3, 0, 2), "B5") << "105 shows like 5";
  EXPECT_EQ(Shown(2, 0, 2), "B3");
  EXPECT_EQ(Shown(1, 1, 1), "4") << "period index 3 (overtime)";
  EXPECT_EQ(Shown(29, 2, 2), "27");
  EXPECT_EQ(Shown(28, 2, 2), "B9");
  // Penalty rows take two slots each, number then time. Team 1 starts at slot 8 and team 0 at slot
  // 18, so team 1's row 2 is at 8 + 2 * 2 = 12, with its time at 13.
  EXPECT_EQ(Shown(18, 2, 2), "12");
  EXPECT_EQ(Shown(19, 2, 5), "B2C00");
  EXPECT_EQ(Shown(12, 2, 2), "B8");
  EXPECT_EQ(Shown(13, 2, 5), "B4C59");
  EXPECT_EQ(Shown(20, 2, 2), "BB") << "an empty row";
  // An empty row keeps its separator and blanks the seconds too, unlike a running penalty of two
  // minutes flat, which shows C00.
  EXPECT_EQ(Shown(21, 2, 5), "BBCBB");
  // The penalty expires: the row goes blank.
  board.penaltyNumbers[0] = 0;
  board.penaltyMinutes[0] = 0;
  jumbo->Update();
  EXPECT_EQ(Shown(18, 2, 2), "BB");
  EXPECT_EQ(Shown(19, 2, 5), "BBCBB");
}

TEST_F(CHRJumboDisplay, UnchangedValuesCopyNoGlyphAndTheFirstUpdateDrawsEverySlot) {
  Load();
  jumbo->Update();
  // Clock 5, period 1, four numbers of 2, ten numbers of 2 and ten times of 5.
  EXPECT_EQ(jumbo->glyphCopies, 5 + 1 + 4 * 2 + 10 * 2 + 10 * 5);
  const int64_t copies = jumbo->glyphCopies;
  jumbo->Update();
  EXPECT_EQ(jumbo->glyphCopies, copies);
  board.minutes = 3;
  board.tenths = 4;
  jumbo->Update();
  // A changed slot is redrawn whole: going from BB0P0 to B3C00 copies five glyphs, including the
  // first blank, which stays the same.
  EXPECT_EQ(jumbo->glyphCopies, copies + 5);
  board.tenths = 9;  // minutes shown: the tenths change nothing on the display
  jumbo->Update();
  EXPECT_EQ(jumbo->glyphCopies, copies + 5);
  board.shots[1] = 4;
  jumbo->Update();
  // Only the two cells of team 1's statistic are added, 5 + 2 = 7.
  EXPECT_EQ(jumbo->glyphCopies, copies + 7);
  EXPECT_EQ(jumbo->changed, 0) << "cleared once the display is marked for upload";
}

TEST_F(CHRJumboDisplay, ASlotAtTheOriginIsNeverDrawnAndSlotsPastTheLayoutBlockAreNotShown) {
  std::vector<int32_t> layout = tools::scoreboardLayout();
  layout[2 * 29] = layout[2 * 29 + 1] = 0;  // team 0 statistic hidden
  layout.resize(2 * 10);                      // the block ends after slot 9
  // The pair (0, 0) marks a slot as hidden. With it the layout has 22 entries, which gives the 11
  // slots expected below.
  layout.insert(layout.end(), {0, 0});        // slot 10 hidden as well
  Load(layout);
  EXPECT_EQ(jumbo->layoutSlots, 11);
  // Taken after Load, so the logos in slots 4 to 7 are already in the picture and do not count as
  // changes.
  const std::vector<uint32_t> before = Pixels(Display());
  board.shots[0] = 55;
  // Team 0's row 0 belongs to slot 18, past the end of this layout, so it must leave no trace;
  // index 5 is team 1's row 0, in slots 8 and 9.
  board.penaltyNumbers[0] = 10;
  board.penaltyNumbers[5] = 10;
  board.penaltyMinutes[5] = 2;
  jumbo->Update();
  // Of slots 0 to 9, the clock 5, the period 1, the scores 2 x 2 and team 1's row 0.
  EXPECT_EQ(jumbo->glyphCopies, 5 + 1 + 4 + 2 + 5);
  EXPECT_EQ(Shown(8, 2, 2), "10");
  EXPECT_EQ(Shown(9, 2, 5), "B2C00");
  jumbo->Update();
  const std::vector<uint32_t> after = Pixels(Display());
  // Beyond the cells of slots 0-3 and 8-9 nothing changed.
  int changedOutside = 0;
  const std::vector<int32_t>& full = tools::scoreboardLayout();
  for (int y = 0; y < Display()->height; ++y)
    for (int x = 0; x < Display()->width; ++x) {
      bool inside = false;
      // The box is five cells wide for each of these slots, the width of the clock and the penalty
      // times.
      for (int slot : {0, 1, 2, 3, 8, 9})
        inside = inside || (x >= full[2 * slot] && x < full[2 * slot] + 5 * kGlyphWidth && y >= full[2 * slot + 1] &&
                            y < full[2 * slot + 1] + kGlyphHeight);
      if (!inside && after[size_t(y) * Display()->width + x] != before[size_t(y) * Display()->width + x])
        ++changedOutside;
    }
  EXPECT_EQ(changedOutside, 0);
}

TEST_F(CHRJumboDisplay, TheLogosAreDrawnOnceAtCreationAndTheirFileIsReleased) {
  Load();
  EXPECT_EQ(component->textureFiles->At(3), nullptr);
  const std::vector<int32_t>& layout = tools::scoreboardLayout();
  // Entries 8 to 15 are the x, y pairs of slots 4 to 7, where the two logos alternate.
  const std::vector<uint32_t> away = Region(layout[8], layout[9], 16), home = Region(layout[10], layout[11], 16);
  EXPECT_EQ(Region(layout[12], layout[13], 16), away) << "TMAW in slots 4 and 6";
  EXPECT_EQ(Region(layout[14], layout[15], 16), home) << "TMHM in slots 5 and 7";
  EXPECT_NE(away, home);
  EXPECT_NE(away, std::vector<uint32_t>(away.size(), away[0])) << "a picture, not the background";
}

TEST_F(CHRJumboDisplay, WithTheSwitchOffOrAMenuUpNothingIsDrawnOrAnimated) {
  Load();
  auto* instance = RENDER_New<CRenderObjFastModel>("CRenderObjFastModel", nullptr);
  ASSERT_NE(instance, nullptr);
  g_RenderDetailSettings.scene.scoreboardSwitch = 0;
  // With the switch off the instance itself is hidden. With a menu up it stays visible and only
  // the drawing is held back, which is why the two cases expect different values of visible.
  JUMBO_ScoreboardUpdate(instance);
  EXPECT_EQ(instance->visible, 0);
  EXPECT_EQ(jumbo->glyphCopies, 0);
  // Tick still returns 1 when it does nothing; the untouched counter is what shows that the
  // animation stood still.
  EXPECT_EQ(CHRJumbo::Tick(0, 0), 1);
  EXPECT_EQ(jumbo->tickCounter, 0) << "no animation";
  g_RenderDetailSettings.scene.scoreboardSwitch = 1;
  CHRInterface::Create()->menuActive = 1;
  JUMBO_ScoreboardUpdate(instance);
  EXPECT_EQ(instance->visible, 1);
  EXPECT_EQ(jumbo->glyphCopies, 0) << "menu up";
  CHRInterface::Instance()->menuActive = 0;
  JUMBO_ScoreboardUpdate(instance);
  EXPECT_GT(jumbo->glyphCopies, 0);
  // The instance was made by hand and never given to the component, so the test deletes it itself.
  CRenderObj::Delete(instance);
}

TEST_F(CHRJumboDisplay, SelectionZeroPlaysTheClipAtFifteenFramesASecondAndOtherSelectionsRestartIt) {
  Load();
  SetUpMovies(WrittenCountingReel(4));
  ASSERT_EQ(jumbo->reelCount, 1);
  CHRInterface* hri = CHRInterface::Create();
  const struct {
    int selection;
    std::vector<int> frames;
  } cases[] = {{0, {0, 0, 1, 1, 2, 2, 3, 3, 0, 0}}, {-1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}};
  for (const auto& c : cases) {
    jumbo->SelectClip(0, 0);
    hri->selectionA = hri->selectionB = c.selection;
    std::vector<int> shown[2];
    for (size_t tick = 0; tick < c.frames.size(); ++tick) {
      // Tick advances the movie and Update draws it, so the screens are read only after both.
      CHRJumbo::Tick(0, 0);
      jumbo->Update();
      for (int k = 0; k < 2; ++k) shown[k].push_back(ScreenFrame(k));
    }
    EXPECT_EQ(shown[0], c.frames) << "selection " << c.selection;
    EXPECT_EQ(shown[1], c.frames) << "selection " << c.selection;
  }
}

TEST_F(CHRJumboDisplay, AReelTooLargeForTheScreensIsRefusedAndTheScreensStayBlank) {
  Load();
  // One row more than the 16 that fit. Every pixel is lit, so any part of the reel that reached a
  // screen would make ScreenFrame return something other than -1.
  tools::Reel reel{true, 32, 17, {tools::ReelFrame{{}, std::vector<uint8_t>(32 * 17, 1)}}};
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(tools::writeReel(reel, &file, &error)) << error;
  SetUpMovies(file);
  EXPECT_EQ(jumbo->reelCount, 0);
  // Both calls must also cope with having no reel at all.
  CHRJumbo::Tick(0, 0);
  jumbo->Update();
  EXPECT_EQ(ScreenFrame(0), -1);
  EXPECT_EQ(ScreenFrame(1), -1);
}

// The record's layout as the scoreboard reads it: the offset of each field
// against the order of the fields the director writes.
TEST(ScoreboardData, TheRecordsBytesLieWhereTheDisplayReadsThem) {
  // The members are byte arrays and single bytes, so adding 1 to an offset gives team 1's value,
  // and adding 5 gives the first of team 1's five penalty rows.
  const struct {
    size_t offset, expected;
    const char* field;
  } fields[] = {{offsetof(DirectorScoreboard, goals), 0, "team 0 goals"},
                {offsetof(DirectorScoreboard, goals) + 1, 1, "team 1 goals"},
                {offsetof(DirectorScoreboard, shots), 2, "team 0 statistic"},
                {offsetof(DirectorScoreboard, shots) + 1, 3, "team 1 statistic"},
                {offsetof(DirectorScoreboard, minutes), 4, "clock minutes"},
                {offsetof(DirectorScoreboard, seconds), 5, "clock seconds"},
                {offsetof(DirectorScoreboard, tenths), 6, "clock tenths"},
                {offsetof(DirectorScoreboard, period), 7, "period index"},
                {offsetof(DirectorScoreboard, penaltyNumbers), 8, "team 0 penalty numbers"},
                {offsetof(DirectorScoreboard, penaltyNumbers) + 5, 13, "team 1 penalty numbers"},
                {offsetof(DirectorScoreboard, penaltyMinutes), 18, "team 0 penalty minutes"},
                {offsetof(DirectorScoreboard, penaltyMinutes) + 5, 23, "team 1 penalty minutes"},
                {offsetof(DirectorScoreboard, penaltySeconds), 28, "team 0 penalty seconds"},
                {offsetof(DirectorScoreboard, penaltySeconds) + 5, 33, "team 1 penalty seconds"}};
  for (const auto& f : fields) EXPECT_EQ(f.offset, f.expected) << f.field;
  // The fields checked above end at 33 + 5 = 38, so five more bytes follow them in the record.
  EXPECT_EQ(sizeof(DirectorScoreboard), 43u);
  // A record the test fills byte by byte reads back field by field.
  DirectorScoreboard record;
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  // The byte at offset n holds n + 1, so a field reads back as its offset plus one: the tenths at
  // offset 6 give 7, and the last penalty seconds at 28 + 9 = 37 give 38.
  for (size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  EXPECT_EQ(record.goals[1], 2);
  EXPECT_EQ(record.tenths, 7);
  EXPECT_EQ(record.penaltyNumbers[5], 14);
  EXPECT_EQ(record.penaltySeconds[9], 38);
}

}  // namespace
