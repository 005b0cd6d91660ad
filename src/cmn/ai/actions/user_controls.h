#pragma once
// The user players' controls the director steps.

// Ends a replay or a scripted scene that the user asks to skip.
void USER_CheckSkipRequest();
