/*
 * Supplies the Win32 numbers a window procedure needs to read a message: the message itself, then
 * the codes and flag bits in its wParam and lParam. Mouse messages carry flags in wParam and a
 * packed position in lParam, key messages carry flag bits in lParam, and WM_SYSCOMMAND carries a
 * command in wParam. Sender and receiver agree only through these values, so changing one breaks
 * the match. The names sit at global scope, where the Windows headers define macros of the same
 * names, so the two cannot be included together.
 */
#pragma once
// Message numbers and codes of the window messages that the host's window
// delivers to the window-message layer, with the numbering the platform's
// handler table is keyed by.

#include <cstdint>

// Messages.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_SETTINGCHANGE = 0x001A;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETICON = 0x0080;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
// In Win32, keys pressed with Alt held arrive as the SYS pair, so code that handles WM_KEYDOWN
// alone does not see Alt+F4.
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_POWERBROADCAST = 0x0218;

// WM_ACTIVATE's low word.
constexpr int WA_INACTIVE = 0;
constexpr int WA_ACTIVE = 1;
// WM_SIZE's wParam.
constexpr int SIZE_RESTORED = 0;
constexpr int SIZE_MINIMIZED = 1;

// WM_SYSCOMMAND's wParam (the low four bits are the system's own).
constexpr uintptr_t SC_MASK = 0xFFF0;
// Compare these after masking wParam with SC_MASK: 0xF063 & 0xFFF0 gives 0xF060, which is
// SC_CLOSE.
constexpr uintptr_t SC_MINIMIZE = 0xF020;
constexpr uintptr_t SC_MAXIMIZE = 0xF030;
constexpr uintptr_t SC_CLOSE = 0xF060;
constexpr uintptr_t SC_KEYMENU = 0xF100;
constexpr uintptr_t SC_RESTORE = 0xF120;
constexpr uintptr_t SC_SCREENSAVE = 0xF140;
constexpr uintptr_t SC_MONITORPOWER = 0xF170;

// WM_POWERBROADCAST.
constexpr uintptr_t PBT_APMQUERYSUSPEND = 0x0000;
// A procedure's return value, not a wParam code, hence the signed type.
constexpr intptr_t BROADCAST_QUERY_DENY = 0x424D5144;

// Mouse-message key flags (wParam).
constexpr uintptr_t MK_LBUTTON = 0x0001;
// The flags combine, so test them with &: the left button with Shift gives 0x0005.
constexpr uintptr_t MK_RBUTTON = 0x0002;
constexpr uintptr_t MK_SHIFT = 0x0004;
constexpr uintptr_t MK_CONTROL = 0x0008;
constexpr uintptr_t MK_MBUTTON = 0x0010;
// One wheel notch; a delta of 240 is two notches, and the sign gives the direction.
constexpr int WHEEL_DELTA = 120;

// Key-message lParam fields.
constexpr intptr_t KF_EXTENDED = intptr_t{1} << 24;
// These bits stand at their place in the whole lParam, so test them without shifting it down by 16
// first.
constexpr intptr_t KF_ALTDOWN = intptr_t{1} << 29;
constexpr intptr_t KF_REPEAT = intptr_t{1} << 30;
// With a 64-bit intptr_t this is the positive value 0x80000000, so test the bit with & and not by
// the sign of lParam.
constexpr intptr_t KF_UP = intptr_t{1} << 31;

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// Virtual keys.
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
// The keypad digits follow in order: 7 is VK_NUMPAD0 + 7, or 0x67.
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F4 = 0x73;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_OEM_1 = 0xBA;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;
constexpr int VK_OEM_3 = 0xC0;
constexpr int VK_OEM_4 = 0xDB;
constexpr int VK_OEM_5 = 0xDC;
constexpr int VK_OEM_6 = 0xDD;
constexpr int VK_OEM_7 = 0xDE;

// Packs two 16-bit values into an lParam (x low, y high), and unpacks them signed.
constexpr intptr_t MAKELPARAM(int low, int high) {
  // The cast to uint16_t keeps a negative low value out of the high half: (-1, 2) packs to
  // 0x0002FFFF.
  return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(low))) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}
// The int16_t cast brings the sign back: 0x0002FFFF gives -1, as needed for positions left of or
// above the origin.
constexpr int GET_X_LPARAM(intptr_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
constexpr int GET_Y_LPARAM(intptr_t lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }
