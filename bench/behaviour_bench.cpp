// Graph steps a second: a 32-node chain of arithmetic and compare natives
// assembled from text, one event a step, against the same 32 operations as a
// Lua 5.4 script loaded from text at start-up and called once a step through
// lua_pcall with the event. Both keep their values between steps; the
// results are compared every step, and the engine side counts its host
// allocations after start-up (there must be none).
//
// Camera steps a second: KORUND_Step with the default data's gameplay graph
// (mode 2, "KORUND.VIV" assembled from data/behaviour) over a recorded puck
// path, against the same camera as a Lua 5.4 script (the gameplay position
// from TargetPoint and CM_GetTargetPosition exported as C functions, the
// orbit, the spring smoothing of eye and look point, the angles) called once
// a step, and the same maths hand-written in C++ (the floor). Eye and angles
// are compared with the script's every step.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cmath>
#include <fstream>
#include <sstream>

#include "behaviour/engine_host.h"
#include "behaviour/registry.h"
#include "behaviour/runtime.h"
#include "bhv_assembler.h"
#include "camera/camera_natives.h"
#include "camera/camera_system.h"
#include "camera/korund_world.h"
#include "engine_loader.h"
#include "platform/files/bigfile.h"
#include "platform/memory/memory.h"

namespace {

// GraphSource names n31 as the source of the graph's output, so a change here needs the same
// change there.
constexpr int kNodes = 32;

enum Op { kAdd, kXor, kSub, kLess };
// The operations repeat every four nodes, in the order of the enum. The name tables in GraphSource
// and LuaSource are indexed by this value and must keep that order.
Op OpOf(int node) { return static_cast<Op>(node % 4); }
// Runs from 1 to 23: node 0 gives 1, node 1 gives 8, node 2 gives 15 and node 3 gives 22.
int32_t ConstantOf(int node) { return node * 7 % 23 + 1; }

// The one definition of the arithmetic on the C++ side: the natives and Expected both go through
// it, and the Lua forms must agree with it. For kLess with c = 22 the threshold is 2200, so 2199
// becomes 2221 and 2200 becomes 2178.
int32_t Apply(Op op, int32_t x, int32_t c) {
  switch (op) {
    case kAdd:
      return x + c;
    case kXor:
      return x ^ c;
    case kSub:
      return x - c;
    default:
      return x < c * 100 ? x + c : x - c;
  }
}

// Counts calls to Allocate and ignores frees, so a block that is freed and taken again still shows
// up in the figure.
class CountingHost : public IEngineHost {
 public:
  void Unused(int32_t, int32_t, int32_t) override {}
  void Print(const char*) override {}
  void* Allocate(int32_t size, const char*) override {
    ++allocations;
    return std::malloc(static_cast<size_t>(size));
  }
  void Free(void* block) override { std::free(block); }
  int64_t allocations = 0;
};

// Holds no state of its own: the values live with the activation and its context, so one object
// per operation serves the eight nodes that use it.
template <Op op>
class OpNative : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t) override {
    IBehaviourContext* context = activation->context;
    int32_t x, c;
    std::memcpy(&x, context->GetInput(activation, 0), 4);
    std::memcpy(&c, context->GetInput(activation, 1), 4);
    const int32_t result = Apply(op, x, c);
    // The result is stored before the event fires, because the next node reads it as its input 0.
    context->SetOutput(activation, 0, &result);
    context->FireOutput(activation, 0);
  }
};

// Keeps the graph (and its values) alive between steps and passes the event on.
class Hold : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t) override {
    activation->active = true;
    activation->context->FireOutput(activation, 0);
  }
};

// The outside end of the graph: input 0 is the step's event and output 0 lands in result. Both are
// 4 bytes, as the chain behaviour declares, and the index is ignored since there is one of each.
class ResultContext : public CBehaviourContextBase {
 public:
  const void* GetInput(CBehaviourActivation*, int32_t) override { return &event; }
  int32_t SetOutput(CBehaviourActivation*, int32_t, const void* source) override {
    std::memcpy(&result, source, 4);
    return 4;
  }
  int32_t event = 0;
  int32_t result = 0;
};

