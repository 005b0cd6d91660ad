#pragma once
// The ready-made menu widgets: labels, text and picture buttons, switches,
// value spinners, sliders, scrolling lists, the level bar and the timed
// message. A widget's look follows its item's state through the graphics'
// masks; its kind handler turns raw events into value changes and passes
// them on to the screen's handler. Pictures come from the menu art by name,
// texts use the menu font.

#include <cstdint>

#include "gamemenu/menu_toolkit.h"

class CRenderFont;
class CTexture;
class CTextureLibrary;

constexpr uint32_t GM_TEXT_WHITE = 0xFFFFFFFFu;
constexpr uint32_t GM_TEXT_YELLOW = 0xFFFFFF00u;
constexpr uint32_t GM_TEXT_PRESSED = 0xFFFFD400u;
constexpr uint32_t GM_TEXT_GREY = 0x55A0A0A0u;
constexpr int GM_SLIDER_KNOB_START = 22;

// The menu art (the HUD art's library of menu and frame pictures, found by
// name; entry n by slot) and the menu font (null: the default font).
void GMSetMenuArt(CTextureLibrary* library);
CTexture* GMMenuArt(const char* name);
CTexture* GMMenuArtEntry(int n);
void GMSetMenuFont(CRenderFont* font);
CRenderFont* GMMenuFont();
// A word of table 0, "" when it has none.
const char* GMMenuWord(int n);

void GMInitTextItem(GMItem* item, int x, int y, int graphicCount, GMHandler handler);
void GMSetStateTexts(GMGraphic* graphics, int x, int y, int alignment, const char* text, CRenderFont* font,
                     bool ownsText, int count, int maxWidth);
void GMSetReleaseHandler(GMItem* item, GMReleaseFn function);
void GMInitLabel(GMItem* item, int x, int y, int alignment, const char* text, CRenderFont* font, uint32_t colour,
                 bool ownsText);
void GMInitTextButton(GMItem* item, int x, int y, int alignment, int width, int height, const char* text,
                      bool ownsText, GMHandler handler, int maxWidth);
void GMSetButtonText(GMItem* button, const char* text);
void GMEnableButton(GMItem* button);
void GMDisableButton(GMItem* button);
void GMInitPictureButton(GMItem* item, int x, int y, int alignment, CTexture* normal, CTexture* highlighted,
                         CTexture* pressed, GMHandler handler);
void GMInitSwitch(GMItem* item, int x, int y, int alignment, CTexture* offNormal, CTexture* offHighlighted,
                  CTexture* onNormal, CTexture* onHighlighted, int state, GMHandler handler);
// The switch's state: 0 while its first button shows.
int GMGetSwitchState(const GMItem* item);
void GMInitSpinner(GMItem* item, int x, int y, int alignment, const char* label, int valueColumn, int flags,
                   const char* const* options, int count, int index, int width, GMHandler handler);
void GMSetSpinnerIndex(GMItem* spinner, int index);
int GMGetSpinnerIndex(const GMItem* spinner);
void GMEnableSpinner(GMItem* spinner);
void GMDisableSpinner(GMItem* spinner);
void GMInitSlider(GMItem* item, int x, int y, int alignment, const char* label, int trackX, int trackY, int width,
                  int steps, int value, GMHandler handler);
void GMSetSliderValue(GMItem* slider, int value);
// The slider's knob item (child 2 of its track).
GMItem* GMSliderKnob(GMItem* slider);
void GMInitListItem(GMItem* list, GMItem* rows, int count, int visible, int x, int y, intptr_t callerValue,
                    int height, GMHandler handler);
void GMSetListSelection2(GMItem* list, int first);
void GMSetChildPosition(GMItem* list, int arrowX, int upY, int downY);
void GMInitLevelBar(GMItem* item, int x, int y, int flags, int width, int percent, GMHandler handler);
// Pushes a framed message for duration ticks; the pushed items.
GMItem* GMShowTimedMessage(int x, int y, int width, int height, const char* text, int flag, int duration);
