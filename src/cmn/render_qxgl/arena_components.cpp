/*
 * Describes a match's arena as static tables and turns the loaded results into scene objects. Each
 * component's constructor hands its tables of models, textures, instances and raw files to the
 * shared base; the loader fills arrays of the same sizes and calls the hooks, where textures are
 * made and renamed first and the doors, nets, glass, puck, crowd and scoreboard objects are built
 * later from the instances. Table positions are used as indexes across the code, so the order of
 * rows matters. Small draw and visibility hooks named in the instance tables set render state
 * around a draw or decide whether an object shows. One global container owns the components, and
 * some of them reach each other through it.
 */
#include "cmn/render_qxgl/arena_components.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/arena_lights.h"
#include "cmn/render_qxgl/arena_objects.h"
#include "cmn/render_qxgl/arena_transforms.h"
#include "cmn/render_qxgl/crowd_bulbs.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/hrglass.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/ice_wear.h"
#include "cmn/render_qxgl/jumbotron.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_options.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_tune.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/memory/heap.h"

namespace {

// The one current set of components, null outside the span from Create to Destroy. Inside
// CrowdComponent's methods the same name means that class's own tree container, which hides this
// one.
ArenaComponents* container = nullptr;

constexpr int kNone = ARENA_NAME_AS_IS;
constexpr int kLiveMode = 1;
// Detail thresholds are exclusive: the scratch layer needs a detail above 153, and the reflections
// that use ArenaDetailVisible need one above 61.
constexpr int kScratchDetail = 153;
constexpr int kArenaDetail = 61;
constexpr float kRinkHalfLength = 4800.0f;
constexpr int kGameStateZWrite = 0;
constexpr int kGameStateDepthTest = 1;
constexpr int kGameStateBlend = 2;
constexpr int kGameStateAlphaTest = 6;
constexpr int kGameStateAlphaRef = 7;
constexpr int kTintValue = 1;
constexpr int kIceValue = 3;
constexpr uint32_t kNetPostColour = 0x3F3F3F3Fu;
// From here on the numbers are row positions: kFirstDoorInstance counts in kBoardInstances, the
// others in kGlassInstances and kGlassFiles, or give the length of a run of rows there. Adding or
// moving a row in those tables means changing these too.
constexpr int kFirstDoorInstance = 2;
constexpr int kStillGlassInstance = 20;
constexpr int kAnimatedGlassInstance = 0;
constexpr int kFirstBreakInstance = 3;
constexpr int kFirstPieceInstance = 7;
constexpr int kFirstStencilInstance = 11;
constexpr int kBreakModels = 4;
constexpr int kShatterPieces = 4;
constexpr int kStencilModels = 9;
constexpr int kFirstBreakFile = 4;
constexpr int kFirstStencilFile = 8;
constexpr int kGlassSkeletonFile = 17;
constexpr int kGlassLayoutFile = 18;
constexpr int kFirstPieceSkeletonFile = 0;
constexpr int kFirstPieceAnimationFile = 19;

// Door z positions as exact single-precision patterns.
const float kDoorZ[ARENA_BOARD_DOORS] = {std::bit_cast<float>(0x441073B6u), std::bit_cast<float>(0xC40A73B6u),
                                         -1276.0f, std::bit_cast<float>(0xC2F0C083u),
                                         std::bit_cast<float>(0x42F0C083u), std::bit_cast<float>(0x449F8042u)};
constexpr float kDoorXLeague = 2070.5f;
constexpr float kDoorXLarge = 2430.5f;

// Materials: the part states reset, then the game render states set.
class StateMaterial final : public ArenaMaterial {
 public:
  struct State {
    int state, value;
  };
  // Takes exactly four states, with {} for the spare ones; count says how many are real. Being
  // constexpr, it lets the file-level materials exist before any run-time initialiser can refer to
  // them.
  constexpr StateMaterial(State a, State b, State c, State d, int count) : states{a, b, c, d}, count(count) {}
  // Stops at count because a spare slot is {0, 0}, and state 0 is kGameStateZWrite: applying it
  // would switch depth writing off. The reset comes first, as it would wipe the states set below.
  void Apply(CRenderObjFastModel* instance) const override {
    instance->ResetStates();
    for (int i = 0; i < count; ++i) instance->SetRenderState(states[i].state, states[i].value);
  }

