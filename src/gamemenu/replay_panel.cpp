/*
 * Runs the control strip of the instant replay, shown as the screen of menu page 0. Opening it
 * pauses the replay, builds the items and registers a clock task and an idle callback; closing
 * goes through the page's close callback, which undoes this. Transport buttons act on the replay
 * player directly, while the camera and speed buttons become the active control, fed by pointer
 * motion or a per-frame mover until released. All of this shares g_panel, and the camera, replay
 * mode and sound are reached through a replaceable services object. The drawn 2D item is separate
 * from the page's items, so the strip can vanish and return while the page stays open.
 */
#include "gamemenu/replay_panel.h"

#include <cstdio>
#include <cstring>

#include "audio/audio_event.h"
#include "camera/camera_manager.h"
#include "camera/user_camera.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/feng_support/hud_art.h"
#include "cmn/feng_support/overlay_packages.h"
#include "cmn/feng_support/overlay_text.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_world_services.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_widgets.h"
#include "gamemenu/screenshot_request.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "replay/instant_replay.h"
#include "replay/replay_manager.h"

namespace {

// Items: background, clock, camera and speed boxes, timeline, grey and black bars, then the buttons.
enum ReplayItem { kBackground, kClockBox, kCameraBox, kSpeedBox, kTimeline, kGreyBar, kBlackBar, kFirstButton };
constexpr int kPanelWidth = 640;
constexpr uint32_t kPanelColour = 0xFF5A6AACu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kGrey = 0xFFBBBBBBu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kSegmentX = 223 + 11, kSegmentY = 58 + 6, kSegmentHeight = 13;
constexpr int kTimelineX = 223, kTimelineWidth = 169;
constexpr int kInterfaceSound = 71;
constexpr int kPlayMode = 4, kPausedMode = 2, kLiveMode = 1;
constexpr int kResetCameraMode = 20, kFirstCameraMode = 16, kLastCameraMode = 21;
// Stepping wraps at this entry, so the table's last camera is not reached by stepping.
constexpr int kLastEntry = GM_REPLAY_CAMERAS - 2;
// Motion units that make one step of the camera or camera mode choice.
constexpr int kStepUnit = 10;
constexpr int kShotFrame = 12;
constexpr int kFailedShotWord = 1079;
constexpr int kFixedCameraKind = 8;
constexpr int kSpeedButton = 11, kCameraChoice = 6, kCameraModeButton = 7;

// The first three icons share the button's place and are told apart by their masks; a null fourth
// icon means the button has none.
struct ButtonRow {
  int x, y;
  const char* icons[4];
  int iconX, iconY;  // the fourth icon's place
};
// The row index is the button id that the switches below test, so reordering rows changes what the
// buttons do. The ids run roughly from the right edge to the left.
constexpr ButtonRow kButtons[GM_REPLAY_BUTTONS] = {
    {575, 5, {"EXT1", "EXT2", "EXT3", nullptr}, 0, 0},     {594, 42, {"SNP1", "SNP2", "SNP3", nullptr}, 0, 0},
    {532, 42, {"XXX1", "XXX2", "XXX3", nullptr}, 0, 0},    {484, 42, {"ALT1", "ALT2", "ALT3", "ALT4"}, 469, 42},
    {436, 42, {"ORB1", "ORB2", "ORB3", "ORB4"}, 431, 42}, {394, 28, {"ZUM1", "ZUM2", "ZUM3", "ZUM4"}, 394, 28},
    {357, 14, {"TAR1", "TAR2", "TAR3", nullptr}, 0, 0},    {319, 14, {"CAM1", "CAM2", "CAM3", nullptr}, 0, 0},
    {276, 14, {"END1", "END2", "END3", nullptr}, 0, 0},    {238, 14, {"FFW1", "FFW2", "FFW3", nullptr}, 0, 0},
    {200, 14, {"PLA1", "PLA2", "PLA3", nullptr}, 0, 0},    {162, 14, {"SLO1", "SLO2", "SLO3", nullptr}, 0, 0},
    {125, 28, {"SFW1", "SFW2", "SFW3", nullptr}, 0, 0},    {88, 42, {"SBK1", "SBK2", "SBK3", nullptr}, 0, 0},
    {50, 42, {"REW1", "REW2", "REW3", nullptr}, 0, 0},     {12, 42, {"RST1", "RST2", "RST3", nullptr}, 0, 0},
};
constexpr int kReplayIconSize = 32;

// The camera named by a word, by camera id.
struct NamedCamera {
  int id, word;
};
constexpr NamedCamera kNamedCameras[] = {{0, 433}, {1, 541}, {2, 542}, {3, 543}, {49, 544}, {51, 971}, {52, 972}};

ReplayPanelServices g_defaultServices;
ReplayPanelServices* g_services = nullptr;
InstantReplayPlayer g_player;
GMReplayPanelState g_panel = {};

ReplayPanelServices& services() { return GM_ReplayServices(); }
InstantReplayPlayer& player() { return services().Player(); }

// The id bits are written by initButton; a null item gives -1, which matches no button.
int buttonOf(const GMItem* item) { return item ? static_cast<int>(item->flags & GM_ID_MASK) : -1; }
GMItem* itemAt(int index) { return g_panel.items ? &g_panel.items[index] : nullptr; }
GMItem* buttonItem(int button) { return itemAt(kFirstButton + button); }

// Graphic 1 is the text laid over a box's rectangle. It is initialised again at its own position,
// and an item without it, or a null item, is left alone.
void setText(GMItem* item, const char* text) {
  if (!item || item->graphicCount < 2) return;
  GMGraphic& g = item->graphics[1];
  GMInitGraphicItem(&g, g.x, g.y, 0, GMG_MASK_ALWAYS, 0, text, GMMenuFont(), kWhite, false, 1.0f);
  GMMarkItem(item);
}

void showCameraName() { setText(itemAt(kCameraBox), GMReplayCameraName(g_panel.cameraId)); }

void showSpeed() {
  std::snprintf(g_panel.speedText, sizeof g_panel.speedText, "%d%%", g_panel.speed);
  setText(itemAt(kSpeedBox), g_panel.speedText);
}

void applyCamera() {
  services().SetUserCamera(g_panel.cameraId);
  showCameraName();
}

void applyCameraMode() { services().SetUserCameraMode(g_panel.cameraMode); }

// Buttons 3 and 4 cannot move a camera of the fixed kind: not selectable, their fourth icon shown.
void refreshCameraKind() {
  const bool fixed = services().CameraKind() == kFixedCameraKind;
  for (int button : {3, 4}) {
    GMItem* item = buttonItem(button);
    if (!item) continue;
    item->flags = fixed ? item->flags & ~GM_SELECTABLE : item->flags | GM_SELECTABLE;
    // The fourth icon is the last graphic initButton adds, so this index finds it for buttons 3
    // and 4.
    if (item->graphicCount > 0) item->graphics[item->graphicCount - 1].mask = fixed ? GMG_MASK_ALWAYS : 0;
    GMMarkItem(item);
  }
}

void showTimeline() {
  GMItem* bar = itemAt(kBlackBar);
  if (!bar) return;
  // The black segments count the frames still ahead of the current one: none at the newest frame,
  // with the grey bar showing in their place.
  const int shown = GMReplaySegments(player().FramesToNewest(), g_panel.totalFrames);
  for (int k = 0; k < GM_REPLAY_SEGMENTS && k < bar->graphicCount; ++k)
    bar->graphics[k].mask = k < shown ? GMG_MASK_ALWAYS : 0;
  GMMarkItem(bar);
}

// Wraps within modes 16 to 21: a step up from 21 gives 16, a step down from 16 gives 21.
void stepCameraMode(int direction) {
  g_panel.cameraMode += direction;
  if (g_panel.cameraMode > kLastCameraMode) g_panel.cameraMode = kFirstCameraMode;
  if (g_panel.cameraMode < kFirstCameraMode) g_panel.cameraMode = kLastCameraMode;
}

// Only the panel's own choice changes here; the camera itself switches when applyCamera runs.
void stepEntry(int direction) {
  g_panel.entry = GMReplayStepCamera(g_panel.entry, direction);
  g_panel.cameraId = g_panel.cameras[g_panel.entry];
}

// The active control's move routine with the motion (dx, dy).
void moveControl(int dx, int dy) {
  ReplayPanelServices& s = services();
  const bool fixed = s.CameraKind() == kFixedCameraKind;
  switch (g_panel.control) {
    case 2:
      s.UserCameraControl(6, -dx, dy);
      // The control may have moved on to another camera, so the id is read back before the name is
      // shown.
      g_panel.cameraId = s.CameraInUse();
      showCameraName();
      break;
    case 3:
      if (!fixed) s.UserCameraControl(3, 0, -dx);
      break;
    case 4:
      if (!fixed) s.UserCameraControl(1, -dx, -dy);
      break;
    case 5: s.UserCameraControl(fixed ? 5 : 7, -dx, 0); break;
    // Motion adds up and a step is taken per 10 units, the rest being kept: 25 gives two steps and
    // leaves 5. The stepped flag tells endControl that the hold already made a choice.
    case kCameraChoice:
      g_panel.accumulated += dx;
      for (; g_panel.accumulated >= kStepUnit; g_panel.accumulated -= kStepUnit, g_panel.stepped[0] = true) stepEntry(1);
      for (; g_panel.accumulated <= -kStepUnit; g_panel.accumulated += kStepUnit, g_panel.stepped[0] = true) stepEntry(-1);
      break;
    // Here a step needs more than 10 units, so a total of exactly 10 waits for further motion.
    case kCameraModeButton:
      g_panel.accumulated += dx;
      for (; g_panel.accumulated > kStepUnit; g_panel.accumulated -= kStepUnit, g_panel.stepped[1] = true) stepCameraMode(1);
      for (; g_panel.accumulated < -kStepUnit; g_panel.accumulated += kStepUnit, g_panel.stepped[1] = true) stepCameraMode(-1);
      break;
    case kSpeedButton: {
      // Motion to the right lowers the speed: at 100 a dx of 5 gives 95, held within the lowest
      // and highest speeds.
      int speed = g_panel.speed - dx;
      if (speed < GM_REPLAY_SPEED_LOWEST) speed = GM_REPLAY_SPEED_LOWEST;
      if (speed > GM_REPLAY_SPEED_HIGHEST) speed = GM_REPLAY_SPEED_HIGHEST;
      g_panel.speed = speed;
      player().SetSpeed(static_cast<float>(speed));
      showSpeed();
      break;
    }
    default: break;
  }
}

void endControl() {
  ReplayPanelServices& s = services();
  switch (g_panel.control) {
    case 2: {
      g_panel.cameraId = s.CameraInUse();
      // Finds the table entry of the camera now in use, so that the next step of button 6 starts
      // from it. The entry stays as it was when the camera is not in the table.
      for (int i = 0; i < GM_REPLAY_CAMERAS; ++i)
        if (g_panel.cameras[i] == g_panel.cameraId) g_panel.entry = i;
      break;
    }
    // Undoes the camera state 4 set when the button was pressed, under the same test of the camera
    // kind.
    case 3: case 4: case 5:
      if (s.CameraKind() != kFixedCameraKind) s.SetUserCameraState(0);
      break;
    case kCameraChoice:
      // A press released without a step still does something: it goes one camera back. The choice
      // made during the hold is applied only now.
      if (!g_panel.stepped[0]) stepEntry(-1);
      applyCamera();
      break;
    case kCameraModeButton:
      // A plain press goes one mode forward, the opposite direction to the camera choice above.
      if (!g_panel.stepped[1]) stepCameraMode(1);
      applyCameraMode();
      break;
    default: break;
  }
  // -1 means no control is held; the input handler and the mover both test for it.
  g_panel.control = -1;
}

// A moving control's speed limit and acceleration; 0 for the stepping controls.
void controlLimits(int button, int* limit, int* acceleration) {
  // Both values are in motion units per mover run. Button 5 moves more slowly with a fixed camera,
  // where moveControl also uses another control kind.
  const bool fixed = services().CameraKind() == kFixedCameraKind;
  switch (button) {
    case 2: *limit = 8, *acceleration = 2; break;
    case 3: *limit = 20, *acceleration = 4; break;
    case 4: *limit = 40, *acceleration = 8; break;
    case 5: *limit = fixed ? 4 : 30, *acceleration = fixed ? 1 : 5; break;
    case kSpeedButton: *limit = 5, *acceleration = 5; break;
    default: *limit = 0, *acceleration = 0; break;
  }
}

// The per-frame mover of a control pressed by a command.
void moverTask(int32_t*) {
  const uint32_t now = GMTicks();
  const int elapsed = static_cast<int>(now - g_panel.moverTicks);
  g_panel.moverTicks = now;
  if (g_panel.control < 0) return;
  int limit = 0, acceleration = 0;
  controlLimits(g_panel.control, &limit, &acceleration);
  // Stepping controls move by elapsed time instead of velocity: 22 ticks of holding give 10 units.
  // The integer division drops fractions, so 17 ticks give 7.
  if (acceleration == 0) {
    if (g_panel.direction[0] || g_panel.direction[1])
      moveControl(elapsed * g_panel.direction[0] * 10 / 22, elapsed * g_panel.direction[1] * 10 / 22);
    return;
  }
  // Each axis speeds up while its direction is held and brakes to exactly 0 after release. Button
  // 4, with acceleration 8 and limit 40, goes 8, 16, 24, 32, 40 and falls back by the same steps.
  for (int axis = 0; axis < 2; ++axis) {
    int& v = g_panel.velocity[axis];
    if (g_panel.direction[axis])
      v += acceleration * g_panel.direction[axis];
    else
      v = v > 0 ? (v > acceleration ? v - acceleration : 0) : (v < -acceleration ? v + acceleration : 0);
    if (v > limit) v = limit;
    if (v < -limit) v = -limit;
  }
  moveControl(g_panel.velocity[0], g_panel.velocity[1]);
}

// Entries from 3 on hold ids from 9 up, so entry 5 is camera 11. GMReplayStepCamera repeats this
// rule for entries that are 0.
void fillCameras() {
  g_panel.cameras[0] = 0;
  g_panel.cameras[1] = 1;
  g_panel.cameras[2] = 2;
  for (int i = 3; i < GM_REPLAY_CAMERAS; ++i) g_panel.cameras[i] = 9 + (i - 3);
}

// Boxes start out not selectable, and a caller that wants pointer events must add the flag again.
// With a second graphic the box also has a text, 4 units in from its corner, which setText fills
// later.
void initBox(GMItem* item, int x, int y, int width, int height, uint32_t colour, GMHandler handler, int graphics) {
  GMInitTextItem(item, 0, 0, graphics, handler);
  item->flags = (item->flags & ~GM_SELECTABLE) | GM_VISIBLE;
  GMInitRectItem(&item->graphics[0], x, y, 0, GMG_MASK_ALWAYS, 0, width, height, colour);
  if (graphics > 1) GMInitGraphicItem(&item->graphics[1], x + 4, y + 4, 0, GMG_MASK_ALWAYS, 0, "", GMMenuFont(), kWhite, false, 1.0f);
}

void initBar(GMItem* item, uint32_t colour) {
  GMInitTextItem(item, 0, 0, GM_REPLAY_SEGMENTS, nullptr);
  item->flags = (item->flags & ~GM_SELECTABLE) | GM_VISIBLE;
  for (int k = 0; k < GM_REPLAY_SEGMENTS; ++k) {
    // The last three are each 2 shorter and start 2 lower, bottoms level.
    const int shorter = k < GM_REPLAY_SEGMENTS - 3 ? 0 : 2 * (k - (GM_REPLAY_SEGMENTS - 4));
    // Segments are 2 wide and 3 apart, leaving a gap of 1. The last one is 6 shorter: 7 high and
    // starting at y 70 instead of 64.
    GMInitRectItem(&item->graphics[k], kSegmentX + 3 * k, kSegmentY + shorter, 0, GMG_MASK_ALWAYS, 0, 2,
                   kSegmentHeight - shorter, colour);
  }
}

// Gives the index into initButton's handler table: 0 closes, 1 is a control that is held and
// moved, 2 is a transport button acting on release.
int handlerOfButton(int button) {
  switch (button) {
    case 0: return 0;
    case 2: case 3: case 4: case 5: case kCameraChoice: case kCameraModeButton: case kSpeedButton: return 1;
    default: return 2;
  }
}

// An OVART texture of the HUD art by its name.
CTexture* ovart(const char* name) { return OVERLAY_Ovart(HUDART_OvartIndex(name)); }

void initButton(GMItem* item, int button) {
  const ButtonRow& row = kButtons[button];
  const int extras = button == 0 || button == 1 ? 2 : 0;
  // The count passed to GMInitTextItem must match the graphics filled below: 8 for buttons 0 and
  // 1, 7 for those with a fourth icon and 6 for the rest.
  const int icons = row.icons[3] ? 4 : 3;
  static constexpr GMHandler kHandlers[] = {GMCloseReplayPanel, GMReplayPanelInput, GMReplayTransport};
  GMInitTextItem(item, 0, 0, 3 + extras + icons, kHandlers[handlerOfButton(button)]);
  // The button number replaces the item's id bits, where buttonOf reads it back.
  item->flags = (item->flags & ~GM_ID_MASK) | GM_VISIBLE | GM_SELECTABLE | static_cast<uint32_t>(button);
  item->soundRow = 27;
  int g = 0;
  GMInitPicture(&item->graphics[g++], row.x, row.y, 0, 3, 0, ovart("OUTN"), 0);
  GMInitPicture(&item->graphics[g++], row.x, row.y, 0, 4, 0, ovart("OUTH"), 0);
  GMInitPicture(&item->graphics[g++], row.x, row.y + 36, 0, GMG_MASK_ALWAYS, 0, ovart("OUTS"), 0);
  if (extras) {
    const int shift = button == 1 ? -1 : 0;
    const int orientation = button == 1 ? 4 : 0;
    GMInitPicture(&item->graphics[g++], row.x + shift, row.y + shift, 0, 3, 0, ovart(button == 1 ? "OTBN" : "OTXN"),
                  orientation);
    GMInitPicture(&item->graphics[g++], row.x + shift, row.y + shift, 0, 4, 0, ovart(button == 1 ? "OTBH" : "OTXH"),
                  orientation);
  }
  // The normal icon is the one graphic hit-tested.
  GMInitPictureSized(&item->graphics[g++], row.x + 2, row.y + 2, 0, 1, 1, ovart(row.icons[0]), kReplayIconSize,
                     kReplayIconSize, 0);
  GMInitPictureSized(&item->graphics[g++], row.x + 2, row.y + 2, 0, 2, 0, ovart(row.icons[1]), kReplayIconSize,
                     kReplayIconSize, 0);
  GMInitPictureSized(&item->graphics[g++], row.x + 2, row.y + 2, 0, 4, 0, ovart(row.icons[2]), kReplayIconSize,
                     kReplayIconSize, 0);
  // Added last because refreshCameraKind looks for it at the end. Its mask of 0 is changed there
  // for buttons 3 and 4.
  if (icons == 4) GMInitPicture(&item->graphics[g++], row.iconX, row.iconY, 0, 0, 0, ovart(row.icons[3]), 0);
}

void buildItems() {
  GMItem* items = GMAllocItems(GM_REPLAY_ITEMS, 0, 0);
  g_panel.items = items;
  // With no items the pointer stays null, which the caller tests to give up the opening.
  if (!items) return;
  GMInitTextItem(&items[kBackground], 0, 0, 1, nullptr);
  items[kBackground].flags = (items[kBackground].flags & ~GM_SELECTABLE) | GM_VISIBLE;
  GMInitRectItem(&items[kBackground].graphics[0], 0, 0, 0, GMG_MASK_ALWAYS, 0, kPanelWidth, GM_REPLAY_PANEL_HEIGHT,
                 kPanelColour);
  initBox(&items[kClockBox], 35, 10, 87, 26, kBlack, nullptr, 2);
  initBox(&items[kCameraBox], 431, 10, 140, 26, kBlack, nullptr, 2);
  initBox(&items[kSpeedBox], 163, 58, 59, 26, kBlack, nullptr, 2);
  initBox(&items[kTimeline], kTimelineX, 58, kTimelineWidth, 26, kBlack, GMReplayTransport, 1);
  // initBox took the selectable flag away; the timeline needs it back to receive pointer presses.
  items[kTimeline].flags |= GM_SELECTABLE | GM_HOVER_ONLY;
  initBar(&items[kGreyBar], kGrey);
  initBar(&items[kBlackBar], kBlack);
  for (int button = 0; button < GM_REPLAY_BUTTONS; ++button) initButton(&items[kFirstButton + button], button);
  // Right leads to the previous button, left to the next, wrapping.
  for (int button = 0; button < GM_REPLAY_BUTTONS; ++button) {
    GMItem* item = buttonItem(button);
    // Adding the button count before subtracting keeps the index from going negative: button 0
    // leads to the last button.
    item->links[1] = buttonItem((button + GM_REPLAY_BUTTONS - 1) % GM_REPLAY_BUTTONS);
    item->links[3] = buttonItem((button + 1) % GM_REPLAY_BUTTONS);
  }
}

// The panel's 2D item only draws page 0: hiding the panel removes it while the items stay, so it carries no
// notification that would release the page's screen (the replay view's end releases it).
void removeSlot() {
  // The slot test makes a second call harmless, as when the panel closes after the idle callback
  // has already removed it. The page lets go of the slot before the item is removed.
  if (g_panel.slot < 0) return;
  GMSetScreenSlot(0, -1);
  RENDER_Remove2DItem(g_panel.slot);
  g_panel.slot = -1;
}

void addSlot() {
  g_panel.slot = RENDER_Add2DItem(0, GM_REPLAY_PANEL_Y, kPanelWidth, GM_REPLAY_PANEL_HEIGHT, GMDrawPageItem, nullptr, -1,
                                  nullptr, SCREEN2D_CLASS_GENERAL, 0);
  // When no item could be added the slot stays negative, and the idle callback tries again the
  // next time the pointer shows.
  if (g_panel.slot >= 0) GMSetScreenSlot(0, g_panel.slot);
}

// The pointer's idle callback: the panel goes after a second without pointer activity and comes back with it.
void pointerIdle(int shown) {
  // During a screenshot the panel must stay away, so pointer activity does not bring it back.
  if (!g_panel.open || g_panel.hidden) return;
  if (!shown) {
    GMResetRequestRings();
    removeSlot();
  } else if (g_panel.slot < 0) {
    addSlot();
  }
}

void endReplayView() {
  if (g_panel.hidden) return;
  GMSetIdleTimeout(0);
  GMSetIdleCallback(nullptr);
  GMRemovePageCallback(0, GMReplayClockTask);
  GMReleaseScreen(0);
  // Dropped together with the page's screen; itemAt then gives null, and the helpers built on it
  // do nothing until the next opening.
  g_panel.items = nullptr;
  RENDER_RestoreLayer();
  CM_MarkUserCameraChanged();
  RENDER_ClearCameraOverride();
  g_panel.open = false;
  services().LeaveUserCamera();
  GMRemoveScreenshotNotice();
}

// The panel's close callback: run when page 0's screen closes.
void closePanel(int32_t*) {
  GMResetRequestRings();
  removeSlot();
  endReplayView();
  GMHideCursor();
}

void closeByButton() {
  ReplayPanelServices& s = services();
  if (s.ReplayMode() != kLiveMode) {
    // Leaves the player at its last move frame before the replay goes back to live mode.
    player().MoveTo(player().LastMoveFrame());
    s.SetReplayMode(kLiveMode);
  }
  GMRemovePageCallback(0, GMReplayClockTask);
  // A control still held by a key would otherwise go on moving after the close, so its mover goes
  // and the control is cleared.
  GMRemovePageCallback(0, moverTask);
  g_panel.control = -1;
  // Makes the next opening set the camera mode to its starting value again.
  g_panel.cameraReset = false;
  // Leads to closePanel through the close callback registered at opening, where the rest is taken
  // down.
  GMRequestClose(0);
  s.SetReplayMode(kLiveMode);
  s.Sound(kInterfaceSound);
}

// Counts frames after the screenshot button; the twelfth takes the picture and shows the panel again.
void screenshotFrame(int32_t* block) {
  // The first eleven runs only count, giving the screen time to be drawn without the panel.
  if (++g_panel.shotFrames < kShotFrame) return;
  GMRemovePageCallback(block ? block[3] : 0, screenshotFrame);
  GMSaveScreenshot(nullptr);
  // No notice item after the save is taken as a failure, and a message appears in the panel's
  // place.
  if (GMScreenshotNoticeItem() < 0)
    GMShowTimedMessage(240, 0, 400, GM_REPLAY_PANEL_HEIGHT, OVERLAY_Word(kFailedShotWord), 0, 2 * 120);
  // Cleared before the panel returns, since the clock task and the idle callback do nothing while
  // it is set.
  g_panel.hidden = false;
  addSlot();
  GMPointerWake();
}

void takeScreenshot() {
  // Set first, so that neither the clock task nor the idle callback touches the panel during the
  // wait.
  g_panel.hidden = true;
  GMResetRequestRings();
  removeSlot();
  // An earlier notice would be in the picture, and would also make screenshotFrame take a failed
  // save for a good one.
  GMRemoveScreenshotNotice();
  services().Sound(kInterfaceSound);
  g_panel.shotFrames = 0;
  GMAddPageCallback(0, screenshotFrame, 0, 0, 0, 0);
}

}  // namespace

