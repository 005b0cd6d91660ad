#pragma once
// The practice lesson object and its narrator, kept for the whole match.

void LESSON_CreateObject();
void LESSON_FreeObject();
bool LESSON_ObjectExists();
void LESSON_CreateNarrator();
void LESSON_FreeNarrator();
bool LESSON_NarratorExists();
// The narrator's frame step: non-zero while it is busy (any state but idle).
int LESSON_NarratorStep();
