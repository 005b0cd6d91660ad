#pragma once
// The graphics library's one record of what the graphics card can do: taken
// from the Direct3D device every time a device is created or reset (before
// the game's device exists, from a throwaway device on a hidden window) and
// corrected by the table of known adapters. Main thread only.

#include <cstdint>

#include "host/d3d8/types.h"

namespace D3D8 {
class Device;
class Direct3D;
}  // namespace D3D8

namespace QXGL {

constexpr int kMaxDisplayModes = 256;
constexpr int kTextureFormatCount = 36;

// The candidate texture formats in the order of the record's format list.
extern const D3D8::Format kCandidateTextureFormats[kTextureFormatCount];

struct CapsDisplayMode {
  int32_t used;  // 1 for a kept mode
  uint32_t width, height;
  D3D8::Format format;
};

struct CapsRecord {
  int32_t valid;  // 1 once a survey has completed
  char description[512];
  uint32_t vendorAndDevice;  // vendor id << 16 | device id
  uint32_t vendorId, deviceId;
  uint32_t adapterOrdinal;
  D3D8::DisplayMode currentMode;
  D3D8::Caps caps;  // corrected by the adapter table
  uint32_t quirks;  // QuirkFlag bits (vendor_quirks.h)
  int32_t modeCount;
  CapsDisplayMode modes[kMaxDisplayModes];
  // The candidate's code where the device makes textures of it, else 0.
  D3D8::Format textureFormats[kTextureFormatCount];
};

// The record that fits the current window kind, surveyed first when its
// slot is empty; null when no record could be taken.
const CapsRecord* QueryCaps();
// The record QueryCaps last answered (null before, or after a failure).
const CapsRecord* CurrentCaps();
// Forgets the record, both slots and the flags beside them, as at the start
// of the run: the next QueryCaps surveys again (tests of several adapters).
void ForgetCaps();
// Fills the record through a throwaway device on a hidden window of the
// windowed or the full-screen kind; false on failure.
bool RetrieveCaps(bool windowed);
// True while RetrieveCaps opens its throwaway device.
bool IsCapsSurveyOpen();

// Surveys a live device into the record; null, with the reason written into
// message (256 characters, when given), on failure.
CapsRecord* QueryD3DDeviceCaps(D3D8::Device* device, char* message);
// Points the slot of a window kind at the record (null empties it): the
// device context does this after each survey of its live device.
void SetCapsSlot(bool windowed, const CapsRecord* record);

// Steps of the survey.
void CollectDisplayModes(D3D8::Direct3D* direct3D, uint32_t adapter, CapsRecord& record);
void SurveyTextureFormats(D3D8::Direct3D* direct3D, uint32_t adapter, CapsRecord& record);
void ApplyVendorQuirks(CapsRecord& record);

// Refresh the two flags beside the record after a device is made or reset.
void UpdateVertexShaderSupport();
void UpdateTransformSupport();
bool HasHardwareVertexShaders();
bool HasHardwareTransform();

// The total video memory in bytes, 0 when unknown.
uint32_t GetVideoMemory();

}  // namespace QXGL