InstantReplayPlayer& ReplayPanelServices::Player() { return g_player; }
int ReplayPanelServices::ReplayMode() { return ReplayManager::State(); }
void ReplayPanelServices::SetReplayMode(int mode) { ReplayManager::SetMode(mode); }
// The simulation clock, which stands at the live time while the replay plays.
int32_t ReplayPanelServices::ReplayTime() { return g_ZYVTimer.simClock.Now(); }
void ReplayPanelServices::ReplayClock(int* minutes, int* seconds, int* hundredths) {
  CLOCK_GetReplayMinSec(minutes, seconds);
  *hundredths = CLOCK_GetReplaySecondFraction();
}
// Least form until the camera system reports the active camera's kind and id: kind 0, the panel's own id.
int ReplayPanelServices::CameraKind() { return 0; }
// Gives back the panel's own id, so in endControl the lookup finds the camera the panel already
// holds.
int ReplayPanelServices::CameraInUse() { return g_panel.cameraId; }
void ReplayPanelServices::SetUserCamera(int id) { CM_SetUserCamera(0, id); }
void ReplayPanelServices::SetUserCameraMode(int mode) { CM_SetUserCameraMode(0, mode, 1); }
void ReplayPanelServices::UserCameraControl(int kind, int a, int b) { CM_UserCameraControl(kind, a, b); }
void ReplayPanelServices::SetUserCameraState(int state) { CM_SetUserCameraState(state); }
void ReplayPanelServices::EnterUserCamera() { CM_EnterMenuState(); }
void ReplayPanelServices::LeaveUserCamera() { CM_LeaveMenuState(); }
// Least form until the menus reach the animation parts: every part is available.
bool ReplayPanelServices::PartAvailable(int) { return true; }
const char* ReplayPanelServices::PlayerName(int entry) {
  const PlayerRenderEntry* p = RenderPlayerList(entry);
  return p ? p->name : "";
}
void ReplayPanelServices::Sound(int id) { AUDIO_Event(id, 0); }

