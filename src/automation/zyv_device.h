#pragma once
// Least input-devices object: the controller set-up page's device list; the
// device configuration, key assignment and device poll members are not there yet.

#include "host/com/dispatch.h"

constexpr host::com::InterfaceId IID_IZYVDevice = 0x5A590005;

class CZYVDevice final : public host::com::DispatchObject {
 public:
  static CZYVDevice* Create();

  // Refills the device list (APP_listinputdevices) and writes it into the
  // page object: "keyboard" 1, and for each present device n (1 to 6)
  // "joystick<n>" 1 and "joystick<n>Name" its name.
  host::com::HRESULT GetInputDevices(host::com::IDispatch* inputArray);

 private:
  CZYVDevice();
  static const Member kMembers[];
};