 private:
  State states[4];
  int count;
};

// An alpha reference of 1 here against 64 in the next material: both test and blend, but the
// second drops more of the faint texels. The stadium, net and ice tables pick between these by
// row.
const StateMaterial kAlphaCutOut({kGameStateAlphaRef, 1}, {kGameStateAlphaTest, 1}, {kGameStateBlend, 1}, {}, 3);
const StateMaterial kAlphaCutOut64({kGameStateAlphaRef, 64}, {kGameStateAlphaTest, 1}, {kGameStateBlend, 1}, {}, 3);
const StateMaterial kNoDepthTest({kGameStateDepthTest, 0}, {}, {}, {}, 1);
const StateMaterial kNoDepthTestBlended({kGameStateDepthTest, 0}, {kGameStateBlend, 1}, {kGameStateAlphaRef, 1},
                                        {kGameStateAlphaTest, 1}, 4);

const CHRInterface* Hri() { return CHRInterface::Instance(); }

// The on-play setting counts only in live mode and while the game flow is not outside play;
// replays, menus or other modes fall to the off-play one. It is read anew at each call, so
// visibility follows a change at the next update.
int ArenaDetail() {
  const bool live = RENDER_GameMode() == kLiveMode && !GAMEFLOW_IsOutsidePlay();
  return live ? g_RenderOptions.onplayArena : g_RenderOptions.offplayArena;
}

const RenderSceneSettings& Scene() { return g_RenderDetailSettings.scene; }

// Multiplying by 0x010101 copies the level into the three low bytes, with no carry since it is at
// most 255. Grey(128, 255) gives 0x80FFFFFF, white at about half alpha; Grey(255, 64) gives
// 0xFF404040.
uint32_t Grey(uint8_t alpha, uint8_t level) {
  return static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(level) * 0x010101u;
}

// Draw hooks.
void DepthWriteOff(CRenderObj*) { CRender::PushGameRenderState(kGameStateZWrite, 0); }
void DepthWriteRestore(CRenderObj*) { CRender::PopGameRenderState(kGameStateZWrite); }
void NetPostColour(CRenderObj*) { CRender::PushStateValue(kTintValue, kNetPostColour); }
void NetPostRestore(CRenderObj*) { CRender::PopStateValue(kTintValue); }
// Pushes the tint and the depth-write state, which GlassPost pops. The light set is applied per
// draw and needs a fast model instance, hence the IsModel test before the cast.
void GlassPre(CRenderObj* object) {
  CRender::PushStateValue(kTintValue, ArenaLightColours::GlassTint());
  CRender::PushGameRenderState(kGameStateZWrite, 0);
  if (object->IsModel()) GLASS_ApplyLightSet(static_cast<CRenderObjFastModel*>(object));
}
void GlassPost(CRenderObj*) {
  CRender::PopGameRenderState(kGameStateZWrite);
  CRender::PopStateValue(kTintValue);
}
// Shared by the three translucent ice layers: white at the given alpha, with no depth written, so
// one layer can't hide another lying in nearly the same plane. The alpha is read from the ice
// condition at draw time, so wear shows without touching the instances.
void IceLayerPre(uint8_t alpha) {
  CRender::PushStateValue(kIceValue, Grey(alpha, 255));
  CRender::PushGameRenderState(kGameStateZWrite, 0);
}
void IcexPre(CRenderObj*) { IceLayerPre(RENDER_GetIceCondition().bytes[2]); }
void IcesPre(CRenderObj*) { IceLayerPre(RENDER_GetIceCondition().bytes[4]); }
void SnowPre(CRenderObj*) { IceLayerPre(RENDER_GetIceCondition().scratchAlpha); }
void IceLayerPost(CRenderObj*) {
  CRender::PopStateValue(kIceValue);
  CRender::PopGameRenderState(kGameStateZWrite);
}
// Unlike the layers above, this one keeps full alpha and varies the grey level, so the
// reflection's strength comes from its brightness. Blend mode 2 is set on the instance itself and
// is not undone by the post hook, which pops just the pushed value.
void IceReflectionPre(CRenderObj* object) {
  static_cast<CRenderObjFastModel*>(object)->SetRenderState(kGameStateBlend, 2);
  CRender::PushStateValue(kIceValue, Grey(255, RENDER_GetIceCondition().bytes[3]));
}
void IceReflectionPost(CRenderObj*) { CRender::PopStateValue(kIceValue); }

// Visibility hooks.
void Show(CRenderObj* object, bool visible) { object->visible = visible ? 1 : 0; }
// Needs all three: the tuner entry exists, its value is exactly 1, and the detail is above 153. A
// missing tuner entry therefore hides the layer.
void ScratchLayerVisible(CRenderObj* object) {
  const TunerEntry* tuner = TUNER_Find(TUNER_GROUP_ICE, "Draw_Scratch_Layer");
  Show(object, tuner && tuner->value.integer == 1 && ArenaDetail() > kScratchDetail);
}
void ArenaDetailVisible(CRenderObj* object) { Show(object, ArenaDetail() > kArenaDetail); }
// Hidden while the interface reports live play; with no interface yet it stays visible.
void LowGroundVisible(CRenderObj* object) {
  const CHRInterface* hri = Hri();
  Show(object, !hri || hri->livePlay == 0);
}
void RoofVisible(CRenderObj* object) { Show(object, Scene().roofSwitch != 0); }
// The exact opposite of TunnelVisible, so for any switch value one of the two tunnel models shows
// and the other does not.
void HighTunnelVisible(CRenderObj* object) { Show(object, Scene().tunnelSwitch != 0); }
void TunnelVisible(CRenderObj* object) { Show(object, Scene().tunnelSwitch == 0); }

const char* const kBackShapes[4] = {"backPenLeftShape", "backPenRightShape", "backBenchLeftShape",
                                    "backBenchRightShape"};

// Shows the backs of the boards only from a camera outside the rink. Without a camera the position
// falls back to the origin, which counts as inside, so the object is hidden. When hidden it
// returns early and the parts keep their last state, which is set again the next time the object
// is shown.
void BackBoardsVisible(CRenderObj* object) {
  const CRenderCamera* camera = RENDER_GetMainCamera();
  const Vector4 at = camera ? camera->GetPosition() : Vector4{0, 0, 0, 1};
  const BackBoardView view = ARENA_BackBoardView(at.x, at.z, RENDER_GetRinkHalfWidth());
  Show(object, view.shown);
  if (!view.shown) return;
  auto* boards = static_cast<CRenderObjFastModel*>(object);
  // Same order as kBackShapes: entry i decides the part named at i there.
  const bool shapes[4] = {view.penLeft, view.penRight, view.benchLeft, view.benchRight};
  for (int i = 0; i < 4; ++i) {
    if (!boards->FindPart(kBackShapes[i])) continue;
    if (shapes[i])
      boards->ShowParts(kBackShapes[i]);
    else
      boards->HideParts(kBackShapes[i]);
  }
}

constexpr const Matrix4* kBase = &g_HalfTurnY;
constexpr const Matrix4* kMirrored = &g_MirrorX;
constexpr const Matrix4* kNetPlus = &g_HalfTurnYShiftZPlus;
constexpr const Matrix4* kNetMinus = &g_ShiftZMinus;

using Hook = void (*)(CRenderObj*);
// Short form for a table row: model index, placement, scene list and link kind, then the optional
// material and hooks, which default to null.
constexpr ArenaInstanceEntry I(int model, const Matrix4* placement, int list, int link,
                               const ArenaMaterial* material = nullptr, Hook pre = nullptr, Hook post = nullptr,
                               Hook update = nullptr) {
  return ArenaInstanceEntry{model, placement, list, link, material, pre, post, update};
}

// Stadium.
const ArenaModelEntry kStadiumModels[] = {
    {"tunnel", kNone, 0, 0},           {"high_tunnel", kNone, 0, 0},       {"low_ground_low", kNone, 0, 0},
    {"low_ground_high", kNone, 0, 0},  {"luxury_boxes", kNone, 0, 0},      {"up_seats", kNone, 0, 4},
    {"low_seats_endtop", kNone, 0, 4}, {"low_seats_end1", kNone, 0, 4},    {"low_seats_end2", kNone, 0, 4},
    {"low_seats_pblhigh", kNone, 0, 4}, {"low_seats_pblow", kNone, 0, 4},  {"low_seats_benhigh", kNone, 0, 4},
    {"low_seats_benlow", kNone, 0, 4}, {"up_exits_centre", kNone, 0, 0},   {"up_exits", kNone, 0, 0},
    {"low_stairs", kNone, 0, 0},       {"low_stairs_center", kNone, 0, 0}, {"railing", kNone, 0, 0},
    {"ads", kNone, 0, 1},              {"roof_%02d", 16, 0, 0},            {"mbrds_goallight", kNone, 0, 0},
};
// The second number picks the ArenaInfo value printed into the name: with info[12] equal to 3,
// "SEAT_%02d" becomes "SEAT_03". The rows at 5, 6 and 7 share one pattern but use values 12, 13
// and 14, so the seat groups can differ; StadiumComponent binds them by these positions.
const ArenaTextureEntry kStadiumTextures[] = {
    {"arena_cmn", kNone, 0, 1}, {"ads", kNone, 0, 1},       {"tunnel", kNone, 0, 1},    {"logo_%03d", 7, 0, 1},
    {"plaq_%03d", 7, 0, 1},     {"SEAT_%02d", 12, 0, 1},    {"SEAT_%02d", 13, 0, 1},    {"SEAT_%02d", 14, 0, 1},
    {"STEP_%02d", 15, 0, 1},    {"roof_%03d", 16, 0, 1},    {"BARS_%02d", 17, 0, 1},    {"WAL1_%02d", 18, 0, 1},
    {"FANS", kNone, 0, 1},
};
const ArenaMaterial* const kCut64 = &kAlphaCutOut64;
// The first number is a row of kStadiumModels, while code elsewhere uses the position in this
// table. Rows 2 and 3 are the two high tunnel copies and rows 8 to 21 the seats, as
// StadiumComponent::OnInstancesCreated expects. Many models are placed twice, once as kBase and
// once as kMirrored, to fill both halves from one mesh.
const ArenaInstanceEntry kStadiumInstances[] = {
    I(0, kMirrored, 3, 2, nullptr, nullptr, nullptr, TunnelVisible),
    I(0, kBase, 3, 2, nullptr, nullptr, nullptr, TunnelVisible),
    I(1, kMirrored, 3, 2, kCut64, nullptr, nullptr, HighTunnelVisible),
    I(1, kBase, 3, 2, kCut64, nullptr, nullptr, HighTunnelVisible),
    I(2, kBase, 3, 1, &kNoDepthTest, DepthWriteOff, DepthWriteRestore),
    I(3, kBase, 3, 1, &kNoDepthTest, DepthWriteOff, DepthWriteRestore, LowGroundVisible),
    I(3, kMirrored, 3, 1, &kNoDepthTest, DepthWriteOff, DepthWriteRestore, LowGroundVisible),
    I(4, kBase, 4, 2),
    I(5, kBase, 4, 2, kCut64),
    I(5, kMirrored, 4, 2, kCut64),
    I(6, kBase, 4, 2, kCut64),
    I(6, kMirrored, 4, 2, kCut64),
    I(7, kBase, 3, 2, kCut64),
    I(8, kBase, 3, 2, kCut64),
    I(9, kBase, 4, 2, kCut64),
    I(9, kMirrored, 4, 2, kCut64),
    I(10, kBase, 3, 2, kCut64),
    I(10, kMirrored, 3, 2, kCut64),
    I(11, kBase, 4, 2, kCut64),
    I(11, kMirrored, 4, 2, kCut64),
    I(12, kBase, 3, 2, kCut64),
    I(12, kMirrored, 3, 2, kCut64),
    I(13, kBase, 4, 2),
    I(14, kBase, 4, 2),
    I(14, kBase, 4, 2),
    I(15, kBase, 3, 2),
    I(15, kBase, 3, 2),
    I(16, kBase, 3, 2),
    I(17, kBase, 3, 2, kCut64),
    I(18, kBase, 4, 2),
    I(19, kBase, 3, 2, kCut64, nullptr, nullptr, RoofVisible),
    I(20, kBase, 3, 2, kCut64),
};

// Ice.
// Beside the four layers, "icebase": the opaque base the translucent sheet
// lies over, drawn first of all (before the ice reflections) without writing
// depth, so that whatever is mirrored, shadowed or drawn on the ice after it
// shows through the sheet.
const ArenaModelEntry kIceModels[] = {{"snow", kNone, 0, -1},
                                      {"icex", kNone, 0, -1},
                                      {"ices", kNone, 0, -1},
                                      {"rooflight_ref", kNone, 0, -1},
                                      {"icebase", kNone, 0, -1}};
const ArenaTextureEntry kIceTextures[] = {
    {"icecomn", kNone, 0, 1}, {"AD%02d", 8, 0, 1},      {"AD%02d", 9, 0, 1},    {"AD%02d", 10, 0, 1},
    {"ilogo_%03d", 6, 0, 0},  {"crease_%02d", 11, 0, 1}, {"REDL_%02d", 5, 0, 1}, {"spot_%03d", 6, 0, 1},
};
// Instance order is not model order: instance 0 draws "icex", 1 the roof light reflection, 2
// "ices", 3 "snow" and 4 "icebase". IceComponent::OnInstancesCreated uses the instance positions
// 0, 1 and 2.
const ArenaInstanceEntry kIceInstances[] = {
    I(1, nullptr, 2, 2, &kNoDepthTestBlended, IcexPre, IceLayerPost),
    I(3, nullptr, 2, 2, nullptr, IceReflectionPre, IceReflectionPost, ArenaDetailVisible),
    I(2, nullptr, 2, 2, &kNoDepthTestBlended, IcesPre, IceLayerPost, ScratchLayerVisible),
    I(0, nullptr, 2, 2, &kNoDepthTestBlended, SnowPre, IceLayerPost),
    I(4, nullptr, 1, 1, nullptr, DepthWriteOff, DepthWriteRestore),
};

// Boards.
const ArenaModelEntry kBoardModels[] = {
    {"mbrds_boards_front", kNone, 0, 3}, {"mbrds_boards_back", kNone, 0, 6}, {"mbrds_door2h", kNone, 0, 3},
    {"mbrds_door3h", kNone, 0, 3},       {"mbrds_door4h", kNone, 0, 3},      {"mbrds_door5h", kNone, 0, 3},
    {"mbrds_door6h", kNone, 0, 3},       {"mbrds_door7h", kNone, 0, 3},      {"mbrds_ref", kNone, 0, 3},
    {"mbrds_shadow", kNone, 0, -1},
};
const ArenaTextureEntry kBoardTextures[] = {
    {"TRIM_%1d", 3, 0, 1}, {"brdsbase", kNone, 0, 1}, {"boardcmn", kNone, 0, 1}, {"ads_%02d", 4, 0, 1}};
// Rows 2 to 7 are the six doors. They have no link to the scene and no placement, because
// BoardComponent places them and gives each to a CHRBoardsDoor, which is linked in its stead.
const ArenaInstanceEntry kBoardInstances[] = {
    I(0, kBase, 3, 3),
    I(1, kBase, 3, 3, &kAlphaCutOut, nullptr, nullptr, BackBoardsVisible),
    I(2, nullptr, 3, 0),
    I(3, nullptr, 3, 0),
    I(4, nullptr, 3, 0),
    I(5, nullptr, 3, 0),
    I(6, nullptr, 3, 0),
    I(7, nullptr, 3, 0),
    I(8, kBase, 1, 2, &kAlphaCutOut, nullptr, nullptr, ArenaDetailVisible),
    I(9, kBase, 3, 1, &kNoDepthTestBlended, DepthWriteOff, DepthWriteRestore),
};

// Nets: the +z net first of each pair.
const ArenaModelEntry kNetModels[] = {
    {"hinet_post", kNone, 0, 0}, {"hinet_mesh", kNone, 0, 0}, {"netrefl", kNone, 0, 0}};
const ArenaTextureEntry kNetTextures[] = {{"nets", kNone, 0, 1}};
const ArenaFileEntry kNetFiles[] = {{"hinet_mesh.do", kNone, 0}};
const ArenaInstanceEntry kNetInstances[] = {
    I(0, kNetPlus, 3, 2, nullptr, NetPostColour, NetPostRestore),
    I(0, kNetMinus, 3, 2, nullptr, NetPostColour, NetPostRestore),
    I(1, kNetPlus, 6, 1, kCut64),
    I(1, kNetMinus, 6, 1, kCut64),
    I(2, kNetPlus, 1, 2, kCut64),
    I(2, kNetMinus, 1, 2, kCut64),
};

// Glass.
const ArenaModelEntry kGlassModels[] = {
    {"mbrds_anim_glass", kNone, 0, -1},        {"mbrds_glass_door2h", kNone, 0, -1},
    {"mbrds_glass_door3h", kNone, 0, -1},      {"glass_bench_L", kNone, 0, -1},
    {"glass_bench_R", kNone, 0, -1},           {"glass_penalty_L", kNone, 0, -1},
    {"glass_penalty_R", kNone, 0, -1},         {"pane_upperleft", kNone, 0, -1},
    {"pane_upperright", kNone, 0, -1},         {"pane_lowerleft", kNone, 0, -1},
    {"pane_lowerright", kNone, 0, -1},         {"glass_stencil_north", kNone, 0, -1},
    {"glass_stencil_northwest", kNone, 0, -1}, {"glass_stencil_west", kNone, 0, -1},
    {"glass_stencil_southwest", kNone, 0, -1}, {"glass_stencil_south", kNone, 0, -1},
    {"glass_stencil_southeast", kNone, 0, -1}, {"glass_stencil_east", kNone, 0, -1},
    {"glass_stencil_northeast", kNone, 0, -1}, {"glass_stencil_bench", kNone, 0, -1},
    {"pcglass", kNone, 0, -1},
};
const ArenaTextureEntry kGlassTextures[] = {{"glass", kNone, 0, 0}};
// Order is fixed by the constants at the top: rows 0 to 3 are piece skeletons, 4 to 7 pane boxes
// of the break models, 8 to 16 pane boxes of the stencils, 17 the glass skeleton, 18 the layout
// and 19 to 22 the piece animations. Within a run the rows follow the matching models, so file 4
// goes with model 3 and file 8 with model 11.
const ArenaFileEntry kGlassFiles[] = {
    {"pane_upperleft_sk.o", kNone, 0},          {"pane_upperright_sk.o", kNone, 0},
    {"pane_lowerleft_sk.o", kNone, 0},          {"pane_lowerright_sk.o", kNone, 0},
    {"glass_bench_L.pbb", kNone, 256},          {"glass_bench_R.pbb", kNone, 256},
    {"glass_penalty_L.pbb", kNone, 256},        {"glass_penalty_R.pbb", kNone, 256},
    {"glass_stencil_north.pbb", kNone, 256},    {"glass_stencil_northwest.pbb", kNone, 256},
    {"glass_stencil_west.pbb", kNone, 256},     {"glass_stencil_southwest.pbb", kNone, 256},
    {"glass_stencil_south.pbb", kNone, 256},    {"glass_stencil_southeast.pbb", kNone, 256},
    {"glass_stencil_east.pbb", kNone, 256},     {"glass_stencil_northeast.pbb", kNone, 256},
    {"glass_stencil_bench.pbb", kNone, 256},    {"glaskel.o", kNone, 0},
    {"zyv.gls", kNone, 256},
    // The shatter animations of the four pieces.
    {"pane_upperleft_an.o", kNone, 0},          {"pane_upperright_an.o", kNone, 0},
    {"pane_lowerleft_an.o", kNone, 0},          {"pane_lowerright_an.o", kNone, 0},
};
#define GLASS(i) I(i, nullptr, 6, 0, &kAlphaCutOut)
// Row i uses model i, so one index serves for both. Rows 1 and 2, the door glass, are linked into
// the scene directly; the rest are unlinked and reach the screen through the CHRGlass object they
// are handed to.
const ArenaInstanceEntry kGlassInstances[] = {
    GLASS(0),
    I(1, nullptr, 6, 2, &kAlphaCutOut, GlassPre, GlassPost),
    I(2, nullptr, 6, 2, &kAlphaCutOut, GlassPre, GlassPost),
    GLASS(3),  GLASS(4),  GLASS(5),  GLASS(6),  GLASS(7),  GLASS(8),  GLASS(9),  GLASS(10), GLASS(11),
    GLASS(12), GLASS(13), GLASS(14), GLASS(15), GLASS(16), GLASS(17), GLASS(18), GLASS(19),
    I(20, kBase, 6, 0, &kAlphaCutOut, GlassPre, GlassPost),
};
#undef GLASS

// Puck and lights.
const ArenaModelEntry kPuckModels[] = {{"puck0", kNone, 0, -1}, {"puck1", kNone, 0, -1}, {"puck2", kNone, 0, -1}};
const ArenaTextureEntry kPuckTextures[] = {{"PUCK_%03d", 2, 0, 1}};
const ArenaInstanceEntry kPuckInstances[] = {I(0, nullptr, 3, 0), I(1, nullptr, 3, 0), I(2, nullptr, 3, 0)};
// Crowd: model i draws level i.
const ArenaModelEntry kCrowdModels[] = {
    {"crowdlod3", kNone, 0, -1}, {"crowdlod2", kNone, 0, -1}, {"crowdlod1", kNone, 0, -1}};
const ArenaTextureEntry kCrowdTextures[] = {{"crowd%03d", ArenaInfo::kTeamSlot0, 0, 0}};
const ArenaFileEntry kCrowdFiles[] = {{"crwdn_low.cwd", kNone, 256}, {"anims.cam", kNone, 0}};
constexpr int kCrowdTreeFile = 0;
constexpr int kCrowdClipFile = 1;

const ArenaTextureEntry kLightTextures[] = {{"billboards", kNone, 0, 1}};
const ArenaFileEntry kLightFiles[] = {{"blb_%03d.pbb", 16, 256}};

// Scoreboard: texture file 0 holds the display and the two jumbotron
// screens, 2 the glyphs, 3 the logos (drawn once, then released).
constexpr int kScoreboardSet = ArenaInfo::kScoreboard;
const ArenaModelEntry kScoreBoardModels[] = {{"score_%02d", kScoreboardSet, 0, 0}};
const ArenaTextureEntry kScoreBoardTextures[] = {{"score_%02da", kScoreboardSet, 0, 0},
                                                 {"score_%02db", kScoreboardSet, 0, 0},
                                                 {"score_%02dc", kScoreboardSet, 0, 0},
                                                 {"score_%02dd", kScoreboardSet, 256, 0}};
const ArenaFileEntry kScoreBoardFiles[] = {{"logo_%02d.bit", kScoreboardSet, 0}};
const ArenaInstanceEntry kScoreBoardInstances[] = {
    I(0, nullptr, 4, kArenaInGroup, nullptr, nullptr, nullptr, JUMBO_ScoreboardUpdate)};
constexpr int kScoreBoardLogoFile = 3;

template <typename T, int N>
constexpr int Count(const T (&)[N]) {
  return N;
}

// Gives null when the component's bit is clear, so members of ArenaComponents may be null at any
// time and callers test them.
template <typename Component>
Component* Make(uint32_t flags, uint32_t bit, const char* tag) {
  return flags & bit ? RENDER_New<Component>(tag) : nullptr;
}

// Sets the half turn first and then writes the position into row 3, the translation row; the other
// way round the assignment would wipe the position.
void PlaceAtDoor(CRenderObjFastModel* instance, const Vector4& door) {
  if (!instance) return;
  instance->matrix = g_HalfTurnY;
  instance->matrix(3, 0) = door.x;
  instance->matrix(3, 1) = door.y;
  instance->matrix(3, 2) = door.z;
}

// At the head of a sub-group's children.
void AtHead(CHRScene* scene, int group, CRenderObj* object) {
  // Each object goes before the current first child, so several calls leave them in reverse: the
  // doors, added 0 to 5, end with door 5 at the head. A null scene or object is ignored.
  CRenderObjNamedGroup* target = scene && object ? scene->Group(group) : nullptr;
  if (target) target->InsertBefore(target->FirstChild(), object);
}

// Door i carries the number i + 2: door 0 is "doorShape2" here and "mbrds_door2h" in the model
// table.
const char* const kDoorShapes[ARENA_BOARD_DOORS] = {"doorShape2", "doorShape3", "doorShape4",
                                                    "doorShape5", "doorShape6", "doorShape7"};

// The array itself may be null, as a component with no texture rows never gets one.
CTexture* FirstTexture(const ArenaComponent& c, int file) {
  CTextureFile* textures = c.textureFiles ? c.textureFiles->At(file) : nullptr;
  return textures ? textures->GetTexture(0) : nullptr;
}

}  // namespace

