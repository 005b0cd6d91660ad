#pragma once
// The host's device maker and the profile the host's Direct3D objects answer
// from (shared by the object and its device; not for the graphics library).

#include "host/d3d8/adapter_profile.h"
#include "host/d3d8/direct3d.h"

namespace D3D8 {

// The installed profile, or the host's adapter when none is installed.
const AdapterProfile& ActiveAdapterProfile();

// Makes the device of owner (which it keeps referenced) for the presentation;
// D3DERR_NOTAVAILABLE when no GL context can be made, D3DERR_INVALIDCALL for
// parameters the profile refuses.
Result CreateHostDevice(Direct3D* owner, const AdapterProfile& profile, const CreationParameters& creation,
                        PresentParameters* parameters, Device** device);

}  // namespace D3D8
