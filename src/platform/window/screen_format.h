#pragma once
// The screen format record shared by the game main (which sets 640 x 480 x 16
// before the display test), the software surfaces (their defaults when no
// surface is selected or no depth is given) and the render device.

struct ScreenFormat {
  int width;
  int height;
  int bitsPerPixel;
};

ScreenFormat& APP_screenformat();