ReplayPanelServices& GM_ReplayServices() { return g_services ? *g_services : g_defaultServices; }
// The pointer is kept and not owned, so the object must outlive its use; null brings back the
// default services.
void GM_SetReplayServices(ReplayPanelServices* s) { g_services = s; }

const GMReplayPanelState& GMReplayPanel() { return g_panel; }

int GMReplaySegments(int remaining, int total) {
  if (total <= 0 || remaining <= 0) return 0;
  // Rounds down, so a part of a segment is not shown: 150 frames left of 300 fill half the bar. An
  // empty recording or nothing left gives 0.
  const int n = static_cast<int>(remaining * (static_cast<double>(GM_REPLAY_SEGMENTS) / total));
  return n >= GM_REPLAY_SEGMENTS ? GM_REPLAY_SEGMENTS : n;
}

// Looks for the next usable entry in the given direction, where 0 counts as forward. It tries one
// full round, the starting entry last, and returns the starting entry when nothing is usable.
int GMReplayStepCamera(int entry, int direction) {
  int at = entry;
  for (int tries = 0; tries <= kLastEntry; ++tries) {
    at += direction < 0 ? -1 : 1;
    if (at > kLastEntry) at = 0;
    if (at < 0) at = kLastEntry;
    // An entry of 0 takes the id its position would have, so the search also works before
    // fillCameras has run.
    const int id = g_panel.cameras[at] ? g_panel.cameras[at] : at < 3 ? at : 9 + (at - 3);
    // Ids 9 to 54 stand for players and need their part to be available: id 11 asks for part 2.
    // Other ids are accepted at once.
    if (id < 9 || id > 54 || services().PartAvailable(id - 9)) return at;
  }
  return entry;
}