const ArenaMaterial& g_ArenaAlphaCutOut = kAlphaCutOut;
const ArenaMaterial& g_ArenaAlphaCutOut64 = kAlphaCutOut64;
const ArenaMaterial& g_ArenaNoDepthTest = kNoDepthTest;
const ArenaMaterial& g_ArenaNoDepthTestBlended = kNoDepthTestBlended;

// Doors 0 and 1 stand on the -x side at z of about 577.8 and -553.8, the other four on the +x
// side. Rink kind 0 uses x = 2070.5 and any other kind 2430.5, while z is the same for both; door
// 2 on kind 0 is at (2070.5, 0, -1276). A door number out of range gives the origin.
Vector4 ARENA_DoorPosition(int rinkKind, int door) {
  if (door < 0 || door >= ARENA_BOARD_DOORS) return Vector4{0, 0, 0, 1};
  const float x = rinkKind ? kDoorXLarge : kDoorXLeague;
  return Vector4{door < 2 ? -x : x, 0.0f, kDoorZ[door], 1.0f};
}

// A point exactly on the limit still counts as inside. Outside, the first two part flags come on
// for x < -w and the last two for x > w, and past either end one flag of each pair does. For x = 0
// and z = 5000, beyond 4800, the part flags are false, true, true, false; past a corner three come
// on.
BackBoardView ARENA_BackBoardView(float x, float z, float w) {
  if (std::fabs(x) <= w && std::fabs(z) <= kRinkHalfLength) return BackBoardView{false, false, false, false, false};
  const float h = kRinkHalfLength;
  return BackBoardView{true, x < -w || z < -h, x < -w || z > h, x > w || z > h, x > w || z < -h};
}

