/*
 * The preview task reaches its device and its player through replaceable interfaces, and these
 * classes take both places. On construction the device and the source register themselves with the
 * preview; on destruction they withdraw. All of them append to one journal owned by the test, so
 * the order of calls between device and player can be checked, not just the order within each. The
 * journal must outlive them, since they hold it by reference.
 */
#pragma once
// Stand-ins for the 3D preview's render device and player: each records
// its calls as text lines, in order, and the device can be told to fail its
// creation or its capability check.

#include <cstdio>
#include <string>
#include <vector>

#include "automation/player_preview.h"

namespace preview_test {

using Journal = std::vector<std::string>;

inline std::string callText(const char* name, const std::string& args) { return std::string(name) + "(" + args + ")"; }
// %g keeps six significant digits and drops trailing zeros, so the float 0.02, which is not exact,
// still prints as "0.02", and -150.0 as "-150". A bool arrives as 1 or 0.
inline std::string num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

class RecordingPlayer final : public FEPlayer {
 public:
  explicit RecordingPlayer(Journal& journal) : journal(journal) {}
  void SetTransform(const Matrix4& m) override {
    // The matrix is kept as numbers and only the call's name is journalled, so a test can compare
    // its elements with a float tolerance.
    transform = m;
    journal.push_back("SetTransform");
  }
  void SetBaseHeight(float v) override { journal.push_back(callText("SetBaseHeight", num(v))); }
  void SetVisor(bool on) override { journal.push_back(callText("SetVisor", num(on))); }
  void SetHelmet(int v) override { journal.push_back(callText("SetHelmet", num(v))); }
  void SetEquipment2(int v) override { journal.push_back(callText("SetEquipment2", num(v))); }
  void SetEquipment4(int v) override { journal.push_back(callText("SetEquipment4", num(v))); }
  void SetTeam(int v) override { journal.push_back(callText("SetTeam", num(v))); }
  void SetHead(int v) override { journal.push_back(callText("SetHead", num(v))); }
  void SetPart(int part, int v) override { journal.push_back(callText("SetPart", num(part) + "," + num(v))); }
  void SetWeight(int v) override { journal.push_back(callText("SetWeight", num(v))); }
  void SetHeight(int v) override { journal.push_back(callText("SetHeight", num(v))); }
  void SetStickSide(bool v) override { journal.push_back(callText("SetStickSide", num(v))); }
  void SetPosition(int v) override { journal.push_back(callText("SetPosition", num(v))); }
  void SetJerseyNumber(int v) override { journal.push_back(callText("SetJerseyNumber", num(v))); }
  // A std::string must not be built from a null pointer, so a null name is written out as a word.
  void SetName(const char* text) override { journal.push_back(callText("SetName", text ? text : "(null)")); }
  void Update(float step) override { journal.push_back(callText("Update", num(step))); }
  void SetIdlePose(int v) override { journal.push_back(callText("SetIdlePose", num(v))); }
  void SetAnimationSpeed(float v) override { journal.push_back(callText("SetAnimationSpeed", num(v))); }
  void SetPreviewMark() override { journal.push_back("SetPreviewMark()"); }
  void SetMaskShown(bool v) override { journal.push_back(callText("SetMaskShown", num(v))); }
  void Draw() override { journal.push_back("Draw()"); }

  Journal& journal;
  Matrix4 transform{};
};

class RecordingSource final : public FEPlayerSource {
 public:
  explicit RecordingSource(Journal& journal) : journal(journal) { PLAYERPREVIEW_SetPlayerSource(this); }
  ~RecordingSource() override {
    // Withdrawn before the player is deleted, so the preview cannot ask this source for a player
    // that is gone.
    PLAYERPREVIEW_SetPlayerSource(nullptr);
    delete player;
  }
  // A second Create deletes the earlier player without a journal line, and pointers to it are then
  // no longer valid. The source owns the player; callers borrow it.
  FEPlayer* Create(int kind) override {
    delete player;
    player = new RecordingPlayer(journal);
    journal.push_back(callText("CreatePreview", num(kind)));
    return player;
  }
  FEPlayer* Get() override { return player; }
  void Destroy() override {
    // Written only when there was a player, so a repeated Destroy leaves no trace in the journal.
    if (player) journal.push_back("DestroyPreview()");
    delete player;
    // Without this, the destructor or the next Create would delete the same player again.
    player = nullptr;
  }

  Journal& journal;
  RecordingPlayer* player = nullptr;
};

class RecordingDevice final : public PreviewDevice {
 public:
  explicit RecordingDevice(Journal& journal) : journal(journal) { PLAYERPREVIEW_SetDevice(this); }
  ~RecordingDevice() override { PLAYERPREVIEW_SetDevice(nullptr); }
  bool HasMainWindow() override { return true; }
  bool CreateDevice() override {
    // Recorded before the answer is given, so a call that is told to fail still appears in the
    // journal.
    journal.push_back("CreateDevice");
    return createWorks;
  }
  bool QueryCaps(int code) override {
    journal.push_back(callText("QueryCaps", num(code)));
    // The answer is the same for every code, so when it is false the first query, code 0, already
    // fails and code 4 is not reached.
    return capsWork;
  }
  bool FindDisplayMode(int w, int h) override {
    journal.push_back(callText("FindDisplayMode", num(w) + "," + num(h)));
    return true;
  }
  bool SetUp(int w, int h, void (*callback)()) override {
    // Kept so that a test can play the loss of the device at a moment of its choosing.
    lost = callback;
    journal.push_back(callText("SetUp", num(w) + "," + num(h)));
    return true;
  }
  void BeginFrame() override { journal.push_back("BeginFrame"); }
  void EndFrame() override { journal.push_back("EndFrame"); }
  void LoadBackground(const char* path) override { journal.push_back(callText("LoadBackground", path)); }
  // A push shows state and value, as in "Push(5=0)", and a pop the state alone, which lets the
  // tests match each pair by number.
  void PushState(int s, int v) override { journal.push_back(callText("Push", num(s) + "=" + num(v))); }
  void PopState(int s) override { journal.push_back(callText("Pop", num(s))); }
  void BeginViewport() override { journal.push_back("BeginViewport"); }
  void DrawBackground(int w, int h) override { journal.push_back(callText("DrawBackground", num(w) + "," + num(h))); }
  void EndViewport() override { journal.push_back("EndViewport"); }
  void TearDown() override { journal.push_back("TearDown"); }
  void Shutdown() override { journal.push_back("Shutdown"); }

  Journal& journal;
  bool createWorks = true;
  bool capsWork = true;
  // Null until SetUp has run, so a test must run the set-up before calling it.
  void (*lost)() = nullptr;
};

}  // namespace preview_test
