// hud_demo: the HUD over a headless match. The default exhibition's teams
// and players in the match world, the default overlay packages and words,
// the overlay system and manager over the headless render device; scripted
// goals and penalties become banners at their frames, and a frame can be
// written as a TGA screenshot. A statistics request calls the handler as the
// match's dispatcher does for its event 9, naming a line-up entry: "team0",
// "team1", "star1" to "star3" or "player<team>.<n>".
//
//   hud_demo [--frames N] [--goal frame:team:scorer[:assist[:assist]]]
//            [--penalty frame:team:player:severity] [--statreq frame:name] [--shot frame:file]
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmn/feng_support/fe_host.h"
#include "cmn/feng_support/overlay_banner.h"
#include "cmn/feng_support/overlay_manager.h"
#include "cmn/feng_support/overlay_services.h"
#include "cmn/feng_support/overlay_system.h"
#include "cmn/feng_support/ugiman.h"
#include "cmn/render_qxgl/screenshot.h"
#include "exhibition_match.h"
#include "host/d3d8/adapter_profile.h"
#include "host/files/file_path.h"
#include "lib/cmn/feng/fengine.h"
#include "lib/cmn/render_qxgl/render.h"
#include "match_world.h"
#include "overlay_data.h"
#include "platform/files/file.h"
#include "platform/runtime/print.h"
#include "temp_home.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kTicksPerFrame = 2;

struct ScriptedEvent {
  int frame = -1;
  std::vector<int> values;
};

// The line-up the demo's statistics requests name: the request, the index and the entry it holds.
struct StatRequestName {
  const char* name;
  int request;
  int index;
  int entry;
};
constexpr StatRequestName kStatRequests[] = {
    {"team0", 0, 1, 42}, {"team1", 0, 5, 43}, {"star1", 0, 2, 3}, {"star2", 0, 3, 24}, {"star3", 0, 4, 8},
};
constexpr int kPlayerIndex = 6;
constexpr int kLineupEntries = 7;

// "a:b:c" as numbers; false when a part is not one.
bool parseNumbers(const char* text, std::vector<int>* out) {
  out->clear();
  std::string part;
  for (const char* c = text;; ++c) {
    if (*c == ':' || *c == 0) {
      char* end = nullptr;
      const long value = std::strtol(part.c_str(), &end, 10);
      if (part.empty() || *end) return false;
      out->push_back(static_cast<int>(value));
      part.clear();
      if (!*c) return true;
    } else {
      part.push_back(*c);
    }
  }
}

// The match world answers, with the scripted penalties and the demo's own ticks.
class DemoMatch : public OverlayServices {
 public:
  uint32_t ticks = 0;
  std::vector<OverlayPenalty> penalties;
  int lineup[kLineupEntries] = {-1, -1, -1, -1, -1, -1, -1};
  int LineupEntry(int index) override { return index >= 0 && index < kLineupEntries ? lineup[index] : -1; }
  uint32_t Ticks() override { return ticks; }
  bool LivePlay() override { return true; }
  bool OutsidePlay() override { return false; }
  bool Stoppage() override { return false; }
  int PenaltyCount() override { return static_cast<int>(penalties.size()); }
  OverlayPenalty Penalty(int index) override { return penalties.at(static_cast<size_t>(index)); }
};

// Platform failures (a missing file of the data set) are printed, not fatal.
void printError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
}

int usage() {
  std::fprintf(stderr,
               "usage: hud_demo [--frames N] [--goal frame:team:scorer[:assist[:assist]]]\n"
               "                [--penalty frame:team:player:severity] [--statreq frame:name] [--shot frame:file]\n"
               "       names: team0, team1, star1-star3, player<team>.<n> (team 0 or 1, n 0 to 19)\n");
  return 2;
}