const char* GMReplayCameraName(int id) {
  if (id < 0) return "";
  // The named cameras come first because ids such as 49 also lie in the player range. An id not
  // named there, such as 12, gives the name of player entry 3.
  for (const NamedCamera& c : kNamedCameras)
    if (c.id == id) return OVERLAY_Word(c.word);
  return id >= 9 && id <= 54 ? services().PlayerName(id - 9) : "";
}

const char* GMReplayIconName(int button, int icon) {
  if (button < 0 || button >= GM_REPLAY_BUTTONS || icon < 0 || icon > 3) return nullptr;
  return kButtons[button].icons[icon];
}

void GMOpenReplayPanel(int32_t* block) {
  // The callback removes itself, so it runs once per request, even when the panel turns out to be
  // open already.
  GMRemovePageCallback(block ? block[3] : 0, GMOpenReplayPanel);
  if (g_panel.open) return;
  ReplayPanelServices& s = services();
  g_panel.open = true;
  g_panel.hidden = false;
  g_panel.slot = -1;
  g_panel.control = -1;
  RENDER_StopLayerUpdates();
  if (GMPointerActive()) {
    GMSetMenuMode(2, 1);
    GMResetRequestRings();
    s.EnterUserCamera();
    GMCentreCursor();
  }
  // The player is placed while in play mode: first at the newest frame, then at the simulation
  // time. Only then is the replay paused.
  s.SetReplayMode(3);
  s.SetReplayMode(kPlayMode);
  InstantReplayPlayer& p = player();
  p.MoveToNewest();
  p.MoveToTime(s.ReplayTime());
  s.SetReplayMode(kPausedMode);
  p.SetSpeed(100.0f);
  p.ClearSpeedCurve();
  g_panel.speed = 100;
  g_panel.totalFrames = InstantReplayPlayer::TotalFrames();
  p.StepBack(GM_REPLAY_STEP);
  p.ShowCurrent();
  buildItems();
  // Nothing has been registered on the page yet, so giving up only has to clear the open flag and
  // restore the layer stopped above.
  if (!g_panel.items) {
    PRINT_print(PRINT_GENERAL, "GMOpenReplayPanel - no memory for the panel's items\n");
    g_panel.open = false;
    RENDER_RestoreLayer();
    return;
  }
  const int32_t closeBlock[4] = {0, 0, 0, 0};
  // Set before the screen opens, so that closing page 0 by whatever route runs closePanel.
  GMSetCloseCallback(closePanel, closeBlock);
  GMOpenScreen(g_panel.items, GM_REPLAY_ITEMS, 0);
  GMSetFocusItem(buttonItem(0), 0);
  GMResetRequestRings();
  addSlot();
  GMAddPageCallback(0, GMReplayClockTask, 0, 0, 0, 0);
  GMSetIdleCallback(pointerIdle);
  GMSetIdleTimeout(1000);
  // No real clock reading is -1, so the first run of the clock task finds a difference and writes
  // the text.
  g_panel.clock[0] = g_panel.clock[1] = g_panel.clock[2] = -1;
  fillCameras();
  g_panel.entry = 0;
  refreshCameraKind();
  showSpeed();
  // The mode is reset only on the first opening after closeByButton; otherwise the camera and mode
  // last chosen are kept.
  if (!g_panel.cameraReset) {
    g_panel.cameraReset = true;
    g_panel.cameraId = 0;
    g_panel.cameraMode = kResetCameraMode;
    applyCameraMode();
  }
  showCameraName();
}

