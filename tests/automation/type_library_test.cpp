/*
 * Pins the type library's tables to fixed expectations: interface names, bases, member counts,
 * dispatch ids, and agreement with a live control. The interface check walks the table by
 * position, so its order counts as well. For dispatch ids, idOf looks an interface up by name,
 * finds a member's index and hands it to TYPELIB_dispid. The last check creates the front end
 * first, compares the control's members with the table, then releases the control before the front
 * end is destroyed.
 */
#include "automation/type_library.h"

#include <gtest/gtest.h>

#include <string>

#include "automation/zyv_control.h"
#include "platform/app/frontend.h"
#include "temp_home.h"

namespace {

using typelib::TYPELIB_dispid;
using typelib::TYPELIB_find;

TEST(TypeLibrary, EveryInterfaceHasTheMembersItDeclares) {
  struct Row {
    const char* name;
    // Counts what the interface declares itself, without its base: IZYVGameData has 47 members on
    // top of a base with 158.
    size_t members;
    const char* base;
    bool provided;
  };
  const Row rows[] = {
      {"IZYVControl", 32, nullptr, true},           {"IZYVAudio", 57, nullptr, true},
      {"IZYVSettings", 158, nullptr, true},         {"IZYVGameData", 47, "IZYVSettings", true},
      {"IZYVGleanData", 0, nullptr, false},         {"IZYVLeagueServer", 18, nullptr, true},
      {"IZYVLeague", 11, nullptr, true},            {"IZYVLeagueUpdate", 10, nullptr, false},
      {"IZYVGameStat", 0, nullptr, false},          {"IZYVLeagueCreate", 7, nullptr, false},
      {"IZYVSchedLeagueCreate", 130, "IZYVLeagueCreate", false},
      {"IZYVGMCreate", 12, nullptr, false},         {"IZYVManager", 111, nullptr, true},
      {"IZYVCreatePlayer", 199, nullptr, true},     {"IZYVCreateTeam", 41, nullptr, true},
      {"IZYVEliteManager", 5, "IZYVManager", false}, {"IZYVSchedManager", 113, "IZYVManager", false},
      {"IZYVGMManager", 56, nullptr, false},        {"IZYVExhManager", 17, "IZYVManager", true},
      {"IZYVProvider", 6, nullptr, true},           {"IZYVMatchProvider", 1, "IZYVProvider", false},
      {"IZYVExecutorServer", 3, nullptr, true},     {"IZYVExecutor", 2, nullptr, true},
      {"IZYVUtility", 0, nullptr, false},           {"IZYVDevice", 9, nullptr, true},
      {"IZYVComm", 38, nullptr, false},
  };
  // Fatal because the loop below indexes the table by the number of rows; a shorter table would be
  // read past its end.
  ASSERT_EQ(typelib::TYPELIB_interfaces().size(), std::size(rows));
  size_t n = 0;
  for (const Row& row : rows) {
    const typelib::Interface& interface = typelib::TYPELIB_interfaces()[n++];
    EXPECT_STREQ(interface.name, row.name);
    EXPECT_EQ(interface.count, row.members) << row.name;
    EXPECT_EQ(interface.provided, row.provided) << row.name;
    // A null base becomes an empty string, since a std::string cannot be built from a null
    // pointer.
    EXPECT_EQ(std::string(interface.base ? interface.base : ""), std::string(row.base ? row.base : "")) << row.name;
  }
  EXPECT_EQ(TYPELIB_find("IZYVNothing"), nullptr);
}

// The dispatch id of the first function of that name and kind.
int32_t idOf(const char* interfaceName, const char* member, typelib::Kind kind) {
  const typelib::Interface* interface = TYPELIB_find(interfaceName);
  // The kind is compared too, because a property's getter and setter share a name. An unknown
  // interface ends the loop at once, and the -1 returned then matches no id expected below.
  for (size_t n = 0; interface && n < interface->count; ++n)
    if (std::string(interface->functions[n].name) == member && interface->functions[n].kind == kind)
      return TYPELIB_dispid(*interface, n);
  return -1;
}

TEST(TypeLibrary, DispatchIdsFollowTheDeclarationOrder) {
  struct Row {
    const char* interface;
    const char* member;
    typelib::Kind kind;
    int32_t id;
  };
  // Most ids here count up from 0x60020000 for an interface without a base and from 0x60030000 for
  // one with a base. BrowserState's setter carries its getter's id, 0x6002000A, and
  // OnlinGameState's getter has 0x6002000C. Three music members have small ids of their own, 1 to
  // 3.
  const Row rows[] = {
      {"IZYVControl", "AudioInterface", typelib::G, 0x60020000},
      {"IZYVControl", "BrowserState", typelib::G, 0x6002000A},
      {"IZYVControl", "BrowserState", typelib::P, 0x6002000A},
      {"IZYVControl", "OnlinGameState", typelib::G, 0x6002000C},
      {"IZYVControl", "OnlinGameState", typelib::P, 0x6002000C},
      {"IZYVControl", "IsQXSOInstalled", typelib::M, 0x6002001F},
      {"IZYVAudio", "MusicNext", typelib::M, 1},
      {"IZYVAudio", "MusicPrev", typelib::M, 2},
      {"IZYVAudio", "MusicImport", typelib::M, 3},
      {"IZYVAudio", "SetQXSOSongCallback", typelib::M, 0x60020037},
      {"IZYVGameData", "HomeTeam", typelib::G, 0x60030000},
      {"IZYVGameData", "SetQXSOGameParams", typelib::M, 0x6003002E},
      {"IZYVSettings", "GetResolutionList", typelib::M, 0x60020000},
      {"IZYVSettings", "SaveSettings", typelib::M, 0x60020000 + 157},
      {"IZYVExhManager", "CustomTeamCity", typelib::P, 0x60030000 + 15},
      {"IZYVMatchProvider", "SetTeamSide", typelib::M, 0x60030000},
      {"IZYVExecutor", "GameStatInterface", typelib::G, 0x60020001},
  };
  for (const Row& row : rows) EXPECT_EQ(idOf(row.interface, row.member, row.kind), row.id) << row.member;
}

TEST(TypeLibrary, TheProvidedObjectsAnswerWithTheLibrarysMembers) {
  TempHome home;
  ASSERT_TRUE(FEHOST_create());
  CZYVControl* control = CZYVControl::Create();
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(typelib::TYPELIB_checkmembers("IZYVControl", *control, true));
  EXPECT_EQ(control->MemberTable().size(), 32u);
  EXPECT_TRUE(AUTOMATION_checktypelibrary(*control));
  // An object checked against another interface drifts.
  EXPECT_FALSE(typelib::TYPELIB_checkmembers("IZYVDevice", *control, false));
  control->Release();
  FEHOST_destroy();
}

}  // namespace
