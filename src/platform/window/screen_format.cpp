/*
 * Gives callers one shared record, all zeroes until somebody fills it.
 */
#include "platform/window/screen_format.h"

ScreenFormat& APP_screenformat() {
  static ScreenFormat format;
  return format;
}