// The table lengths size the base's arrays, so slot i of an array belongs to row i of its table. A
// length of 0 leaves that array null, which is why some methods test the array before using it.
TableArenaComponent::TableArenaComponent(const Tables& tables)
    : ArenaComponent(tables.modelCount, tables.instanceCount, tables.textureCount, tables.fileCount),
      tables(tables) {}

IceComponent::IceComponent()
    : TableArenaComponent({kIceModels, Count(kIceModels), kIceTextures, Count(kIceTextures), kIceInstances,
                           Count(kIceInstances), nullptr, 0}) {}

IceComponent::~IceComponent() {
  CRenderObj::Delete(spray);
  IceWearMap_Release();
}

void IceComponent::OnTexturesLoaded(const ArenaInfo&) {
  // The three ice ads take the names the ice model asks for.
  const char* names[] = {"AD01", "AD00", "AD02"};
  // The names don't follow the file numbers: file 1 becomes AD01, file 2 AD00 and file 3 AD02.
  // Only the first texture of each file is renamed, and this has to happen before
  // OnInstancesCreated hands those textures to the ice. A file that failed to load is skipped and
  // leaves the others alone.
  for (int file = 1; file <= 3; ++file) {
    CTextureFile* textures = textureFiles->At(file);
    if (!textures) continue;
    textures->CreateTextures(true);
    if (CTexture* first = textures->GetTexture(0)) first->SetName(names[file - 1]);
  }
}

