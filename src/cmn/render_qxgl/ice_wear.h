#pragma once
// The ice-wear map: a 64 x 64 texture "ALPH" of 16-bit texels (4 bits alpha,
// 12 bits colour) over the rink, x from -L to L and z from -4,800 to 4,800,
// whose alpha grows where players skate. The ice binds it to its surface.

#include <cstdint>

class CTexture;

constexpr int ICEWEAR_SIDE = 64;
constexpr float ICEWEAR_HALF_LENGTH = 4800.0f;
// Ice-condition byte 0 at the start of a match.
constexpr uint8_t ICEWEAR_FRESH_CONDITION = 20;

// Sets the rectangle (halfWidth L), makes the texture and fills it.
void IceWearMap_Init(float halfWidth);
// Every texel to alpha = condition byte 0 / 16 and colour 0xFFF.
void IceWearMap_Fill();
// Marks the players on the ice while play is live (the scene's update hook).
void IceWearMap_Update();
// One more step of alpha at the texel under (x, z), strictly inside the
// rectangle; alpha stops at 15.
void IceWearMap_Mark(float x, float z);
void IceWearMap_Release();

// Ice-condition byte 0 (only its upper four bits reach the map).
void IceWearMap_SetCondition(uint8_t byte0);
// The texture (null before Init and after Release) and a texel (0 outside).
CTexture* IceWearMap_Texture();
uint16_t IceWearMap_Texel(int column, int row);
