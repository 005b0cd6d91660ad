/*
 * Gives the camera tests a running system on data and a world that they control. KorundArchive
 * assembles the behaviour sources into archive bytes in memory, WriteArchive puts them where the
 * system will look, and Start brings the system up and hands back its printout. The archive must
 * therefore be written before Start. The system reads the match through the world registered in
 * SetUp, so a test steers it by changing the world's public fields between steps.
 */
#pragma once
// The camera system over a scratch game folder: "KORUND.VIV" assembled from
// the default behaviour sources (some members left out on request), a match
// world of the test's own, and the system's standard output captured.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "behaviour/registry.h"
#include "bhv_assembler.h"
#include "camera/camera_natives.h"
#include "camera/camera_system.h"
#include "camera/korund_world.h"
#include "file_fixture.h"

// A match world of fixed points: the puck, players by handle, targets by code.
class KorundTestWorld : public KorundWorld {
 public:
  bool Puck(KorundPuck* out) const override {
    // With no puck the caller gets false and its output is left unwritten.
    if (!hasPuck) return false;
    *out = puck;
    return true;
  }
  bool Player(int handle, KorundPlayer* out) const override {
    const auto found = players.find(handle);
    if (found == players.end()) return false;
    *out = found->second;
    return true;
  }
  int FocusPlayer() const override { return puck.carrier; }
  int PlayState() const override { return playState; }
  // Masking with 1 keeps the index inside the two entries whatever team number is asked for.
  int TeamRecordByte(int team) const override { return teamBytes[team & 1]; }
  bool TargetPosition(int code, Vector3* out) const override {
    if (code == 0 && hasPuck) {
      *out = puck.position;
      return true;
    }
    // Codes from 9 up stand for player handles, so code 12 finds player 3. The test for 9 also
    // keeps codes 1 to 8 from matching a player stored under a negative handle.
    const auto found = players.find(code - 9);
    if (code >= 9 && found != players.end()) {
      *out = found->second.position;
      return true;
    }
    return false;
  }
  void SetAimBone(const char* name) const override { aimBones.push_back(name); }
  void SetAimShift(float shift) const override { aimShift = shift; }
  bool EndsFlag() const override { return ends; }
  bool LargeRink() const override { return large; }
  bool ZoomCondition() const override { return zoom; }
  Vector3 ShotReference() const override { return shotReference; }

  bool hasPuck = true;
  KorundPuck puck = {{0, 0, 0}, {0, 0, 0}, false, -1};
  std::map<int, KorundPlayer> players;
  int playState = 4;
  int teamBytes[2] = {0, 0};
  bool ends = false;
  bool large = false;
  bool zoom = false;
  Vector3 shotReference = {0, 0, 0};
  // Mutable because the interface's setters are const, yet the test wants to see what was passed
  // to them.
  mutable std::vector<std::string> aimBones;
  mutable float aimShift = -1.0f;
};

// The archive's members and the sources they are assembled from.
struct KorundMemberSource {
  const char* member;
  const char* source;
};
// The order matters to the test without an archive, which expects one load error per .blb member
// in this order and the .mgd member's error last.
inline constexpr KorundMemberSource kKorundMembers[] = {
    {"OxaColou.blb", "OxaColou.bhv"}, {"OxaContr.blb", "OxaContr.bhv"}, {"OxaEntit.blb", "entities.bhv"},
    {"OxaEvent.blb", "events.bhv"},   {"OxaFloat.blb", "OxaFloat.bhv"}, {"OxaIntMa.blb", "OxaIntMa.bhv"},
    {"OxaLogic.blb", "OxaLogic.bhv"}, {"OxaMisc.blb", "OxaMisc.bhv"},   {"OxaNativ.blb", "OxaNativ.bhv"},
    {"OxaStrin.blb", "OxaStrin.bhv"}, {"OxaTime.blb", "OxaTime.bhv"},   {"OxaTypes.blb", "OxaTypes.bhv"},
    {"OxaVecto.blb", "OxaVecto.bhv"}, {"Korund.blb", "Korund.bhv"},     {"Korlib.mgd", "Korlib.bhv"},
};

inline std::vector<uint8_t> KorundArchive(const std::set<std::string>& leftOut = {}) {
  std::vector<BigfMember> members;
  for (const KorundMemberSource& entry : kKorundMembers) {
    // Names in leftOut are member names such as OxaTime.blb, not the names of their sources.
    if (leftOut.count(entry.member)) continue;
    std::ifstream in(std::string(GELVARO_DATA_DIR) + "/behaviour/" + entry.source);
    std::stringstream text;
    text << in.rdbuf();
    BigfMember member{entry.member, {}};
    std::string error;
    // The extension picks the output format: a .mgd member is assembled as a graph file, the rest
    // as libraries.
    const bool graphs = std::string(entry.member).ends_with(".mgd");
    EXPECT_TRUE(bhvasm::Assemble(text.str(), graphs ? bhvasm::Output::kGraphFile : bhvasm::Output::kLibrary,
                                 &member.data, &error))
        << entry.source << ": " << error;
    members.push_back(std::move(member));
  }
  return makeArchive(members);
}

class KorundFixture : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    // The world is registered before the reset, so the system already has the test's match when it
    // is started.
    KORUND_SetWorld(&world);
    KORUND_Reset();
  }
  void TearDown() override {
    // The system is ended while the world is still registered, and the pointer is dropped before
    // the fixture that owns the world goes away. The mirror policy is put back to 0 for the next
    // test.
    KORUND_End();
    KORUND_SetWorld(nullptr);
    KORUND_Reset();
    KORUND_SetMirrorPolicy(0);
    FileSystemTest::TearDown();
  }
  void WriteArchive(const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(home.root / "game" / "gamedata");
    writeFile(home.root / "game" / "gamedata" / "KORUND.VIV", bytes);
  }
  // Starts the system and returns what it printed on standard output.
  std::string Start() {
    testing::internal::CaptureStdout();
    KORUND_Start();
    return testing::internal::GetCapturedStdout();
  }
  // The camera's seven values after a step, through the camera manager's door.
  bool Camera(Vector3* eye, float* angles, float* fov) { return KORUND_OverrideCamera(eye, angles, fov); }

  KorundTestWorld world;
};
