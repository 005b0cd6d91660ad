// Least fonts: records the start-up; the built-in font comes with the fonts.
#include "platform/font.h"

#include "platform/print.h"

void FONT_start() { PRINT_print(PRINT_FONT, "FONT_start\n"); }