int GMCloseReplayPanel(GMItem*, int event) {
  if (event != GM_EV_ACTIVATE && event != GM_EV_BACK) return 0;
  closeByButton();
  return 1;
}

int GMReplayPanelInput(GMItem* item, int event) {
  const int button = buttonOf(item);
  switch (event) {
    case GM_EV_PRESSED:
    case GM_EV_POINTER_PRESSED:
      services().Sound(kInterfaceSound);
      // Speed, direction and leftover motion of the previous control must not carry over into this
      // one.
      g_panel.velocity[0] = g_panel.velocity[1] = 0;
      g_panel.direction[0] = g_panel.direction[1] = 0;
      g_panel.accumulated = 0;
      g_panel.stepped[0] = g_panel.stepped[1] = false;
      g_panel.control = button;
      if (button >= 3 && button <= 5 && services().CameraKind() != kFixedCameraKind) services().SetUserCameraState(4);
      // A pointer press captures the pointer and gets its motion as events. A key or pad press
      // gets none, so the mover task produces the motion frame by frame.
      if (event == GM_EV_POINTER_PRESSED) {
        GMBeginCapture();
      } else {
        g_panel.moverTicks = GMTicks();
        GMAddPageCallback(0, moverTask, 0, 0, 0, 0);
      }
      return 1;
    case GM_EV_CAPTURE_MOTION: {
      if (g_panel.control < 0) return 1;
      int dx = 0, dy = 0;
      GMTakeCaptureDelta(&dx, &dy);
      moveControl(dx, dy);
      return 1;
    }
    // Release and loss of capture end the hold alike. Whichever comes second finds no control and
    // does nothing, so the choice is not applied twice.
    case GM_EV_ACTIVATE:
    case GM_EV_CAPTURE_LOST:
      if (g_panel.control < 0) return 1;
      GMEndCapture();
      endControl();
      GMRemovePageCallback(0, moverTask);
      return 1;
    case GM_EV_BACK:
      closeByButton();
      return 1;
    default: break;
  }
  if (g_panel.control < 0 || event < 4 || event > 11) return 0;
  // 4-7 hold a direction, 8-11 release it when it is still the one held.
  static constexpr int kAxis[] = {1, 0, 1, 0};
  static constexpr int kSign[] = {-1, 1, 1, -1};
  // Events 4 and 8, 5 and 9 and so on share an index: 5 holds axis 0 at +1 and 9 releases it. If 7
  // has meanwhile turned the axis to -1, the release by 9 changes nothing.
  const int k = (event - 4) % 4;
  if (event <= 7)
    g_panel.direction[kAxis[k]] = kSign[k];
  else if (g_panel.direction[kAxis[k]] == kSign[k])
    g_panel.direction[kAxis[k]] = 0;
  return 1;
}

