// The pause menu over a held match and the two line-change side menus in
// their corners, drawn against golden pictures.
#include <map>
#include <string>
#include <vector>

#include "cmn/ai/coach.h"
#include "cmn/ai/match_teams.h"
#include "cmn/feng_support/overlay_text.h"
#include "gamemenu/menu_panels.h"
#include "gamemenu/pause_menu.h"
#include "gamemenu/side_menus.h"
#include "menu_render_rig.h"
#include "overlay_data.h"
#include "side_menu_sides.h"

namespace {

// The words the screens show, fixed here so that the pictures do not follow the data.
const char* pictureWord(int n) {
  static const std::map<int, std::string> words = {
      {369, "Paused"},    {377, "Resume"},        {772, "Options"},      {419, "Camera"},
      {1074, "%s setup"}, {378, "Quit"},          {538, "Power play"},   {539, "Penalty kill"},
      {540, "Lines"},     {114, "First line"},    {115, "Second line"},  {116, "Third line"},
      {117, "Fourth line"}, {985, "Extra attacker"}, {494, "Before the first period"}};
  const auto found = words.find(n);
  return found == words.end() ? "" : found->second.c_str();
}

class GMPausePictures : public MenuRenderRig {
 protected:
  void SetUp() override {
    MenuRenderRig::SetUp();
    MakeMenuArt();
    GMUTILSetWordSource(pictureWord);
    MenuDemoLayout();
    GMLayout& layout = GMUTILLayout();
    layout.MainNavListX = 60;
    layout.MainNavListY = 70;
    GMResetPauseState();
    GMResetSideMenus();
  }
  void TearDown() override {
    GMCloseSideMenus();
    GMCloseAllMenus();
    GMResetPauseState();
    GMUTILSetWordSource(nullptr);
    GMUTILLayout() = GMLayout{};
    MenuRenderRig::TearDown();
  }
  // Pixels of exactly this colour in a rectangle.
  int Count(int x0, int y0, int x1, int y1, uint32_t colour) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) == colour ? 1 : 0;
    return n;
  }
};

TEST_F(GMPausePictures, ThePauseMenuShowsItsColumnWithResumeHighlighted) {
  GMPauseRequest(GM_PAUSE_KEY);
  ASSERT_TRUE(GMIsPauseMenuOpen());
  DrawLayer("pause_menu");
  // The screen's slot sits at (30, 35); the column at (60, 70) in it, the first button's text yellow.
  EXPECT_GT(Count(90, 100, 200, 118, 0xFFFFFF00u), 20) << "resume is highlighted";
  EXPECT_EQ(Count(90, 122, 200, 140, 0xFFFFFF00u), 0) << "options is not";
}

TEST_F(GMPausePictures, TheSideMenusSitInTheirCorners) {
  SideMenusMayOpen();
  for (int team = 0; team < 2; ++team) {
    MATCH_GetCoach(team).skatersOnIce = 5;
    MATCH_GetCoach(team).goalieInNet = -1;
  }
  MATCH_GetCoach(1).skatersOnIce = 4;
  GMOpenSideMenu(0);
  GMOpenSideMenu(1);
  ASSERT_EQ(GMSideMenuRows(0), 2) << "a power play for the home side";
  ASSERT_EQ(GMSideMenuRows(1), 2);
  DrawLayer("side_menus");
  const uint32_t homeLogo = 0xFFC02020u, awayLogo = 0xFF20C020u;
  EXPECT_GT(Count(364, 40, 600, 103, homeLogo), 100) << "the home box on the right";
  EXPECT_GT(Count(40, 40, 276, 103, awayLogo), 100) << "the away box on the left";
  EXPECT_EQ(Count(0, 110, 640, 480, homeLogo) + Count(0, 110, 640, 480, awayLogo), 0);
  MATCH_GetCoach(1).skatersOnIce = 5;
}

// Every word the pause menu, its quit box, its options list, the comparison
// panel, the title line and the side menus read holds a text in each
// language's in-game member as the data build makes it (a language's source
// lists only what it translates; the rest stays English).
class GMPauseWords : public MenuRenderRig {};

TEST_F(GMPauseWords, EveryWordTheMenusReadHoldsATextInEveryLanguage) {
  std::vector<int> numbers = {46,  369, 370, 377, 378, 379, 380, 381, 419,  554,  772, 1074, 760, 1079, 769,
                              1048, 374, 1314, 341, 538, 539, 540, 985, 1070, 973, 479, 44,   494, 131};
  for (int n = 114; n <= 117; ++n) numbers.push_back(n);                   // side-menu rows
  for (int n : {272, 74, 525, 305, 1069, 274, 142}) numbers.push_back(n);  // comparison rows
  for (int n = 137; n <= 138; ++n) numbers.push_back(n);                   // shootout board
  for (int n = 144; n <= 146; ++n) numbers.push_back(n);                   // periods
  for (int n = 153; n <= 157; ++n) numbers.push_back(n);
  for (int n = 850; n <= 853; ++n) numbers.push_back(n);                   // period ends
  std::vector<BigfMember> members;
  std::string error;
  ASSERT_TRUE(OverlayData_InGameMembers(&members, &error)) << error;
  const bool made = !WORDAPI_get();
  if (made) WORDAPI_create();
  for (int language = 0; language < 5; ++language) {
    WORDAPI_selectlanguage(language);
    const BigfMember& member = members[static_cast<size_t>(language)];
    ASSERT_TRUE(WORDAPI_readmember(OVERLAY_WORD_TABLE, g_Settings.language, member.data.data(), member.data.size()))
        << member.name;
    for (int n : numbers) {
      const std::string text = GMUTILWord(n);
      EXPECT_TRUE(!text.empty() && text != WORDAPI_MISSING) << member.name << " word " << n;
    }
    if (language == 0) {
      EXPECT_STREQ(GMUTILWord(GM_PAUSE_WORD_TITLE), "Paused");
      EXPECT_STREQ(GMUTILWord(GM_PAUSE_WORD_CAMERA), "Camera");
      EXPECT_STREQ(GMUTILWord(GM_SIDE_WORD_PENALTY_KILL), "Penalty-kill units");
    }
  }
  EXPECT_STREQ(GMUTILWord(GM_PAUSE_WORD_YES), "Oui");
  WORDAPI_freetable(OVERLAY_WORD_TABLE);
  WORDAPI_selectlanguage(0);
  if (made) WORDAPI_destroy();
}

}  // namespace
