// Least lessons: the object and the narrator exist; the narrator stays idle
// until lessons have texts to speak.
#include "cmn/ai/practice/lessons.h"

namespace {
bool objectExists = false;
bool narratorExists = false;
}  // namespace

void LESSON_CreateObject() { objectExists = true; }

void LESSON_FreeObject() { objectExists = false; }

bool LESSON_ObjectExists() { return objectExists; }

void LESSON_CreateNarrator() { narratorExists = true; }

void LESSON_FreeNarrator() { narratorExists = false; }

bool LESSON_NarratorExists() { return narratorExists; }

int LESSON_NarratorStep() { return 0; }
