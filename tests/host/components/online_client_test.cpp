/*
 * Runs the online client against a temporary user folder and compares its log file with the exact
 * text expected. Reports become lines of fields parted by bars, a later client appends to the same
 * file, and creation fails when the folder cannot be made.
 */
#include "host/components/online_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_home.h"

namespace {

using namespace host::com;

// A file that cannot be opened reads as an empty string, so a missing log fails the comparison.
std::string readAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(OnlineClient, AppendsOneLinePerReportToTheLogInTheUserFolder) {
  TempHome home;
  void* object = nullptr;
  ASSERT_EQ(host::createOnlineClient(host::IID_IOnlineClient, &object), S_OK);
  auto* client = static_cast<host::IOnlineClient*>(object);
  EXPECT_EQ(client->ReportMatch("Harbour Gulls", 3, "Pine Lynx", 2), S_OK);
  // Texts from the network cannot break a line or forge a field.
  EXPECT_EQ(client->ReportResult("overtime\nmatch|Fake|9", "yes"), S_OK);
  // A null text is written as an empty field, just like an empty one.
  EXPECT_EQ(client->ReportResult(nullptr, ""), S_OK);
  client->Release();
  EXPECT_EQ(host::onlineReportPath(), (home.root / "data/gelvaro/online_reports.log").string());
  EXPECT_EQ(readAll(host::onlineReportPath()),
            "match|Harbour Gulls|3|Pine Lynx|2\n"
            "result|overtime match Fake 9|yes\n"
            "result||\n");

  ASSERT_EQ(host::createOnlineClient(host::IID_IOnlineClient, &object), S_OK);
  static_cast<host::IOnlineClient*>(object)->ReportMatch("A", 0, "B", 1);
  static_cast<host::IOnlineClient*>(object)->Release();
  // The second client's line must directly follow the first one's last line, which shows the log
  // was not truncated.
  EXPECT_NE(readAll(host::onlineReportPath()).find("result||\nmatch|A|0|B|1\n"), std::string::npos);
}

TEST(OnlineClient, CannotBeMadeWithoutAUserFolder) {
  TempHome home;
  std::ofstream(home.root / "blocked") << "a file where the folder would be";
  // No folder can be created below a regular file.
  setenv("XDG_DATA_HOME", (home.root / "blocked").c_str(), 1);
  // The non-null start shows that a failed creation clears the pointer.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(host::createOnlineClient(host::IID_IOnlineClient, &object), E_FAIL);
  EXPECT_EQ(object, nullptr);
  // The companion needs nothing.
  ASSERT_EQ(host::createOnlineCompanion(IID_IUnknown, &object), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
}

}  // namespace
