#pragma once
// Screen transitions between camera shots, as the hockey scene drives them.

// The running transition's per-frame step, while the main viewport is drawn.
void TRANS_Update();
