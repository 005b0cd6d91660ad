#pragma once
// Spectators' camera flashes: up to fifty bulbs at random places in the
// stands, as many lit at once as the flash rate asks (ten a unit of rate),
// each lit a tenth of a second and drawn as a small rotated sprite of the
// flash texture; flashing stops by itself after twenty seconds without a
// pause.

#include <cstdint>

#include "lib/cmn/render_qxgl/render_obj.h"

class CClock;
class CTexture;

constexpr int CROWD_BULBS = 50;
constexpr int CROWD_BULBS_TYPE = 1016;

class CHRCrowdBulbs final : public CRenderObj {
 public:
  struct Bulb {
    float x, y, z;
    uint8_t lit;
    int32_t timeLit;
  };

  // Times come from the clock (the frame clock when null) at its rate a second.
  explicit CHRCrowdBulbs(CClock* clock = nullptr);

  // The flash texture every scene's bulbs draw with (null: nothing drawn).
  static void SetFlashTexture(CTexture* texture);
  static CTexture* FlashTexture();
  // A scene's factory: a new object from RENDER_New, null without room.
  static CRenderObj* Make();

  void Update() override;
  void Render() override;
  int GetType() const override { return CROWD_BULBS_TYPE; }

  // A new random place in the stands (the runtime's rand).
  static void PlaceBulb(Bulb* bulb, float rinkHalfWidth);

  Bulb bulbs[CROWD_BULBS] = {};
  float rate = 0;
  int32_t count = 0;
  int32_t lastUnlit = 0;
  int32_t lastLit = 0;
  CClock* clock;
  int32_t duration;  // clock units a flash lasts
  int32_t limit;     // clock units of flashing without a pause

 private:
  void AllOut();
};

// The scene's flash rate (0 stops the flashes); nothing without a scene or bulbs.
void RENDER_SetCrowdFlashRate(float rate);