void IceComponent::OnInstancesCreated(const ArenaInfo&, CHRScene* scene) {
  if (CRenderObjFastModel* ice = instances->At(0))
    for (int file = 1; file <= 3; ++file)
      if (CTexture* ad = FirstTexture(*this, file)) ice->SetTexture(ad);
  // The wear map has to be set up for this rink's width before its texture is asked for. Instance
  // 2 is the scratch layer, which then shows the map in place of its own texture; if there is no
  // map texture it keeps its own.
  IceWearMap_Init(RENDER_GetRinkHalfWidth());
  if (CRenderObjFastModel* scratch = instances->At(2))
    if (CTexture* wear = IceWearMap_Texture()) scratch->SetTexture(wear);
  if (CRenderObjFastModel* reflection = instances->At(1)) reflection->SetRenderState(kGameStateBlend, 2);
  spray = RENDER_New<CHRSpray>("CHRSpray");
  AtHead(scene, kTransparentGroup, spray);
}

BoardComponent::BoardComponent()
    : TableArenaComponent({kBoardModels, Count(kBoardModels), kBoardTextures, Count(kBoardTextures),
                           kBoardInstances, Count(kBoardInstances), nullptr, 0}) {
  // Starts with the positions for rink kind 0, so NearestDoor has sound values before
  // OnInstancesCreated replaces them with those of the real rink.
  for (int i = 0; i < ARENA_BOARD_DOORS; ++i) doors[i] = ARENA_DoorPosition(0, i);
}

BoardComponent::~BoardComponent() {
  for (CHRBoardsDoor*& door : doorObjects) {
    CRenderObj::Delete(door);
    door = nullptr;
  }
}

void BoardComponent::OnInstancesCreated(const ArenaInfo& info, CHRScene* scene) {
  CHRInterface* hri = CHRInterface::Instance();
  const ArenaComponents* arena = ArenaComponents::Get();
  const GlassComponent* glass = arena ? arena->glass : nullptr;
  for (int i = 0; i < ARENA_BOARD_DOORS; ++i) {
    doors[i] = ARENA_DoorPosition(info[ArenaInfo::kRinkKind], i);
    CRenderObjFastModel* instance = instances->At(kFirstDoorInstance + i);
    PlaceAtDoor(instance, doors[i]);
    CHRBoardsDoor* door = RENDER_New<CHRBoardsDoor>("CHRBoardsDoor");
    if (!door) continue;
    // Only doors 0 and 1 have glass, held in glass instances 1 and 2. They must exist by now, so
    // the glass component has to come before the boards in InLoadOrder; otherwise the doors are
    // set up without glass.
    CRenderObjFastModel* glassDoor = glass && glass->instances && i < 2 ? glass->instances->At(i + 1) : nullptr;
    // Instance 0 is the front boards, passed with the name of the part that belongs to this door.
    // The door record comes from the interface and is null when there is none.
    door->Setup(i, hri ? hri->GetDoorRecord(i) : nullptr, instance, ArenaShape{instances->At(0), kDoorShapes[i]},
                glassDoor, ArenaShape{});
    doorObjects[i] = door;
    AtHead(scene, kIceAboveGroup, door);
  }
}