int GMReplayTransport(GMItem* item, int event) {
  ReplayPanelServices& s = services();
  InstantReplayPlayer& p = player();
  const bool timeline = item == itemAt(kTimeline);
  if (event == GM_EV_BACK) {
    closeByButton();
    return 1;
  }
  if (timeline) {
    if (event != GM_EV_POINTER_PRESSED) return 0;
    int x = 0, y = 0;
    GMGetHitPos(&x, &y);
    // The position is held to 0 to 155 and taken in units of 3, each worth 2% of the frames. A hit
    // at x 323 gives 93, so 31 units, or frame 620 of 1000.
    int e = x - kTimelineX - 7;
    if (e < 0) e = 0;
    if (e > kTimelineWidth - 14) e = kTimelineWidth - 14;
    p.MoveToOldestThenForward(static_cast<int32_t>(g_panel.totalFrames * 0.02 * (e / 3)));
    p.ShowCurrent();
    return 1;
  }
  // The press only sounds; the button acts when the activation follows.
  if (event == GM_EV_PRESSED || event == GM_EV_POINTER_PRESSED) {
    s.Sound(kInterfaceSound);
    return 1;
  }
  if (event != GM_EV_ACTIVATE) return 0;
  const int button = buttonOf(item);
  switch (button) {
    case 1: takeScreenshot(); return 1;
    case 8: p.MoveToNewest(); break;
    case 9: p.StepForward(GM_REPLAY_STEP); break;
    case 10:
      // Pressing play during play changes nothing; the timer restarts only when play begins from
      // another mode.
      if (s.ReplayMode() != kPlayMode) {
        s.SetReplayMode(kPlayMode);
        p.RestartTimer();
      }
      return 1;
    // Single steps pause the replay and return here, without the ShowCurrent call that the larger
    // jumps share below.
    case 12:
      p.StepForward(1);
      s.SetReplayMode(kPausedMode);
      return 1;
    case 13:
      p.StepBack(1);
      s.SetReplayMode(kPausedMode);
      return 1;
    case 14: p.StepBack(GM_REPLAY_STEP); break;
    case 15: p.MoveToOldestThenForward(0); break;
    default: return 0;
  }
  // Reached by the jumps of buttons 8, 9, 14 and 15, which all end paused on the frame they moved
  // to.
  s.SetReplayMode(kPausedMode);
  p.ShowCurrent();
  return 1;
}

void GMReplayClockTask(int32_t*) {
  if (!g_panel.open || g_panel.hidden) return;
  int clock[3] = {0, 0, 0};
  services().ReplayClock(&clock[0], &clock[1], &clock[2]);
  // The text is rebuilt only when the clock has changed, so a paused replay does not mark the box
  // again. Minutes 12, seconds 5 and hundredths 7 show as 12:05.07.
  if (std::memcmp(clock, g_panel.clock, sizeof clock) != 0) {
    std::memcpy(g_panel.clock, clock, sizeof clock);
    std::snprintf(g_panel.clockText, sizeof g_panel.clockText, "%d:%02d.%02d", clock[0], clock[1], clock[2]);
    setText(itemAt(kClockBox), g_panel.clockText);
  }
  // Refreshed on each run, as the player's position can change while the clock reading stays the
  // same.
  showTimeline();
  HUDART_SetPointerMode(0);
}
