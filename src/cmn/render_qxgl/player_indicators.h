#pragma once
// Player indicators: during live play each controlled or highlighted player
// carries a coloured ring on the ice, his name with a few status icons above
// it, an optional pass or speed meter, and, while he is off screen, an arrow
// at the viewport's edge pointing toward him. One render object owns the 13
// records; CHRInterface fills them from the game, this object animates and
// draws them. Main thread only.

#include <cstdint>

#include "lib/cmn/render_qxgl/render_obj.h"

class CTexture;
class CTextureFile;

constexpr int HRI_INDICATORS = 13;
constexpr int HRI_INDICATOR_NAME = 32;  // 31 characters and the terminator

// What the game hands a record: the name (empty when none), the state bits
// (0 highlight, 1 "bigh", 2 "bigs", 6 "acur", 3 "hero", 7 "SPED"), the flash
// and the meter levels (0 to 1).
struct HRIndicatorSource {
  const char* name;
  uint32_t flags;
  float flashLevel;
  float meterLevel;
};

// The record's flag bits.
enum HRIndicatorFlag : uint8_t {
  kIndicatorHighlight = 1u << 0,
  kIndicatorBigHitter = 1u << 1,  // left icon "bigh"
  kIndicatorBigShot = 1u << 2,    // right icon "bigs"
  kIndicatorAccurate = 1u << 3,   // right icon "acur"
  kIndicatorHero = 1u << 4,       // right icon "hero"
  kIndicatorSpeed = 1u << 5,      // left icon "SPED"
};

// The textures of the "plyrind" file, in lookup order.
enum HRIndicatorTexture { kBigh, kBigs, kArrw, kHero, kAcur, kRng1, kSped, kInd0, kPass, kIndicatorTextures };

// What one record draws, in screen pixels of the viewport (for the tests
// and the drawing itself).
struct HRMeterBox {
  float x, y, width, height;
  uint32_t colour;
};

class CHRIndicator final : public CRenderObj {
 public:
  static constexpr int kType = 1024;

  // Cleared with colour index: no player, no label, visible.
  void Clear(int index);
  void Set(const HRIndicatorSource* source, int player, int showMeterFlag, int mode, int value1, int value2);
  // The bounce falls while its time lasts, by the frame's step.
  void Update() override;
  void Render() override {}
  int GetType() const override { return kType; }

  // The record's ARGB colour.
  uint32_t Colour() const;
  // The name label's fade at the clock's now (ticks, 9900 a second), the
  // label restarting when the player changed; 0 outside live play, where the
  // label is forgotten.
  float LabelFade(int32_t now, bool labelShown);
  // The pass meter's boxes and fills at anchor (x, y); the count written.
  int MeterBoxes(float x, float y, HRMeterBox out[6]) const;

  int32_t colourIndex = 0;
  char name[HRI_INDICATOR_NAME] = {};
  int32_t playerIndex = -1;
  int32_t labelPlayer = -1;
  int32_t labelStart = 0;
  float flashLevel = 0.0f;
  float meterLevel = 0.0f;
  float bounceOffset = 0.0f;
  float bounceFactor = 0.0f;
  float bounceTime = 0.0f;
  int32_t meterValues[3] = {};
  int32_t meterMode = 0;
  uint8_t flags = 0;
  uint8_t showMeter = 0;
};

class CHRIndicators final : public CRenderObj {
 public:
  static constexpr int kType = 1024;

  // The 13 records numbered 0-12, the indicator font (the facade's default
  // when the scene published none) and the nine textures of the file.
  void Init(CTextureFile* textureFile);
  ~CHRIndicators() override;
  void Update() override;
  void Render() override;
  int GetType() const override { return kType; }

  // The pulse's next value: 0.03 toward 1 or 0, turning at the bounds.
  void StepPulse();
  // The screen edge point, turn (radians) and scale of the arrow toward a
  // point of the viewport (w, h): the projected point (x, y) when in front,
  // else its camera-space direction (dx, dy).
  struct Arrow {
    float x, y, angle, scale;
  };
  static Arrow ArrowToward(float width, float height, float x, float y, bool behind);

  // The one object, null when none exists.
  static CHRIndicators* Instance();

  float pulse = 0.0f;
  uint8_t pulseRising = 0;
  CHRIndicator* records = nullptr;
  CTexture* textures[kIndicatorTextures] = {};
};

// The scene's indicator factory: the object over the "plyrind" textures.
CRenderObj* RENDER_MakeIndicators(CTextureFile* textures);
// Fills record k (0..12) for the player from the source.
void RENDER_SetIndicatorRecord(int k, const HRIndicatorSource* source, int player, int showMeter, int meterMode,
                               int value1, int value2);
// Hides every record (no player).
void RENDER_HideIndicatorRecords();
// A listed player's indicator: record k is his controller's (0..11), 12 for
// a player no controller steers; his name from the player render table, the
// state flags as the source's, the strength as the meter level.
void RENDER_DrawIndicator(int object, int controller, uint32_t flags, float strength);
