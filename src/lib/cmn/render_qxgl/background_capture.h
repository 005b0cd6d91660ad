#pragma once
// The load screen's background: the pictures of the two loading pages (the
// last frame presented into each page's window) as 1024 x 1024 textures
// "BACKGROUND", drawn over the whole screen while a match loads, and a
// periodic task that paces the load bar's redraws to at most one every three
// seconds while the loading steps ask for them.

#include <cstdint>

class CTexture;
namespace host {
struct Window;
}

class CBackgroundCapture {
 public:
  // Creates the one object and its periodic task; false when it already
// existed or cannot be made.
  static bool Create();
  static CBackgroundCapture* Get();
  // Destroys the object and removes its task; nothing when there is none.
  static void Destroy();

  // Sizes capture slot 0 or 1 from the window's client area (0 x 0, no
  // picture, when the window is null or has no size) and makes its texture:
  // 8888 on a 32-bit desktop, 1555 on a 16-bit one, the picture in its top
  // left (cut to the texture), blank on other desktops or without a picture.
  void Capture(int slot, host::Window* window);
  // The current slot's picture over the whole screen in screen space.
  void Draw();
  CTexture* Texture(int slot) const;
  // The texture coordinates of the slot's picture: its size / 1024.
  float MaxU(int slot) const;
  float MaxV(int slot) const;
  // Current slot 0, every request cleared, enabled, next update in three seconds.
  void Reset();
  // Asks the task for one paced update (the loading mark of the loading steps).
  void RequestUpdate();
  // Asks the task to stop; true once it has stopped (the loading is complete).
  bool RequestStop();
  // The periodic task's work; public for tests.
  void OnTask();

  float PictureWidth(int slot) const;
  float PictureHeight(int slot) const;
  int CurrentSlot() const { return currentSlot; }
  bool IsStopped() const { return stopped; }

 private:
  CBackgroundCapture() = default;

  void ReleaseTexture(int slot);

  float width[2] = {0, 0};
  float height[2] = {0, 0};
  CTexture* textures[2] = {nullptr, nullptr};
  int32_t currentSlot = 0;
  bool enabled = false;
  bool stopRequested = false;
  bool updateRequested = false;
  bool stopped = false;
  uint32_t nextUpdate = 0;
};