// Starting from ARENA_DOOR_REACH makes the reach a strict limit: a point at that distance or
// farther from each door gives -1. On a tie the lower door number wins, as a later door must be
// strictly nearer.
int BoardComponent::NearestDoor(const Vector4& point) const {
  int nearest = -1;
  double best = ARENA_DOOR_REACH;
  for (int i = 0; i < ARENA_BOARD_DOORS; ++i) {
    const double dx = point.x - doors[i].x, dy = point.y - doors[i].y, dz = point.z - doors[i].z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance < best) {
      best = distance;
      nearest = i;
    }
  }
  return nearest;
}

NetComponent::NetComponent()
    : TableArenaComponent({kNetModels, Count(kNetModels), kNetTextures, Count(kNetTextures), kNetInstances,
                           Count(kNetInstances), kNetFiles, Count(kNetFiles)}) {}

NetComponent::~NetComponent() {
  for (CHRNet*& net : nets) {
    CRenderObj::Delete(net);
    net = nullptr;
  }
}

// Each net object takes its mesh, its post and its reflection, in that order. Being offset by n,
// the indexes rely on the table keeping each pair together. The trajectory is null without an
// interface.
void NetComponent::OnInstancesCreated(const ArenaInfo&, CHRScene* scene) {
  const CHRInterface* hri = CHRInterface::Instance();
  // The +z net over instances 2, 0, 4; the -z net over 3, 1, 5.
  for (int n = 0; n < 2; ++n) {
    nets[n] = RENDER_New<CHRNet>("CHRNet", instances->At(2 + n), instances->At(n), instances->At(4 + n),
                                 hri ? hri->GetNetTrajectory(n) : nullptr);
    if (scene) scene->AppendTo(kGlassGroup, nets[n]);
  }
}

// The nets exist only after OnInstancesCreated, so a call before that finds null pointers and does
// nothing.
void NetComponent::Show() {
  for (CHRNet* net : nets)
    if (net) net->visible = 1;
}

void NetComponent::Hide() {
  for (CHRNet* net : nets)
    if (net) net->visible = 0;
}

GlassComponent::GlassComponent()
    : TableArenaComponent({kGlassModels, Count(kGlassModels), kGlassTextures, Count(kGlassTextures),
                           kGlassInstances, Count(kGlassInstances), kGlassFiles, Count(kGlassFiles)}) {}

void GlassComponent::OnTexturesLoaded(const ArenaInfo&) {
  CTextureFile* glass = textureFiles ? textureFiles->At(0) : nullptr;
  if (!glass) return;
  glass->CreateTextures(true);
  // The environment map is put in the shader slot now so that it is in place while the models and
  // instances are created, and is taken out again in OnInstancesCreated. environmentPushed records
  // whether the push took place, since the map may be missing and an unmatched pop would upset the
  // slot.
  if (CTexture* environment = glass->FindTexture("EMAP")) {
    CRender::PushShaderSlot(CRender::ShaderSlotOf("spectexture"), environment);
    environmentPushed = true;
  }
}

void GlassComponent::OnInstancesCreated(const ArenaInfo& info, CHRScene* scene) {
  if (environmentPushed) CRender::PopShaderSlot(CRender::ShaderSlotOf("spectexture"));
  environmentPushed = false;
  // The glass doors stand at board doors 0 and 1.
  for (int door = 0; door < 2; ++door)
    PlaceAtDoor(instances->At(door + 1), ARENA_DoorPosition(info[ArenaInfo::kRinkKind], door));
  // The group's one preRender hook sets up the glass lighting before its children are drawn.
  if (CRenderObjNamedGroup* group = scene ? scene->Group(kGlassGroup) : nullptr)
    group->preRender = GLASS_SetUpLighting;
  glass = RENDER_New<CHRGlass>("CHRGlass");
  // By this point the shader slot is restored and the door glass placed, so a failed allocation
  // costs the breakable glass and nothing else.
  if (!glass) return;
  glass->SetStill(instances->At(kStillGlassInstance));
  glass->SetController(instances->At(kAnimatedGlassInstance), files->Get(kGlassSkeletonFile),
                       files->Size(kGlassSkeletonFile), files->Get(kGlassLayoutFile),
                       static_cast<size_t>(files->Size(kGlassLayoutFile)));
  // Instances and boxes are gathered in parallel arrays: index i pairs instance 3 + i with file 4
  // + i. A missing file leaves that model with an empty box list.
  CRenderObjFastModel* breakInstances[kBreakModels];
  std::vector<PaneBox> breakBoxes[kBreakModels];
  for (int i = 0; i < kBreakModels; ++i) {
    breakInstances[i] = instances->At(kFirstBreakInstance + i);
    ReadPaneBoxes(kFirstBreakFile + i, &breakBoxes[i]);
  }
  glass->SetBreakModels(kBreakModels, breakInstances, breakBoxes, PieceExtent());
  // Piece i joins instance 7 + i, skeleton file i and animation file 19 + i: piece 2, the lower
  // left, takes instance 9 and files 2 and 21. The tables hold four pieces, so a larger
  // HR_GLASS_PIECES would run into the stencil instances and the break files.
  GlassPieceSource pieces[HR_GLASS_PIECES];
  for (int i = 0; i < HR_GLASS_PIECES; ++i)
    pieces[i] = {instances->At(kFirstPieceInstance + i), files->Get(kFirstPieceSkeletonFile + i),
                 files->Size(kFirstPieceSkeletonFile + i), files->Get(kFirstPieceAnimationFile + i),
                 files->Size(kFirstPieceAnimationFile + i)};
  glass->SetPieces(pieces, RENDER_GetEffectsClock());
  CRenderObjFastModel* stencilInstances[kStencilModels];
  std::vector<PaneBox> stencilBoxes[kStencilModels];
  for (int i = 0; i < kStencilModels; ++i) {
    stencilInstances[i] = instances->At(kFirstStencilInstance + i);
    ReadPaneBoxes(kFirstStencilFile + i, &stencilBoxes[i]);
  }
  glass->SetStencilModels(kStencilModels, stencilInstances, stencilBoxes);
  AtHead(scene, kGlassGroup, glass);
}

GlassComponent::~GlassComponent() {
  CRenderObj::Delete(glass);
  glass = nullptr;
}

// With no file the list is left as it came, which is empty for the callers here. When reading
// fails the list is cleared, so boxes read before the failure are not used.
void GlassComponent::ReadPaneBoxes(int file, std::vector<PaneBox>* boxes) const {
  const void* data = files->Get(file);
  if (data && !GLASS_ReadPaneBoxes(data, static_cast<size_t>(files->Size(file)), boxes)) boxes->clear();
}

