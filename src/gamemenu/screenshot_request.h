#pragma once
// Screenshots: the sampler raises a request on the print-screen key, the
// input task turns it into a one-shot handler of the menus' handler list,
// and the handler writes the back buffer to the next free numbered picture
// "ZYV%03d.TGA" of the user folder and shows a notice with its path for 500
// ticks. Main thread only, but the request flag.

#include <cstdint>

// Free space the user folder's drive needs for a picture, in KB.
constexpr uint64_t GM_SCREENSHOT_FREE_KB = 701;
// Ticks the notice stays up.
constexpr uint32_t GM_SCREENSHOT_NOTICE_TICKS = 500;

// Finds the first free picture number from 0 (input start-up); numbers
// handed out since are not used again whatever is deleted.
void GMFindScreenshotNumber();
// Raised by the sampler on the input thread.
void GMRequestScreenshot();
bool GMScreenshotRequested();
// Clears the request and registers GMSaveScreenshot on page 0's handler list.
void GMScheduleScreenshot();
// The one-shot handler: writes the picture when the drive has room, shows
// the notice when the file was written, and always moves on to the next
// free number; it removes itself from the handler list.
void GMSaveScreenshot(int32_t* block);
// Removes the notice and its timer handler at once.
void GMRemoveScreenshotNotice();
// The path the next picture takes.
const char* GMNextScreenshotPath();
// The notice's 2D item, -1 when none; its text.
int GMScreenshotNoticeItem();
const char* GMScreenshotNoticeText();