// Writes the chain as assembler text. Each node takes the value before it as input 0 and its own
// constant as input 1, and its event triggers the next, so one event runs all the nodes in order.
std::string GraphSource() {
  std::string text =
      "library 2000 2010\n"
      "behaviour add 0x7d10000 events 1 1 in 4 4 out 4\nbehaviour xor 0x7d20000 events 1 1 in 4 4 out 4\n"
      "behaviour sub 0x7d30000 events 1 1 in 4 4 out 4\nbehaviour less 0x7d40000 events 1 1 in 4 4 out 4\n"
      "behaviour hold 0x7d50000 events 1 1\n"
      "behaviour chain 0x7d00000 events 1 1 in 4 out 4\ngraph chain\n  node keep hold\n  input 0 -> keep 0\n"
      "  on keep 0 -> n0 0\n  output 0 = n31:0\n";
  const char* names[] = {"add", "xor", "sub", "less"};
  char line[160];
  for (int i = 0; i < kNodes; ++i) {
    std::snprintf(line, sizeof line, "  node n%d %s\n  const k%d int %d\n  value n%d 1 = k%d\n", i, names[OpOf(i)], i,
                  ConstantOf(i), i, i);
    text += line;
    // The first node reads the graph's own input, the others the output of the node before.
    if (i == 0) std::snprintf(line, sizeof line, "  value n0 0 = $0\n");
    else std::snprintf(line, sizeof line, "  value n%d 0 = n%d:0\n", i, i - 1);
    text += line;
    // The last node has no successor: its event goes to set 0, which hands output 0 to the
    // caller's context.
    if (i + 1 < kNodes) std::snprintf(line, sizeof line, "  on n%d 0 -> n%d 0\n", i, i + 1);
    else std::snprintf(line, sizeof line, "  on n%d 0 -> set 0\n", i);
    text += line;
  }
  return text + "end\n";
}

// Writes the same chain as one Lua function. The table v sits outside the function and takes each
// node's value, so the script keeps its values between calls as the graph does.
std::string LuaSource() {
  std::string text = "local v = {}\nfunction step(e)\n  local x = e\n";
  const char* forms[] = {"  x = x + %d\n", "  x = x ~ %d\n", "  x = x - %d\n",
                         "  if x < %1$d * 100 then x = x + %1$d else x = x - %1$d end\n"};
  char line[160];
  for (int i = 0; i < kNodes; ++i) {
    // The compare form uses its constant three times, hence the positional %1$d. Node 3 becomes:
    // if x < 22 * 100 then x = x + 22 else x = x - 22 end.
    std::snprintf(line, sizeof line, forms[OpOf(i)], ConstantOf(i));
    text += line;
    std::snprintf(line, sizeof line, "  v[%d] = x\n", i + 1);
    text += line;
  }
  return text + "  return x\nend\n";
}

// The reference for both sides. Event 5 goes to 6 (add 1), 14 (xor 8), -1 (subtract 15) and 21
// (below 2200, add 22) over the first four nodes. Events stay under 65536 and constants under 24,
// so nothing overflows and Lua's 64-bit integers give the same results.
int32_t Expected(int32_t event) {
  int32_t x = event;
  for (int i = 0; i < kNodes; ++i) x = Apply(OpOf(i), x, ConstantOf(i));
  return x;
}

