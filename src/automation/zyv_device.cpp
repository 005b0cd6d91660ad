#include "automation/zyv_device.h"

#include <cstdio>
#include <iterator>
#include <new>

#include "platform/input/input.h"

using namespace host::com;

namespace {
constexpr DISPID kFirstId = 0x60020000;
}

const DispatchObject::Member CZYVDevice::kMembers[] = {
    {"GetInputDevices", kFirstId, DISPATCH_METHOD, memberHandler<&CZYVDevice::GetInputDevices>},
};

CZYVDevice::CZYVDevice() : DispatchObject(IID_IZYVDevice, kMembers, std::size(kMembers)) {}

CZYVDevice* CZYVDevice::Create() { return new (std::nothrow) CZYVDevice(); }

HRESULT CZYVDevice::GetInputDevices(IDispatch* inputArray) {
  InputDeviceRecord records[INPUT_LIST_RECORDS];
  APP_listinputdevices(records);
  if (!inputArray) return S_OK;
  // A property the page object lacks is skipped.
  putProperty(inputArray, "keyboard", variantInt(1));
  for (int n = 1; n <= INPUT_LIST_RECORDS; ++n) {
    const InputDeviceRecord& record = records[n - 1];
    if (record.pad < 0) continue;
    char property[32];
    std::snprintf(property, sizeof(property), "joystick%d", n);
    putProperty(inputArray, property, variantInt(1));
    std::snprintf(property, sizeof(property), "joystick%dName", n);
    char name[sizeof(record.name) + 1] = {};
    std::snprintf(name, sizeof(name), "%.*s", static_cast<int>(sizeof(record.name)), record.name);
    BSTR text = AnsiToWide(name);
    if (!text) return E_OUTOFMEMORY;
    putProperty(inputArray, property, variantText(text));
    SysFreeString(text);
  }
  return S_OK;
}
