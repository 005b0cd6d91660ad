// Least load bar: its life and its box; it draws nothing and runs no periodic
// task until the render device draws.
#include "cmn/fe/load_bar.h"

namespace {

struct LoadBar {
  bool exists = false;
  bool running = false;
  LoadBarBox box = {0, 0, 0, 0};
  int flag = 0;
};

LoadBar bar;

}  // namespace

void CLoadBarCircle::Init() { bar.exists = true; }

void CLoadBarCircle::Start(float x, float y, float width, float height, int flag) {
  if (!bar.exists) return;
  bar.box = {x, y, width, height};
  bar.flag = flag;
  bar.running = true;
}

void CLoadBarCircle::Stop() { bar.running = false; }

void CLoadBarCircle::SetRect(float x, float y, float width, float height, int flag) {
  if (!bar.exists) return;
  bar.box = {x, y, width, height};
  bar.flag = flag;
}

void LoadBarCall(float width, float height, float x, float y, int rotate) {
  CLoadBarCircle::SetRect(x, y, width, height, rotate);
}

void CLoadBarCircle::Destroy() { bar = LoadBar(); }

bool CLoadBarCircle::Exists() { return bar.exists; }

bool CLoadBarCircle::IsRunning() { return bar.running; }

LoadBarBox CLoadBarCircle::Box() { return bar.box; }

int CLoadBarCircle::Flag() { return bar.flag; }
