#pragma once
// The general native libraries: colour (64), control (128), float (320),
// integer (384), logic (448), miscellaneous (512), type conversion (576),
// text (704), time (768) and vector, matrix and quaternion (896). Each
// registration finds its library by element number and registers one
// handler object per native; each release deletes them.

void RegisterColourLibrary();
void ReleaseColourLibrary();
void RegisterControlLibrary();
void ReleaseControlLibrary();
void RegisterFloatLibrary();
void ReleaseFloatLibrary();
void RegisterIntegerLibrary();
void ReleaseIntegerLibrary();
void RegisterLogicLibrary();
void ReleaseLogicLibrary();
void RegisterMiscLibrary();
void ReleaseMiscLibrary();
void RegisterTypesLibrary();
void ReleaseTypesLibrary();
void RegisterTextLibrary();
void ReleaseTextLibrary();
void RegisterTimeLibrary();
void ReleaseTimeLibrary();
void RegisterVectorLibrary();
void ReleaseVectorLibrary();
