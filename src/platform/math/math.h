#pragma once
// The platform's math module: start-up of the floating-point mode, and float
// vector and 4x4 matrix routines over plain float arrays (vectors of three
// floats, matrices of 16 in the layout of Matrix4) with angles in revolutions
// (one turn = 1.0).

#include <cstdint>

#include "platform/runtime/fpu.h"

// Stores z·y into x (x may be y); the animation library multiplies through it.
using MatrixProductHook = void (*)(float* x, const float* y, const float* z);

// Sets the processor's floating-point mode (FPU_setmode) and installs the
// matrix-product hook.
void MATH_start();
// The hook installed by MATH_start, null before.
MatrixProductHook MATH_matrixproducthook();

// out = a·b; out may be a or b.
void MATH_matmul(const float* a, const float* b, float* out);
// out (3 floats) = point·m with translation.
void MATH_transformpoint(const float* point, const float* m, float* out);
// out (4 floats) = (point, 1)·m.
void MATH_transformpointh(const float* point, const float* m, float* out);
// out (4 floats) = vector4·m.
void MATH_transformvector(const float* vector4, const float* m, float* out);
// out (3 floats) = the first three components of vector4·m.
void MATH_transformvector3(const float* vector4, const float* m, float* out);

// Over count three-float vectors: vectors[i] + v, vectors[i] - v, factor × vectors[i],
// and vectors[i] · v into count floats. Out may be vectors.
void MATH_addarray(int count, const float* vectors, const float* v, float* out);
void MATH_subarray(int count, const float* vectors, const float* v, float* out);
void MATH_scalearray(int count, const float* vectors, float factor, float* out);
void MATH_maparray(int count, const float* vectors, const float* v, float* out);

// a + b, a - b, a × b into out (out may be a or b); each returns a + 3.
const float* MATH_add(const float* a, const float* b, float* out);
const float* MATH_sub(const float* a, const float* b, float* out);
const float* MATH_cross(const float* a, const float* b, float* out);
float MATH_dot(const float* a, const float* b);
float MATH_length(const float* v);
// Length of b - a.
float MATH_distance(const float* a, const float* b);
// out = v / length(v); a zero vector gives non-finite components.
void MATH_normalise(const float* v, float* out);
void MATH_setlength(const float* v, float length, float* out);
void MATH_normalcross(const float* a, const float* b, float* out);
// The angle between a and b in revolutions.
float MATH_anglebetween(const float* a, const float* b);

float MATH_sqrt(float x);
// Of t revolutions.
float MATH_sin(float t);
float MATH_cos(float t);
float MATH_tan(float t);
void MATH_sincos(const float* t, float* sine, float* cosine);
// atan2(y, x) in revolutions.
float MATH_atan2(float y, float x);

// out = m followed by a rotation of t revolutions about x, y or z (out may be m).
void MATH_rotatex(const float* m, float t, float* out);
void MATH_rotatey(const float* m, float t, float* out);
void MATH_rotatez(const float* m, float t, float* out);
// out = m followed by the matrix whose rows 0-2 are the identity and whose row 3
// is the four-float v (out may be m).
void MATH_translatemat(const float* m, const float* v, float* out);
// Per row: column 2 becomes a·m2 + b·m3, column 3 the old m2 (out may be m).
void MATH_projectmat(const float* m, float a, float b, float* out);
// out[r][c] = m[r][c] × v[c] (out may be m).
void MATH_scalecolumns(const float* m, const float* v, float* out);
void MATH_copymatrix(const float* source, float* out);