// The size of the box round all four shatter pieces, not of one piece. Pieces without an instance,
// a model or bounds are skipped, and with none left the result is zero.
Vector3 GlassComponent::PieceExtent() const {
  Vector3 lo{0, 0, 0}, hi{0, 0, 0};
  bool any = false;
  for (int i = 0; i < kShatterPieces; ++i) {
    CRenderObjFastModel* piece = instances->At(kFirstPieceInstance + i);
    Vector3 min, max;
    if (!piece || !piece->GetRenderModel() || !piece->GetRenderModel()->GetBounds(min, max)) continue;
    // The first piece sets the box outright; merging it with the starting zeros would stretch the
    // box to the origin. Pieces spanning x from 10 to 20 and 15 to 30 give a width of 20, where
    // counting the origin would give 30.
    lo = any ? Vector3{std::min(lo.x, min.x), std::min(lo.y, min.y), std::min(lo.z, min.z)} : min;
    hi = any ? Vector3{std::max(hi.x, max.x), std::max(hi.y, max.y), std::max(hi.z, max.z)} : max;
    any = true;
  }
  return hi - lo;
}

StadiumComponent::StadiumComponent()
    : TableArenaComponent({kStadiumModels, Count(kStadiumModels), kStadiumTextures, Count(kStadiumTextures),
                           kStadiumInstances, Count(kStadiumInstances), nullptr, 0}) {}

void StadiumComponent::OnInstancesCreated(const ArenaInfo&, CHRScene*) {
  // Gives one texture file to the listed instances; if the file did not load, they keep what they
  // have.
  auto bind = [this](int file, std::initializer_list<int> which) {
    CTextureFile* textures = textureFiles->At(file);
    if (!textures) return;
    for (int i : which)
      if (CRenderObjFastModel* instance = instances->At(i)) instance->SetTextureFile(textures);
  };
  // The common file goes to every instance first and the seat files are bound after it, so the
  // seats end with their own file as the latest one.
  if (CTextureFile* common = textureFiles->At(0))
    for (int i = 0; i < InstanceCount(); ++i)
      if (CRenderObjFastModel* instance = instances->At(i)) instance->SetTextureFile(common);
  const struct {
    int instance;
    const char* logo;
    const char* fallback;
  } logos[] = {{2, "logo_hShape_LOGO", "logo_hShape"}, {3, "logo_aShape_LOGO", "logo_aShape"}};
  // The two high tunnel copies share one model, so each hides one logo part: instance 2 the "h"
  // one and instance 3 the "a" one. The longer part name is tried first and the short one only if
  // that is absent.
  for (const auto& logo : logos) {
    CRenderObjFastModel* instance = instances->At(logo.instance);
    if (!instance) continue;
    if (instance->FindPart(logo.logo))
      instance->HideParts(logo.logo);
    else if (instance->FindPart(logo.fallback))
      instance->HideParts(logo.fallback);
  }
  // Seat file 6 serves the upper rows of the low seats (end top, "pblhigh", "benhigh"), file 5 the
  // end and lower ones, and file 7 the up seats. The numbers are rows of kStadiumInstances and
  // must move with it.
  bind(6, {10, 11, 14, 15, 18, 19});
  bind(5, {12, 13, 16, 17, 20, 21});
  bind(7, {8, 9});
}

PuckComponent::PuckComponent()
    : TableArenaComponent({kPuckModels, Count(kPuckModels), kPuckTextures, Count(kPuckTextures), kPuckInstances,
                           Count(kPuckInstances), nullptr, 0}) {}

PuckComponent::~PuckComponent() { CRenderObj::Delete(puckGroup); }

void PuckComponent::OnInstancesCreated(const ArenaInfo&, CHRScene* scene) {
  puckGroup = RENDER_New<CHRPuck>("CHRPuck");
  if (!puckGroup) return;
  puckGroup->puckObject = RENDER_GetPuckObject();
  // The three puck instances are not linked to the scene; the puck group takes them as children,
  // in table order.
  CRenderObjFastModel* const pucks[CHRPuck::kChildren] = {instances->At(0), instances->At(1), instances->At(2)};
  puckGroup->SetInstances(pucks);
  if (!scene) return;
  CRenderObjNamedGroup* iceAbove = scene->Group(kIceAboveGroup);
  // Put in front of the whole ice-above group, so it is drawn ahead of that group's contents;
  // without such a group it goes first in the scene.
  scene->InsertBefore(iceAbove ? iceAbove : scene->FirstChild(), puckGroup);
}

// The ring is passed straight to the puck group and not remembered: a call before the group is
// built has no effect and has to be repeated afterwards.
void ARENA_SetPuckRing(CTexture* ring) {
  const ArenaComponents* arena = ArenaComponents::Get();
  if (arena && arena->puck && arena->puck->puckGroup) arena->puck->puckGroup->ring = ring;
}

void PuckComponent::Show() {
  if (puckGroup) puckGroup->visible = 1;
}

void PuckComponent::Hide() {
  if (puckGroup) puckGroup->visible = 0;
}

LightComponent::LightComponent()
    : TableArenaComponent({nullptr, 0, kLightTextures, Count(kLightTextures), nullptr, 0, kLightFiles,
                           Count(kLightFiles)}) {}

CrowdComponent::CrowdComponent()
    : TableArenaComponent({kCrowdModels, Count(kCrowdModels), kCrowdTextures, Count(kCrowdTextures), nullptr, 0,
                           kCrowdFiles, Count(kCrowdFiles)}) {}

CrowdComponent::~CrowdComponent() {
  // The container's leaves hold the last users of the shared instances and
  // their draw sets.
  CRenderObj::Delete(container);
  container = nullptr;
  for (CRenderObjGroup*& group : groups) {
    CRenderObj::Delete(group);
    group = nullptr;
  }
  // The clip table was bound to the bytes of the clip file, which Clear frees, so it is emptied
  // first. The groups likewise go after the container, which holds pointers to them.
  clipTable = CrowdClipTable{};
  Clear();
}

// Makes the draw set of one crowd level. The levels share one instance storage, which must already
// have room; with no model, a bad level, no capacity or no draw set the result is null. The
// variable names have to match those the crowd model's shader declares.
InstanceArray::DrawSet* CrowdStands::CreateLevelDraw(int level, QXGL::Model* model) {
  const InstanceArray::Storage& storage = InstanceArray::GetStorage();
  if (!model || level < 0 || level >= CROWD_LEVELS || storage.capacity <= 0) return nullptr;
  InstanceArray::DrawSet* set = InstanceArray::CreateDrawSet(level, model, 0);
  if (!set) return nullptr;
  set->SetMaxInstances(CROWD_LEVEL_LIMITS[level]);
  set->AddVariable("InstanceStates", storage.states, 0);
  set->AddVariable("InstanceMatrices", storage.matrices, 0);
  set->AddVariable("Coordinate4::UVOffset", storage.uvOffsets, 1);
  set->AddVariable("Coordinate4::ColourScale", storage.colours, 1);
  set->AddVariable("Matrix::UVMatrix", storage.textureMatrices, 1);
  return set;
}

