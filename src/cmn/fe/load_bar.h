#pragma once
// The load screen's circular load bar, drawn in a box over the loading pages
// while a match loads.

struct LoadBarBox {
  float x, y, width, height;
};

class CLoadBarCircle {
 public:
  // Sets the load bar up (once; a second call keeps it).
  static void Init();
  // Starts it in the box; nothing without Init.
  static void Start(float x, float y, float width, float height, int flag);
  // Stops it when it exists.
  static void Stop();
  // Deletes it; nothing when there is none.
  static void Destroy();

  // Moves the running bar into the box with the rotation flag given.
  static void SetRect(float x, float y, float width, float height, int flag);
  static bool Exists();
  static bool IsRunning();
  static LoadBarBox Box();
  static int Flag();
};

// The load bar's draw request: its box by width, height, x and y, and the
// rotation flag; nothing while there is no bar.
void LoadBarCall(float width, float height, float x, float y, int rotate);
