/*
 * Runs the menu engine's host and package manager against small archives written for each test. A
 * package is looked up in the held archives and then in the archive on disk, recorded by the
 * manager, given its code through the loaded callback and opened together with the packages it
 * references. Closing one either drops it or moves it to the engine's dormant list, and both steps
 * send messages that the recording code writes to a shared log. The tests read that log, the
 * manager's records and the count of disk loads. Engine, host and manager are global, so the
 * fixture must set them up and take them down in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/feng_support/fe_host.h"
#include "cmn/feng_support/fe_package_manager.h"
#include "file_fixture.h"
#include "lib/cmn/feng/fng_fixtures.h"
#include "lib/cmn/feng/fe_pool.h"
#include "platform/events/event_manager.h"
#include "platform/settings/settings.h"
#include "platform/text/name_hash.h"
#include "platform/text/wordapi.h"
#include "word_table.h"

using namespace fefix;

namespace {

// Global because the manager's callback makes the code objects and the tests hold no pointer to
// them. Tests clear it again just before the step they check, since opening packages already fills
// it.
std::vector<std::string> g_hostLog;

// Game code that writes down what it hears.
class HostRecordingCode : public FEPackageCode {
 public:
  using FEPackageCode::FEPackageCode;
  // Called for the messages of other packages too, as long as this code is active.
  void OnMessage(uint32_t id, FEObject*, uint32_t, FEPackage*) override {
    g_hostLog.push_back(std::string(name) + " hears " + FngIdText(id));
  }
  // Called only when the message concerns the package this code belongs to. For such a message
  // OnMessage comes first, so the log shows "hears" and then "own".
  void OnPackageMessage(uint32_t id, FEObject*, uint32_t, FEPackage*) override {
    g_hostLog.push_back(std::string(name) + " own " + FngIdText(id));
  }
  void Update(float) override { ++updates; }
  // Gives the two life-cycle messages readable names and the rest their decimal number, so message
  // 7 is logged as "7".
  static std::string FngIdText(uint32_t id) {
    if (id == FEMSG_PACKAGE_LOADED) return "loaded";
    if (id == FEMSG_PACKAGE_UNLOADING) return "unloading";
    return std::to_string(id);
  }
  int updates = 0;
};

// Loaded callback of the manager. A name that already has code gets no second object, so no
// message is logged twice. The new object isn't kept here: FindCode returns it from then on, and
// it goes when its package goes.
int hostMakeCode(const char* name, uint32_t) {
  if (!CFEngPackageManager::Instance()->FindCode(name)) new HostRecordingCode(name);
  return 1;
}

// Answers each request with a fixed handle, which a test can recognise later as proof that the
// engine took over the host's answer.
bool hostResolveAll(FEResourceRequest* request) {
  request->handleA = 0x5A;
  return true;
}

// Builds a package with one object, Box. Each name in opens becomes a response that names another
// package, and these are the references that the manager loads along with it.
FngPackage HostPackage(const std::string& name, std::vector<std::string> opens = {}) {
  FngPackage p;
  p.name = name;
  p.objects = {Image(1, "Box", 1.0f)};
  for (const std::string& child : opens) p.packageResponses.push_back({0x10, {{513, 0, child, 0}}});
  return p;
}

class FEngHost : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    CNSMem::Init();
    CNSMem::CreateCategory(MEMCAT_MENUS, 0, "MP_MENUS", 0, 0);
    g_hostLog.clear();
    // The host is made and handed to the engine before the manager exists, because opening a
    // package needs the host for its data and resources.
    host = CFEngHost::Create();
    CFEngHost::SetResolveCallback(hostResolveAll);
    FEngine::Get().host = host;
    manager = CFEngPackageManager::Create();
    manager->SetPackageLoadedCallback(hostMakeCode);
  }
  void TearDown() override {
    // The manager goes first, since destroying it closes the recorded packages and that still
    // needs the engine and the host. The name flags are set back because the engine object
    // outlives the test.
    CFEngPackageManager::Destroy();
    FEngine::Get().ReleasePackages();
    CFEngHost::Destroy();
    FEngine::Get().keepObjectNames = FEngine::Get().keepScriptNames = true;
    FileSystemTest::TearDown();
  }
  // Writes the packages as members of an archive file (every other one packed).
  void WriteArchive(const std::string& path, const std::vector<FngPackage>& packages) {
    std::vector<BigfMember> members;
    for (size_t i = 0; i < packages.size(); ++i) {
      const Bytes image = Write(packages[i]);
      // Even members are stored as they are and odd ones packed, so an archive of two packages
      // covers both ways of reading.
      members.push_back({packages[i].name, i % 2 ? packedOf(image) : image});
    }
    file(path, makeArchive(members));
  }
  std::vector<std::string> Dormant() const {
    std::vector<std::string> out;
    for (FEPackage* p = FEFirst<FEPackage>(FEngine::Get().dormant); p; p = FENext(p)) out.push_back(p->name);
    return out;
  }

  CFEngHost* host = nullptr;
  CFEngPackageManager* manager = nullptr;
};

TEST_F(FEngHost, PackagesComeFromHeldArchivesInSlotOrderThenFromDisk) {
  FngPackage first = HostPackage("menu.fng");
  // Marks the menu.fng of held0.viv, which goes into slot 2. The one in held1.viv, slot 1, lacks
  // this object, so the lookup below shows which archive was used.
  first.objects.push_back(Image(2, "OnlyInSlot0", 1.0f));
  WriteArchive("fe/FEng.viv", {HostPackage("disk.fng"), HostPackage("other.fng")});
  WriteArchive("fe/held0.viv", {first, HostPackage("packed0.fng")});
  WriteArchive("fe/held1.viv", {HostPackage("menu.fng"), HostPackage("packed1.fng")});
  FEngPackager& packager = manager->Packager();
  ASSERT_TRUE(packager.SetArchive(1, "fe/held1.viv"));
  ASSERT_TRUE(packager.LoadArchive(1));
  ASSERT_TRUE(packager.SetArchive(2, "fe/held0.viv"));
  ASSERT_TRUE(packager.LoadArchive(2));
  ASSERT_TRUE(packager.SetArchive(2, "FE/HELD0.VIV")) << "the same path in other case";
  EXPECT_TRUE(packager.IsLoaded(2)) << "an equal path keeps the archive";

  struct Row {
    const char* open;
    const char* recorded;
    bool fromDisk;
  };
  const Row rows[] = {{"packed1.fng", "packed1.fng", false},
                      {"packed0.fng", "packed0.fng", false},
                      {"menu.fng", "menu.fng", false},
                      {"\\fe\\sub\\disk.fng", "disk.fng", true},
                      {"other.fng", "other.fng", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.open);
    // The count is compared before and after each open, so each row proves for itself whether the
    // disk was read. The row with a folder path also shows that the record keeps only the file
    // name.
    const uint32_t diskBefore = packager.DiskLoads();
    FEPackage* p = manager->OpenPackage(row.open);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(manager->FindLoaded(row.recorded), p);
    EXPECT_EQ(packager.DiskLoads() - diskBefore, row.fromDisk ? 1u : 0u);
  }
  EXPECT_EQ(manager->FindLoaded("MENU.FNG")->FindObjectByHash(NameHash("OnlyInSlot0")), nullptr)
      << "slot 1 comes before slot 2";
  EXPECT_EQ(FE_FindPackage("Disk.Fng"), manager->FindLoaded("disk.fng"));

  // Changes the slots as a group: the given path goes into slot 0 and a fixed one into slot 1.
  // Slot 1 held another path until now, so its loaded archive is dropped.
  FE_SetOnlineArchives("fe/lobby.viv");
  EXPECT_STREQ(packager.ArchivePath(0), "fe/lobby.viv");
  EXPECT_STREQ(packager.ArchivePath(1), "fe/online.viv");
  EXPECT_FALSE(packager.IsLoaded(1)) << "a new path lets the old archive go";
  EXPECT_STREQ(packager.ArchivePath(2), "fe/held0.viv") << "an equal path in other case changed nothing";
  // Slots run from 0 to 2, and a path of 256 characters is too long. Both calls report false.
  EXPECT_FALSE(packager.SetArchive(3, "fe/x.viv"));
  EXPECT_FALSE(packager.SetArchive(0, std::string(256, 'a').c_str()));
  errors.clear();
}

TEST_F(FEngHost, ANameFoundNowhereIsNullThroughEveryLayer) {
  WriteArchive("fe/FEng.viv", {HostPackage("menu.fng")});
  uint32_t size = 0;
  bool owned = false;
  // The same missing name is asked of the packager, the host and the manager in turn. The failed
  // open must leave no record behind.
  EXPECT_EQ(manager->Packager().GetPackage("absent.fng", &size), nullptr);
  EXPECT_EQ(host->LoadPackageData("absent.fng", &size, &owned), nullptr);
  EXPECT_EQ(manager->OpenPackage("absent.fng"), nullptr);
  EXPECT_EQ(manager->RecordCount(), 0u);
  errors.clear();
}

TEST_F(FEngHost, WithoutAnArchiveOnDiskNothingIsOpenedAndTheEngineCarriesOn) {
  EXPECT_EQ(manager->OpenPackage("menu.fng"), nullptr);
  // A held archive is enough by itself: the package opens from slot 0 although there is still no
  // archive on disk.
  WriteArchive("fe/held.viv", {HostPackage("menu.fng")});
  ASSERT_TRUE(manager->Packager().SetArchive(0, "fe/held.viv"));
  ASSERT_TRUE(manager->Packager().LoadArchive(0));
  EXPECT_NE(manager->OpenPackage("menu.fng"), nullptr);
  errors.clear();
}

TEST_F(FEngHost, ASelfReferencingPackageIsRecordedBeforeItsReferencesAndReadOnce) {
  // loop.fng names itself. It is recorded before its references are opened, so its own name is
  // found in the records; without that order it would be read again and again.
  WriteArchive("fe/FEng.viv", {HostPackage("loop.fng", {"loop.fng", "child.fng"}), HostPackage("child.fng")});
  FEPackage* loop = manager->OpenPackage("loop.fng");
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(manager->Packager().DiskLoads(), 2u) << "loop once, child once";
  EXPECT_EQ(Dormant(), (std::vector<std::string>{"child.fng"}));
  EXPECT_EQ(manager->RecordCount(), 2u);
  EXPECT_EQ(manager->RecordOf(manager->FindLoaded("child.fng"))->owner, loop);
  EXPECT_EQ(manager->RecordOf(loop)->owner, loop) << "it names itself";
  EXPECT_EQ(manager->FindCode("child.fng")->inactive, 1);
  EXPECT_EQ(manager->FindCode("child.fng")->libraryMark, 0);
}

TEST_F(FEngHost, AReferencedPackageClosedStaysDormantAndComesBackWithItsLoadedMessage) {
  WriteArchive("fe/FEng.viv", {HostPackage("parent.fng", {"child.fng"}), HostPackage("child.fng")});
  ASSERT_NE(manager->OpenPackage("parent.fng"), nullptr);
  // The child is dormant after the parent's load. Opening it by name moves it to the loaded list
  // and makes its code active.
  FEPackage* child = manager->OpenPackage("child.fng");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(manager->FindCode("child.fng")->inactive, 0);
  g_hostLog.clear();
  // The parent still refers to the child, so closing moves it to the dormant list. Its code hears
  // the unloading message before it is made inactive.
  FEngine::Get().ClosePackage(child);
  EXPECT_EQ(Dormant(), (std::vector<std::string>{"child.fng"}));
  EXPECT_EQ(manager->FindCode("child.fng")->inactive, 1);
  // The child's code came first: it was made while the parent's references loaded.
  EXPECT_EQ(g_hostLog, (std::vector<std::string>{"child.fng hears unloading", "child.fng own unloading",
                                                 "parent.fng hears unloading"}));
  g_hostLog.clear();
  EXPECT_EQ(manager->OpenPackage("child.fng"), child) << "taken back from the dormant list, not read again";
  EXPECT_EQ(manager->FindCode("child.fng")->inactive, 0);
  EXPECT_EQ(g_hostLog, (std::vector<std::string>{"child.fng hears loaded", "child.fng own loaded",
                                                 "parent.fng hears loaded"}));
  EXPECT_EQ(manager->Packager().DiskLoads(), 2u);

  // Closing the child first only makes it dormant again. Closing the parent then removes the last
  // reference, and both records and both code objects go.
  FEngine::Get().ClosePackage(child);
  FEngine::Get().ClosePackage(manager->FindLoaded("parent.fng"));
  EXPECT_EQ(manager->RecordCount(), 0u) << "the parent takes its dormant child with it";
  EXPECT_TRUE(Dormant().empty());
  EXPECT_EQ(manager->FirstCode(), nullptr);
}

TEST_F(FEngHost, DestroyingTheManagerClosesEveryRecordedPackage) {
  WriteArchive("fe/FEng.viv", {HostPackage("parent.fng", {"child.fng"}), HostPackage("child.fng"),
                               HostPackage("alone.fng")});
  // Covers a loaded package, one loaded with a parent and one that is dormant, so the manager has
  // to clear both engine lists.
  ASSERT_NE(manager->OpenPackage("parent.fng"), nullptr);
  ASSERT_NE(manager->OpenPackage("alone.fng"), nullptr);
  CFEngPackageManager::Destroy();
  EXPECT_EQ(FEngine::Get().loaded.count + FEngine::Get().dormant.count, 0u);
  // TearDown destroys the manager as well, so a new one is put in place for it.
  manager = CFEngPackageManager::Create();
}

TEST_F(FEngHost, ALanguageChangeReReadsEveryStringAtTheNextUpdate) {
  // The game reads the tables of a language again when it switches to it.
  auto useLanguage = [](int index, const char* title) {
    WORDAPI_selectlanguage(index);
    // The table holds the single key HOST_TITLE, packed in the form the word reader takes.
    const std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords({{"HOST_TITLE", title}}));
    ASSERT_TRUE(WORDAPI_readmember(0, g_Settings.language, packed.data(), packed.size()));
  };
  useLanguage(0, "Title");
  FngPackage p = HostPackage("words.fng");
  FngObject title = Image(5, "Title", 1.0f);
  title.kind = 2;
  title.props.resize(17);
  // The label is stored as a hash of the key, which is how the string finds its word again in
  // another language.
  title.labelHash = NameHash("HOST_TITLE");
  FngObject fixed = title;
  fixed.id = 6;
  fixed.name = "Fixed";
  fixed.flags = 1;
  p.objects = {title, fixed};
  WriteArchive("fe/FEng.viv", {p});
  FEPackage* package = manager->OpenPackage("words.fng");
  ASSERT_NE(package, nullptr);
  // Narrows the 16-bit text for comparison, which is enough for the plain letters used here. A
  // missing object, one that isn't a string or a null text gives an empty result.
  auto textOf = [&](uint32_t id) {
    auto* s = dynamic_cast<FEString*>(package->FindObjectById(id));
    std::string out;
    for (const uint16_t* c = s && s->wide.text ? s->wide.text : nullptr; c && *c; ++c) out += static_cast<char>(*c);
    return out;
  };
  EXPECT_EQ(textOf(5), "Title");
  EXPECT_EQ(textOf(6), "") << "flag bit 0 keeps the string's own text";
  // An update under the first language comes before the switch, so the later change of text can
  // only come from the switch itself.
  manager->Update(0.1f);
  useLanguage(1, "Rubrik");
  EXPECT_EQ(textOf(5), "Title") << "not before the update";
  manager->Update(0.1f);
  EXPECT_EQ(textOf(5), "Rubrik");
  FE_SetStringText(package->FindObjectById(5), "Set by code");
  useLanguage(0, "Title");
  manager->Update(0.1f);
  EXPECT_EQ(textOf(5), "Set by code") << "a text the game set is the string's own";
  EXPECT_GT(dynamic_cast<HostRecordingCode*>(manager->FindCode("words.fng"))->updates, 0);
  WORDAPI_freetables();
}

TEST_F(FEngHost, TheSafeZoneIsDrawnAtScaleOneAndLaterPackagesAtTheSavedScale) {
  WriteArchive("fe/FEng.viv", {HostPackage("SafeZone.fng"), HostPackage("after.fng")});
  // The saved scale differs from 1 on both axes, and the current one starts equal to it. So 1.0
  // for the safe zone must come from its own rule, and 0.9 by 0.8 for the next package shows that
  // the rule ended with the first.
  host->savedLayoutScale[0] = host->layoutScale[0] = 0.9f;
  host->savedLayoutScale[1] = host->layoutScale[1] = 0.8f;
  FEPackage* zone = manager->OpenPackage("SafeZone.fng");
  FEPackage* after = manager->OpenPackage("after.fng");
  ASSERT_TRUE(zone && after);
  std::vector<std::pair<float, float>> scales;
  for (FEPackage* p : {zone, after}) {
    host->BeginPackageDraw(p);
    host->DrawObjects(nullptr, 1);
    scales.emplace_back(host->lastDraw.scale[0], host->lastDraw.scale[1]);
    host->EndPackageDraw(p);
  }
  EXPECT_EQ(scales, (std::vector<std::pair<float, float>>{{1.0f, 1.0f}, {0.9f, 0.8f}}));
  FEngine::Get().Render();
  EXPECT_EQ(host->lastDraw.scale[0], 0.9f) << "the engine's own walk ends at the saved scale";
}

TEST_F(FEngHost, TransformSlotsPast191AreRefusedAndIgnored) {
  // Starts as zeros, so the 1 read from slot 191 shows that the matrix was filled in. The 192
  // slots are numbered 0 to 191.
  float m[16] = {};
  EXPECT_TRUE(host->GetTransform(191, m));
  EXPECT_EQ(m[0], 1.0f);
  EXPECT_FALSE(host->GetTransform(192, m));
  EXPECT_FALSE(host->GetTransform(0xFFFF, m));
  const uint32_t updates = host->transformUpdates;
  host->UpdateTransform(191, nullptr);
  host->UpdateTransform(192, nullptr);
  host->UpdateTransform(0xFFFF, nullptr);
  // Three updates were sent but only slot 191 counts; the other two must not be stored.
  EXPECT_EQ(host->transformUpdates, updates + 1);
}

TEST_F(FEngHost, UnsetResolveCallbacksAnswerFalseAndTheEngineCarriesOn) {
  FngPackage p = HostPackage("asks.fng");
  // The resource request is what makes this package depend on the host's answer.
  p.requests = {{"art/box.tga", 0, 1, 0, 0, 0}};
  WriteArchive("fe/FEng.viv", {p, HostPackage("next.fng")});
  CFEngHost::SetResolveCallback(nullptr);
  FEResourceRequest request;
  EXPECT_FALSE(host->ResolveResources(nullptr, 1, &request));
  EXPECT_EQ(manager->OpenPackage("asks.fng"), nullptr) << "the engine refuses a package its host cannot resolve";
  // The refused package opens once a callback is set, so the failed attempt left nothing that
  // blocks a second one.
  CFEngHost::SetResolveCallback(hostResolveAll);
  FEPackage* asks = manager->OpenPackage("asks.fng");
  ASSERT_NE(asks, nullptr);
  EXPECT_EQ(asks->requests[0].handleA, 0x5Au);
  host->ReleaseResources(asks, asks->requestCount, asks->requests);  // no release callback: nothing
  errors.clear();
}

TEST_F(FEngHost, MessagesReachActiveCodeInOrderAndItsOwnPackageMessage) {
  WriteArchive("fe/FEng.viv", {HostPackage("a.fng"), HostPackage("b.fng")});
  FEPackage* a = manager->OpenPackage("a.fng");
  ASSERT_NE(manager->OpenPackage("b.fng"), nullptr);
  // Inactive code gets no messages, which keeps b.fng out of the log below. Setting a name without
  // code is ignored.
  manager->SetCodeActive("b.fng", false);
  manager->SetCodeActive("nobody.fng", false);
  g_hostLog.clear();
  host->OnGameMessage(7, nullptr, 1, a);
  EXPECT_EQ(g_hostLog, (std::vector<std::string>{"a.fng hears 7", "a.fng own 7"}));
  EXPECT_EQ(FE_FindObjectByName("b.fng", "Box"), manager->FindLoaded("b.fng")->FindObjectByHash(NameHash("Box")));
  // An unrecorded package name falls back to a search of all records. Both packages have a Box,
  // and b.fng was opened last, so its Box is found.
  EXPECT_EQ(FE_FindObjectByName("gone.fng", "Box"), manager->FindLoaded("b.fng")->FindObjectByHash(NameHash("Box")))
      << "the newest record first";
  EXPECT_EQ(FE_FindObjectByName("a.fng", "Nothing"), nullptr);
}

std::vector<std::string> g_hostUnloadedNames;
// The event's data is read as a C string holding the package name. Other event types are passed
// over.
void hostRecordUnloaded(EventNode* event) {
  if (event->type == 59) g_hostUnloadedNames.emplace_back(reinterpret_cast<const char*>(event->Data()));
}

TEST_F(FEngHost, UnloadingPostsTheNameAndCodeSendsToItsOwnPackage) {
  WriteArchive("fe/FEng.viv", {HostPackage("a.fng"), HostPackage("b.fng")});
  EVMGR_create();
  EVMGR_get()->AddHandler(hostRecordUnloaded, 0);
  g_hostUnloadedNames.clear();
  FEPackage* a = manager->OpenPackage("a.fng");
  FEPackage* b = manager->OpenPackage("b.fng");
  ASSERT_TRUE(a && b);
  FEngine& engine = FEngine::Get();
  // Opening the packages may have queued messages, so the queue is emptied to count just the three
  // sends below.
  engine.messages.DeleteAll();
  // A null name means the code's own package. A given name is looked up without regard to case, so
  // B.FNG reaches b.fng.
  manager->FindCode("a.fng")->SendMessage(0x31, nullptr, 2);
  manager->FindCode("a.fng")->SendMessage(0x32, "B.FNG", 4);
  manager->FindCode("a.fng")->SendMessage(0x33, "absent.fng", 4);
  ASSERT_EQ(engine.messages.count, 2u) << "nothing for a package not recorded";
  auto* first = FEFirst<FEMessage>(engine.messages);
  EXPECT_EQ(first->package, a);
  EXPECT_EQ(first->target.code, -4);
  EXPECT_EQ(first->mask, 2u);
  EXPECT_EQ(FENext(first)->package, b);
  engine.messages.DeleteAll();
  engine.ClosePackage(b);
  EXPECT_TRUE(g_hostUnloadedNames.empty()) << "queued, not sent at once";
  EVMGR_processall();
  EXPECT_EQ(g_hostUnloadedNames, (std::vector<std::string>{"b.fng"}));
  EXPECT_EQ(manager->FindCode("b.fng"), nullptr) << "the code goes with its package";
  EVMGR_destroy();
}

}  // namespace