void CrowdComponent::OnInstancesCreated(const ArenaInfo&, CHRScene* scene) {
  container = RENDER_New<CrowdTreeContainer>("CrowdTreeContainer");
  if (!container) return;
  container->Parse(files->Get(kCrowdTreeFile), files->Size(kCrowdTreeFile), g_GameSetup.data.floatOption);
  // Without people in the parsed tree no draw sets are made, but the groups and the container are
  // still built.
  if (container->PersonCount() > 0)
    for (int level = 0; level < CROWD_LEVELS; ++level) {
      CRenderFastModel* model = models ? models->At(level) : nullptr;
      CrowdStands::CreateLevelDraw(level, model ? model->GetFirstModel() : nullptr);
    }
  for (int level = 0; level < CROWD_LEVELS; ++level) {
    groups[level] = RENDER_New<CRenderObjGroup>("CRenderObjGroup");
    // The container gets a plain pointer to the group; this component keeps ownership and deletes
    // it in its destructor.
    container->groups[level] = groups[level];
    if (scene && groups[level]) scene->AppendTo(kIceAboveGroup, groups[level]);
  }
  if (scene) scene->InsertAfterGroup(kIceAboveGroup, container);
  clipTable.Bind(files->Get(kCrowdClipFile), files->Size(kCrowdClipFile));
  // Known gap: the person models' draw-batch bias (-2 finest, -1 middle) waits for batch records that carry one.
  TUNER_SetApplyHook(TUNER_GROUP_CROWD, CROWD_ApplyTuning);
  // The hook fires on later changes of the tuning values, so it is called once by hand to apply
  // the present ones.
  CROWD_ApplyTuning(0, 0, 0);
  // The tree file is needed only for Parse, so it is freed early and the container must not point
  // into it. Its slot is nulled first, or Clear would free the same memory again. The clip file
  // stays loaded because clipTable is bound to it.
  void* tree = files->Get(kCrowdTreeFile);
  files->Set(kCrowdTreeFile, nullptr);
  MEM_free(tree);
}

void CrowdComponent::Show() {
  for (CRenderObjGroup* group : groups)
    if (group) group->visible = 1;
}

void CrowdComponent::Hide() {
  for (CRenderObjGroup* group : groups)
    if (group) group->visible = 0;
}

LightComponent::~LightComponent() {
  // The flash texture is shared by the crowd bulbs, so it is cleared only if it is still this
  // component's; one set by someone else since then is left in place.
  if (flash && CHRCrowdBulbs::FlashTexture() == flash) CHRCrowdBulbs::SetFlashTexture(nullptr);
}

void LightComponent::OnInstancesCreated(const ArenaInfo&, CHRScene*) {
  CTextureFile* billboards = textureFiles ? textureFiles->At(0) : nullptr;
  if (!billboards) return;
  billboards->CreateTextures(true);
  // Takes the texture named "FLSH", or the first in the file if there is none by that name. It
  // belongs to the texture file, so the component does not delete it.
  flash = billboards->FindTexture("FLSH");
  if (!flash) flash = billboards->GetTexture(0);
  CHRCrowdBulbs::SetFlashTexture(flash);
}

ScoreBoardComponent::ScoreBoardComponent()
    : TableArenaComponent({kScoreBoardModels, Count(kScoreBoardModels), kScoreBoardTextures,
                           Count(kScoreBoardTextures), kScoreBoardInstances, Count(kScoreBoardInstances),
                           kScoreBoardFiles, Count(kScoreBoardFiles)}) {}

ScoreBoardComponent::~ScoreBoardComponent() {
  // The display was built from this component's textures and instances, so it goes before Clear
  // frees them.
  CHRJumbo::Destroy();
  Clear();
}

void ScoreBoardComponent::OnTexturesLoaded(const ArenaInfo&) {
  // The display is made in two steps: Create here, while the logo file is still loaded, and Setup
  // in OnInstancesCreated, once the scoreboard instance exists.
  CHRJumbo::Create(this);
  // The logos are drawn into the display already.
  RENDER_Delete(textureFiles->At(kScoreBoardLogoFile));
  // Nulling the slot keeps Clear from freeing the logos a second time, and later reads of it get
  // null.
  textureFiles->Set(kScoreBoardLogoFile, nullptr);
}

void ScoreBoardComponent::OnInstancesCreated(const ArenaInfo&, CHRScene*) {
  if (CHRJumbo* display = CHRJumbo::Get()) display->Setup(this);
}

// Replaces any earlier set, so pointers from a previous Create or Get are dead after this call.
// flags holds one bit per component, and one whose bit is clear stays null.
ArenaComponents* ArenaComponents::Create(uint32_t flags) {
  Destroy();
  container = RENDER_New<ArenaComponents>("ArenaComponents");
  if (!container) return nullptr;
  container->ice = Make<IceComponent>(flags, kArenaIce, "IceComponent");
  container->board = Make<BoardComponent>(flags, kArenaBoard, "BoardComponent");
  container->net = Make<NetComponent>(flags, kArenaNet, "NetComponent");
  container->glass = Make<GlassComponent>(flags, kArenaGlass, "GlassComponent");
  container->stadium = Make<StadiumComponent>(flags, kArenaStadium, "StadiumComponent");
  container->puck = Make<PuckComponent>(flags, kArenaPuck, "PuckComponent");
  container->crowd = Make<CrowdComponent>(flags, kArenaCrowd, "CrowdComponent");
  container->light = Make<LightComponent>(flags, kArenaLight, "LightComponent");
  container->scoreBoard = Make<ScoreBoardComponent>(flags, kArenaScoreBoard, "ScoreBoardComponent");
  return container;
}

// The boards go before the glass because their doors were given glass instances. The global is
// cleared last, so Get still answers while the components are being destroyed. Calling it with
// nothing created is harmless.
void ArenaComponents::Destroy() {
  if (!container) return;
  RENDER_Delete(container->ice);
  RENDER_Delete(container->board);
  RENDER_Delete(container->net);
  RENDER_Delete(container->glass);
  RENDER_Delete(container->stadium);
  RENDER_Delete(container->puck);
  RENDER_Delete(container->crowd);
  RENDER_Delete(container->light);
  RENDER_Delete(container->scoreBoard);
  RENDER_Delete(container);
  container = nullptr;
}

ArenaComponents* ArenaComponents::Get() { return container; }

// Differs from the order in Create, and glass before board is required: the doors pick up glass
// instances that must exist already. Null means either a number out of range or a component that
// was not created, so a loop should run to ARENA_COMPONENTS and skip nulls.
ArenaComponent* ArenaComponents::InLoadOrder(int i) const {
  ArenaComponent* const order[ARENA_COMPONENTS] = {glass, net, puck, board, stadium, ice, crowd, light, scoreBoard};
  return i >= 0 && i < ARENA_COMPONENTS ? order[i] : nullptr;
}
