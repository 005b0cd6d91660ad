#pragma once
// The screenshot notice: a framed box with the "saved" word and the path of
// the picture just written, drawn by a 2D item whose user value is the path.

struct Screen2DItem;

// The notice's width for a path: the wider of the path and the title word,
// plus the icon's room and 32.
int GMScreenshotNoticeWidth(const char* path);
// The 2D item's draw routine; userData is the path.
void GMDrawScreenshotNotice(Screen2DItem* item, void* userData);