void BM_GraphStep_BehaviourEngine(benchmark::State& state) {
  CountingHost host;
  // The host is set before the engine starts, so that the engine's own set-up already goes through
  // it.
  OXAENGINE_SetHost(&host);
  OXAENGINE_GetRegistry()->libraries = nullptr;
  OXAENGINE_Init({64, 2, 16, 8, 4});
  OXAENGINE_InitRuntime({64, 512});
  std::vector<uint8_t> bytes;
  std::string error;
  if (!bhvasm::Assemble(GraphSource(), bhvasm::Output::kGraphFile, &bytes, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  bhvasm::LoadedImage image = bhvasm::LoadImage(bytes, true);
  // Natives are made with new, in the game heap, as the native libraries make theirs.
  IBehaviour* natives[] = {new OpNative<kAdd>, new OpNative<kXor>, new OpNative<kSub>, new OpNative<kLess>, new Hold};
  CBehaviourLibrary* library = FindLibraryByNumber(2000);
  // The order of natives must match the ids in GraphSource, which are 0x10000 apart: i = 2 gives
  // 0x7d30000, the id of sub.
  for (uint32_t i = 0; i < 5; ++i) library->RegisterBehaviour(0x7d10000 + (i << 16), natives[i]);
  CBehaviourContainer root;
  CBehaviourActivation* slot = nullptr;
  ResultContext context;
  // Taken after set-up but before the first activation, so whatever that activation takes from the
  // host is counted too.
  const int64_t allocationsAtStart = host.allocations;
  int32_t step = 0;
  for (auto _ : state) {
    // Events run from 1 to 65535, then wrap to 0.
    context.event = ++step & 0xffff;
    // slot is null on the first step and is passed again on each later one, which lets the graph
    // held active by Hold be reused.
    root.ActivateById(&slot, 0x7d00000, 0, &context, 0);
    root.Update(0.025f);
    if (context.result != Expected(context.event)) {
      state.SkipWithError("the graph computed a wrong value");
      break;
    }
  }
  state.counters["host_allocations"] = static_cast<double>(host.allocations - allocationsAtStart);
  state.SetItemsProcessed(state.iterations());
  // Teardown runs from user to provider: the root's activations, the runtime, the image, the
  // engine, then the host, which is a local and must not stay set. The natives go last because the
  // library was given pointers to them.
  root.Clear();
  OXAENGINE_ShutdownRuntime();
  bhvasm::ReleaseImage(image);
  OXAENGINE_Shutdown();
  OXAENGINE_SetHost(nullptr);
  for (IBehaviour* native : natives) delete native;
}
BENCHMARK(BM_GraphStep_BehaviourEngine);

void BM_GraphStep_Lua54(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  if (luaL_dostring(lua, LuaSource().c_str()) != LUA_OK) {
    // The message belongs to the Lua state, so it is read before lua_close.
    state.SkipWithError(lua_tostring(lua, -1));
    lua_close(lua);
    return;
  }
  int32_t step = 0;
  for (auto _ : state) {
    const int32_t event = ++step & 0xffff;
    // The function is looked up by name on each step, so the lookup is part of the measured call.
    lua_getglobal(lua, "step");
    lua_pushinteger(lua, event);
    if (lua_pcall(lua, 1, 1, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(lua, -1));
      break;
    }
    const auto result = static_cast<int32_t>(lua_tointeger(lua, -1));
    // Takes the result off again; otherwise the Lua stack would grow by one value a step.
    lua_pop(lua, 1);
    if (result != Expected(event)) {
      state.SkipWithError("the script computed a wrong value");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  lua_close(lua);
}
BENCHMARK(BM_GraphStep_Lua54);


// --- the camera ---

constexpr int kPathPoints = 4096;
constexpr float kCameraStep = 3.96f;  // a simulation step in camera units

// A loose puck wandering over the rink, recorded once.
struct PuckPath {
  PuckPath() {
    // One point more than the path's length, because the velocity at index 4095 reads point 4096.
    for (int i = 0; i <= kPathPoints; ++i) {
      const float t = static_cast<float>(i) * 0.013f;
      points[i] = {1700.0f * std::sin(t) * std::cos(0.31f * t), 0.0f, 3600.0f * std::sin(0.57f * t + 0.4f)};
    }
  }
  Vector3 points[kPathPoints + 1];
};
const PuckPath& Path() {
  static const PuckPath path;
  return path;
}

// A world with a puck and nothing else: no players and no focus. Its only state is index, which
// the benchmarks and MatchesScript move along the path.
class PathWorld : public KorundWorld {
 public:
  bool Puck(KorundPuck* out) const override {
    // The velocity is the distance to the next point, so it is in units a step.
    const Vector3 at = Path().points[index], next = Path().points[index + 1];
    *out = KorundPuck{at, next - at, false, -1};
    return true;
  }
  bool Player(int, KorundPlayer*) const override { return false; }
  int FocusPlayer() const override { return -1; }
  int PlayState() const override { return 4; }
  int TeamRecordByte(int) const override { return 0; }
  bool TargetPosition(int code, Vector3* out) const override {
    if (code != 0) return false;
    *out = Path().points[index];
    return true;
  }
  void SetAimBone(const char*) const override {}
  void SetAimShift(float) const override {}
  bool EndsFlag() const override { return false; }
  bool LargeRink() const override { return false; }
  bool ZoomCondition() const override { return false; }
  Vector3 ShotReference() const override { return {0, 0, 0}; }

  int index = 0;
};

// Shared by all the camera benchmarks, so each start has to put its index back to 0.
PathWorld thePathWorld;

struct CameraValues {
  float eye[3];
  float angles[3];
};

// The camera's values, relative 1e-4 (the engine works in floats, the script in doubles).
bool Close(const CameraValues& a, const double* eye, const double* angles) {
  for (int i = 0; i < 3; ++i) {
    // The script's values are the reference. An eye coordinate of 3000 may be off by 0.3, while an
    // angle of 0.5 gets 0.0001, since the scale never drops below 1.
    if (std::fabs(a.eye[i] - eye[i]) > 1e-4 * std::fmax(1.0, std::fabs(eye[i]))) return false;
    if (std::fabs(a.angles[i] - angles[i]) > 1e-4 * std::fmax(1.0, std::fabs(angles[i]))) return false;
  }
  return true;
}

// Assembles each source from the data folder and packs the results under the member names. An
// empty result means that a source did not assemble, and the caller tests for it.
std::vector<uint8_t> CameraArchive() {
  const std::pair<const char*, const char*> members[] = {
      {"OxaColou.blb", "OxaColou.bhv"}, {"OxaContr.blb", "OxaContr.bhv"}, {"OxaEntit.blb", "entities.bhv"},
      {"OxaEvent.blb", "events.bhv"},   {"OxaFloat.blb", "OxaFloat.bhv"}, {"OxaIntMa.blb", "OxaIntMa.bhv"},
      {"OxaLogic.blb", "OxaLogic.bhv"}, {"OxaMisc.blb", "OxaMisc.bhv"},   {"OxaNativ.blb", "OxaNativ.bhv"},
      {"OxaStrin.blb", "OxaStrin.bhv"}, {"OxaTime.blb", "OxaTime.bhv"},   {"OxaTypes.blb", "OxaTypes.bhv"},
      {"OxaVecto.blb", "OxaVecto.bhv"}, {"Korund.blb", "Korund.bhv"},     {"Korlib.mgd", "Korlib.bhv"}};
  std::vector<BigfMember> list;
  for (const auto& [member, source] : members) {
    std::ifstream in(std::string(GELVARO_DATA_DIR) + "/behaviour/" + source);
    std::stringstream text;
    text << in.rdbuf();
    BigfMember entry{member, {}};
    std::string error;
    // Of the members only the .mgd one is assembled as a graph file; the others become libraries.
    const bool graphs = std::string(member).ends_with(".mgd");
    if (!bhvasm::Assemble(text.str(), graphs ? bhvasm::Output::kGraphFile : bhvasm::Output::kLibrary, &entry.data,
                          &error))
      return {};
    list.push_back(std::move(entry));
  }
  std::vector<uint8_t> image;
  BIGF_build({}, list, &image);
  return image;
}

// The mode-2 camera as a script: the gameplay position of a loose puck
// (TargetPoint 100 with the puck lead 3 in offset z), the orbit of 30 degrees
// at 3000, the look point (CM_GetTargetPosition 0 on the ice), each followed
// by the same spring (damping 0.45, stiffness 0.05, speed 400, ten
// iterations a camera unit), the angles from eye to look point.
constexpr const char* kCameraScript = R"(
local e, ev, l, lv = {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}
local n = math.floor(10 * 3.96)
local function spring(value, velocity, target)
  for i = 1, 3 do
    local o, v = value[i] - target[i], velocity[i]
    for k = 1, n do
      local w = v - (v * 0.45 + o * 0.05) * 0.1
      if w > 400 then w = 400 elseif w < -400 then w = -400 end
      o = o + v * 0.1
      v = w
    end
    velocity[i] = v
    value[i] = target[i] + o
  end
end
local function goals()
  local px, py, pz = TargetPoint(100, 9, 0, 0, 3)
  local a = math.rad(30)
  local eye = {px, py + 3000 * math.sin(a), pz - 3000 * math.cos(a)}
  local bx, by, bz = CM_GetTargetPosition(0)
  return eye, {bx, 0, bz}
end
local function result()
  local dx, dy, dz = l[1] - e[1], l[2] - e[2], l[3] - e[3]
  return e[1], e[2], e[3], -math.atan(dy, math.sqrt(dx * dx + dz * dz)), math.atan(dx, -dz), 0
end
function start()
  local eye, look = goals()
  e, l = eye, look
  ev, lv = {0, 0, 0}, {0, 0, 0}
  spring(e, ev, eye)
  spring(l, lv, look)
  spring(e, ev, eye)
  spring(l, lv, look)
  return result()
end
function step()
  local eye, look = goals()
  spring(e, ev, eye)
  spring(l, lv, look)
  return result()
end
)";

// Arguments 1 and 2 go through as integers and 3 to 5 form the offset. A wrong argument raises a
// Lua error, which the lua_pcall in Call turns into a false return.
int LuaTargetPoint(lua_State* lua) {
  const Vector3 offset = {static_cast<float>(luaL_checknumber(lua, 3)), static_cast<float>(luaL_checknumber(lua, 4)),
                          static_cast<float>(luaL_checknumber(lua, 5))};
  const Vector3 point = TargetPoint(static_cast<int32_t>(luaL_checkinteger(lua, 1)),
                                    static_cast<int32_t>(luaL_checkinteger(lua, 2)), offset);
  lua_pushnumber(lua, point.x);
  lua_pushnumber(lua, point.y);
  lua_pushnumber(lua, point.z);
  return 3;
}

// The world's answer is not tested: for a code PathWorld refuses, the point stays at the origin.
int LuaTargetPosition(lua_State* lua) {
  Vector3 point = {0, 0, 0};
  KORUND_World().TargetPosition(static_cast<int>(luaL_checkinteger(lua, 1)), &point);
  lua_pushnumber(lua, point.x);
  lua_pushnumber(lua, point.y);
  lua_pushnumber(lua, point.z);
  return 3;
}

// The script's camera after start() or step(): eye and angles.
struct CameraScript {
  CameraScript() {
    lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_register(lua, "TargetPoint", LuaTargetPoint);
    lua_register(lua, "CM_GetTargetPosition", LuaTargetPosition);
    ok = luaL_dostring(lua, kCameraScript) == LUA_OK;
  }
  ~CameraScript() { lua_close(lua); }
  bool Call(const char* function) {
    lua_getglobal(lua, function);
    // On failure the error message stays on top of the stack, where BM_CameraStep_Lua54 reads it.
    if (lua_pcall(lua, 0, 6, 0) != LUA_OK) return false;
    for (int i = 0; i < 3; ++i) {
      // The six results lie at -6 to -1, the eye first: i = 2 reads -4 for the eye's z and -1 for
      // the last angle.
      eye[i] = lua_tonumber(lua, -6 + i);
      angles[i] = lua_tonumber(lua, -3 + i);
    }
    lua_pop(lua, 6);
    return true;
  }
  lua_State* lua;
  bool ok;
  double eye[3] = {};
  double angles[3] = {};
};

// Starts the camera system on the default archive in mode 2 at path point 0.
bool StartCamera(const std::vector<uint8_t>& archive) {
  NSMEM_ensureinit();
  KORUND_SetWorld(&thePathWorld);
  KORUND_Reset();
  KORUND_ClearIdle();
  KORUND_SetMirrorPolicy(2);  // ends flag clear: the view is not mirrored
  thePathWorld.index = 0;
  std::fflush(stdout);
  KORUND_StartWithArchive(archive.data(), static_cast<int32_t>(archive.size()));
  KORUND_RequestMode(2, 0.0f);
  // This step is taken at point 0 and belongs to the start: the script's start() stands for it,
  // and the benchmarks store its camera as lap[0].
  KORUND_Step(kCameraStep);
  return KORUND_IsActive();
}

// Reads the camera without stepping it; the field of view is asked for because the call returns
// it, then dropped.
CameraValues EngineCamera() {
  CameraValues values;
  Vector3 eye;
  float fov;
  KORUND_OverrideCamera(&eye, values.angles, &fov);
  values.eye[0] = eye.x;
  values.eye[1] = eye.y;
  values.eye[2] = eye.z;
  return values;
}

// Runs the script over path points 0 to last and compares the recorded camera.
bool MatchesScript(const std::vector<CameraValues>& lap, int last) {
  CameraScript script;
  thePathWorld.index = 0;
  if (!script.ok || !script.Call("start") || !Close(lap[0], script.eye, script.angles)) return false;
  for (int i = 1; i <= last; ++i) {
    thePathWorld.index = i;
    if (!script.Call("step") || !Close(lap[static_cast<size_t>(i)], script.eye, script.angles)) return false;
  }
  return true;
}

void BM_CameraStep_Korund(benchmark::State& state) {
  const std::vector<uint8_t> archive = CameraArchive();
  if (archive.empty() || !StartCamera(archive)) {
    state.SkipWithError("the camera system did not start");
    KORUND_End();
    return;
  }
  // The timed loop only records the cameras; they are compared at the end of a lap and after the
  // loop.
  std::vector<CameraValues> lap(kPathPoints);
  lap[0] = EngineCamera();
  const int32_t blocksAtStart = KORUND_LiveBlocks();
  const int32_t bytesAtStart = KORUND_AllocatedBytes();
  bool same = true;
  int64_t checked = 0;
  for (auto _ : state) {
    // The path is used up after point 4095. The lap is then checked and the camera started again
    // at point 0, since going straight on would make the puck jump and leave the script behind.
    if (++thePathWorld.index == kPathPoints) {
      state.PauseTiming();
      same = same && MatchesScript(lap, kPathPoints - 1);
      checked += kPathPoints - 1;
      KORUND_End();
      StartCamera(archive);
      lap[0] = EngineCamera();
      state.ResumeTiming();
      continue;
    }
    KORUND_Step(kCameraStep);
    lap[static_cast<size_t>(thePathWorld.index)] = EngineCamera();
  }
  // Saved before MatchesScript moves the index.
  const int last = thePathWorld.index;
  // Differences in live blocks and bytes since the first start, so memory taken and given back in
  // between does not show.
  state.counters["host_allocations"] = KORUND_LiveBlocks() - blocksAtStart;
  state.counters["host_bytes"] = KORUND_AllocatedBytes() - bytesAtStart;
  same = same && MatchesScript(lap, last);
  state.counters["checked_steps"] = static_cast<double>(checked + last);
  if (!same) state.SkipWithError("the engine's camera left the script's");
  state.SetItemsProcessed(state.iterations());
  // The system is ended while its world is still set.
  KORUND_End();
  KORUND_SetWorld(nullptr);
}
BENCHMARK(BM_CameraStep_Korund);

void BM_CameraStep_Lua54(benchmark::State& state) {
  KORUND_SetWorld(&thePathWorld);
  thePathWorld.index = 0;
  CameraScript script;
  if (!script.ok || !script.Call("start")) {
    state.SkipWithError("the script did not start");
    return;
  }
  for (auto _ : state) {
    // Runs through 1 to 4095 and back to 1 without a restart: 4095 % 4095 + 1 is 1. The script
    // simply follows the jump, as nothing is compared here.
    thePathWorld.index = thePathWorld.index % (kPathPoints - 1) + 1;
    if (!script.Call("step")) {
      state.SkipWithError(lua_tostring(script.lua, -1));
      break;
    }
    benchmark::DoNotOptimize(script.eye[0]);
  }
  state.SetItemsProcessed(state.iterations());
  KORUND_SetWorld(nullptr);
}
BENCHMARK(BM_CameraStep_Lua54);

// The floor: the script's maths in floats, written out.
void BM_CameraStep_HandWritten(benchmark::State& state) {
  // The hand-written camera reads the path directly; the world is set for the script that
  // MatchesScript runs.
  KORUND_SetWorld(&thePathWorld);
  // 39.6 truncated to 39, the same count as the script's math.floor.
  const int n = static_cast<int>(10.0f * kCameraStep);
  auto spring = [n](float* value, float* velocity, const float* target) {
    for (int i = 0; i < 3; ++i) {
      float o = value[i] - target[i], v = velocity[i];
      for (int k = 0; k < n; ++k) {
        // Both updates use the old velocity, as in the script, and swapping them would change the
        // result. From o = 100 and v = 0 the first pass gives v = -0.5 with o still 100, the
        // second v = -0.9775 and o = 99.95.
        const float w = std::fmax(-400.0f, std::fmin(400.0f, v - (v * 0.45f + o * 0.05f) * 0.1f));
        o += v * 0.1f;
        v = w;
      }
      velocity[i] = v;
      value[i] = target[i] + o;
    }
  };
  float eye[3], eyeVelocity[3], look[3], lookVelocity[3], eyeGoal[3], lookGoal[3];
  auto goals = [&eyeGoal, &lookGoal](int index) {
    const Vector3 at = Path().points[index], next = Path().points[index + 1];
    const float a = 30.0f * 3.14159265f / 180.0f;
    // The eye leads the puck by three steps of its velocity, while the look point stays on the
    // puck itself. At 30 degrees and 3000 units the eye sits 1500 up and about 2598 back.
    eyeGoal[0] = at.x + 3 * (next.x - at.x);
    eyeGoal[1] = at.y + 3000.0f * std::sin(a);
    eyeGoal[2] = at.z + 3 * (next.z - at.z) - 3000.0f * std::cos(a);
    lookGoal[0] = at.x;
    lookGoal[1] = 0.0f;
    lookGoal[2] = at.z;
  };
  auto values = [&eye, &look]() {
    // With a puck at rest the differences are 0, -1500 and about 2598, which give a first angle of
    // 0.5236 (30 degrees, positive when looking down) and a second of pi.
    const float dx = look[0] - eye[0], dy = look[1] - eye[1], dz = look[2] - eye[2];
    return CameraValues{{eye[0], eye[1], eye[2]}, {-std::atan2(dy, std::sqrt(dx * dx + dz * dz)), std::atan2(dx, -dz), 0.0f}};
  };
  auto start = [&]() {
    goals(0);
    std::memcpy(eye, eyeGoal, sizeof eye);
    std::memcpy(look, lookGoal, sizeof look);
    std::memset(eyeVelocity, 0, sizeof eyeVelocity);
    std::memset(lookVelocity, 0, sizeof lookVelocity);
    // The script's start runs its springs twice as well. Offset and velocity are both zero here,
    // so the camera stays on its goals.
    for (int twice = 0; twice < 2; ++twice) {
      spring(eye, eyeVelocity, eyeGoal);
      spring(look, lookVelocity, lookGoal);
    }
  };
  std::vector<CameraValues> lap(kPathPoints);
  start();
  lap[0] = values();
  int index = 0;
  bool same = true;
  for (auto _ : state) {
    if (++index == kPathPoints) {
      state.PauseTiming();
      same = same && MatchesScript(lap, kPathPoints - 1);
      start();
      lap[0] = values();
      index = 0;
      state.ResumeTiming();
      continue;
    }
    goals(index);
    spring(eye, eyeVelocity, eyeGoal);
    spring(look, lookVelocity, lookGoal);
    lap[static_cast<size_t>(index)] = values();
  }
  // Covers the unfinished last lap. If the loop ended right after a restart, index is 0 and only
  // the start is compared.
  same = same && MatchesScript(lap, index);
  if (!same) state.SkipWithError("the hand-written camera left the script's");
  state.SetItemsProcessed(state.iterations());
  KORUND_SetWorld(nullptr);
}
BENCHMARK(BM_CameraStep_HandWritten);

}  // namespace