// A request name as its request, line-up index and entry; false for an unknown name.
bool parseStatRequest(const std::string& name, StatRequestName* out) {
  for (const StatRequestName& row : kStatRequests)
    if (name == row.name) {
      *out = row;
      return true;
    }
  int team = -1, player = -1;
  char rest = 0;
  if (std::sscanf(name.c_str(), "player%d.%d%c", &team, &player, &rest) != 2 || team < 0 || team > 1 || player < 0 ||
      player > 19)
    return false;
  *out = {"player", 0, kPlayerIndex, team * 20 + player};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 240;
  std::vector<ScriptedEvent> goals, penalties, statRequests;
  int shotFrame = -1;
  std::string shotPath;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    std::vector<int> numbers;
    if (option == "--frames") {
      if (!parseNumbers(value, &numbers) || numbers.size() != 1 || numbers[0] < 1) return usage();
      frames = numbers[0];
    } else if (option == "--goal" || option == "--penalty") {
      const bool goal = option == "--goal";
      if (!parseNumbers(value, &numbers) || numbers.size() < (goal ? 3u : 4u) || numbers.size() > (goal ? 5u : 4u))
        return usage();
      (goal ? goals : penalties).push_back({numbers[0], {numbers.begin() + 1, numbers.end()}});
    } else if (option == "--statreq") {
      const std::string text = value;
      const size_t colon = text.find(':');
      StatRequestName request{};
      if (colon == std::string::npos || !parseNumbers(text.substr(0, colon).c_str(), &numbers) ||
          !parseStatRequest(text.substr(colon + 1), &request))
        return usage();
      statRequests.push_back({numbers[0], {request.request, request.index, request.entry}});
    } else if (option == "--shot") {
      const std::string text = value;
      const size_t colon = text.find(':');
      if (colon == std::string::npos || !parseNumbers(text.substr(0, colon).c_str(), &numbers)) return usage();
      shotFrame = numbers[0];
      shotPath = text.substr(colon + 1);
    } else {
      return usage();
    }
  }

  PRINT_seterroroutput(printError);
  TempHome home;
  host::setPathRoots("", "", "");
  if (!NSMEM_ensureinit() || !FILESYS_init(0, 0, 0) || !CNSMem::Init()) return 1;
  CNSMem::Get(0);
  const std::vector<fnggen::FngPackage> packages = OverlayData_Packages();
  if (packages.empty() || !OverlayData_LoadWords()) return 1;
  writeFile(home.root / "game" / "ugi" / "overlay.viv", OverlayData_Archive(packages));
  if (!MatchWorld_Create() || !ExhibitionMatch_Load()) {
    std::fprintf(stderr, "hud_demo - the exhibition could not be set up\n");
    return 1;
  }
  // The first period's clock, standing at its start.
  CLOCK_SetSeconds(CLOCK_GetPeriodLength());
  DemoMatch match;
  OVERLAY_SetServices(&match);
  D3D8::AdapterProfile profile = D3D8::HostAdapterProfile();
  profile.currentMode.Format = D3D8::D3DFMT_X8R8G8B8;
  D3D8::InstallAdapterProfile(profile);
  if (!CRender::CreateDevice(false) || !CRender::Init(kWidth, kHeight, nullptr, false, 0)) {
    std::fprintf(stderr, "hud_demo - no render device\n");
    return 1;
  }
  OverlaySystem::Create();
  COverlayManager::Create();
  UGIMAN_Init();
  COverlayManager* manager = COverlayManager::Instance();
  manager->AddEvent(0);
  int written = 0;
  for (int frame = 0; frame < frames; ++frame) {
    match.ticks += kTicksPerFrame;
    for (const ScriptedEvent& goal : goals) {
      if (goal.frame != frame) continue;
      const std::vector<int>& v = goal.values;
      BANNER_Goal(v[0], v[1], v.size() > 2 ? v[2] : -1, v.size() > 3 ? v[3] : -1, 0, match.SecondsLeft());
      manager->AddEvent(31);
    }
    for (const ScriptedEvent& penalty : penalties) {
      if (penalty.frame != frame) continue;
      match.penalties.push_back({penalty.values[0], penalty.values[1], 20, penalty.values[2], 255});
      BANNER_Penalty(static_cast<int>(match.penalties.size()) - 1);
      manager->AddEvent(31);
    }
    for (const ScriptedEvent& request : statRequests) {
      if (request.frame != frame) continue;
      match.lineup[request.values[1]] = request.values[2];
      STATREQ_Handle(0, 0, request.values[0], request.values[1]);
    }
    manager->Update();
    CRender::BeginFrame(1);
    CFEngHost* host = CFEngHost::Existing();
    if (host) host->Begin2D();
    OverlaySystem::Instance()->UpdatePackages(1.0f / 60.0f);
    OverlaySystem::Instance()->Tick(1.0f / 60.0f);
    if (host) host->End2D();
    if (frame == shotFrame && SCREENSHOT_Write(shotPath)) ++written;
    CRender::EndFrame(1);
  }
  COverlayManager::Destroy();
  OverlaySystem::Destroy();
  FEngine::Get().ReleasePackages();
  OVERLAY_SetServices(nullptr);
  CRender::Shutdown();
  if (shotFrame >= 0 && !written) {
    std::fprintf(stderr, "hud_demo - no screenshot written to %s\n", shotPath.c_str());
    return 1;
  }
  std::printf("hud_demo - %d frames%s\n", frames, written ? ", screenshot written" : "");
  return 0;
}
