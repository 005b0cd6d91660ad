#pragma once
// The load screen: while the match loads, the captured picture of the last
// loading page with an animated load bar over it, redrawn by a periodic task
// every two ticks so that it keeps moving while the loading steps block the
// main loop. Main thread only.

#include <cstdint>

#include "platform/math/vecmath.h"

class CTexture;
class CTextureFile;

// The bar's box in the 640 x 480 layout, copied as one block: width, height,
// the centre's x and y, a spare value and the rotate flag (1: a quarter turn).
struct LoadBarRect {
  float width;
  float height;
  float x;
  float y;
  float spare;
  int32_t rotate;
};

struct LoadBarBox {
  float x, y, width, height;
};

// A shape file's textures, released with the set.
class CLoadBarTextureSet {
 public:
  CLoadBarTextureSet() = default;
  ~CLoadBarTextureSet();
  CLoadBarTextureSet(const CLoadBarTextureSet&) = delete;
  CLoadBarTextureSet& operator=(const CLoadBarTextureSet&) = delete;

  // Loads the shape file (".fsh" added) and makes its textures; false when it
  // does not load.
  bool Load(const char* name);
  // The texture-address mode word of texture index: 2 with flag, else 1. An
  // index outside the set is ignored.
  void SetMode(int index, bool flag);
  CTexture* Texture(int index) const;
  int Count() const;

 private:
  CTextureFile* file = nullptr;
};

class CLoadBarCircle {
 public:
  // Geometry of the bar in its own space.
  static constexpr float kWidth = 208.0f;
  static constexpr float kHeight = 28.0f;
  static constexpr float kLeft = -104.0f;
  static constexpr float kTop = -14.0f;
  static constexpr float kLayoutCentre = 320.0f;
  static constexpr float kStep = 0.1f;
  static constexpr float kOffsetWrap = 256.0f;
  static constexpr int kFillTexture = 2;
  static constexpr int kTaskPeriodTicks = 2;

  // Creates the load screen (identity camera, viewport over the whole screen)
  // with its bar at the middle of the layout; a second call keeps the first.
  static void Init();
  // Resets the bar, moves it into the box (width, height, centre x and y,
  // rotate flag) and registers the drawing task; nothing without Init.
  static void Start(float width, float height, float x, float y, int rotate);
  // As Start, keeping the current box.
  static void Start();
  // Removes the drawing task; nothing without a load screen.
  static void Stop();
  // Removes the task and deletes the bar, the viewport, the camera and the load screen.
  static void Destroy();

  // The load screen's bar, null without one.
  static CLoadBarCircle* Instance();
  static bool Exists();
  static bool IsRunning();
  static LoadBarBox Box();
  static int Flag();

  CLoadBarCircle();
  virtual ~CLoadBarCircle() = default;
  CLoadBarCircle(const CLoadBarCircle&) = delete;
  CLoadBarCircle& operator=(const CLoadBarCircle&) = delete;

  // Copies the box and recomputes the matrix for the current screen size.
  virtual void SetRect(const LoadBarRect& rect);
  // Draws the frame, the scrolling fill and the fading ends through the
  // matrix with depth test and z-write off and blending on, then advances
  // the offset.
  virtual void Draw();
  // Offset back to 0.
  virtual void Reset();

  const LoadBarRect& Rect() const { return rect; }
  const Matrix4& BarMatrix() const { return matrix; }
  float Offset() const { return offset; }
  CLoadBarTextureSet& Textures() { return textures; }

 private:
  void ComputeMatrix();

  CLoadBarTextureSet textures;
  float step = kStep;
  float offset = 0.0f;
  Matrix4 matrix = g_IdentityMatrix4;
  LoadBarRect rect = {kWidth, kHeight, kLayoutCentre, 240.0f, 0.0f, 1};
};

// Moves the bar into the box (width, height, x, y, rotate flag); nothing while
// there is no bar.
void LoadBarCall(float width, float height, float x, float y, int rotate);

// One frame of the load screen, as the periodic task draws it: nothing
// without a main window, an initialised render device or a load screen.
// True when it drew.
bool LoadScreen_Frame();
// Frames the load screen drew since Init.
int LoadScreen_DrawCount();

// Destroys the load screen's two animation player pairs and the part set and
// shuts the animation heap down (the match's end).
void LoadScreenStopAnim();
