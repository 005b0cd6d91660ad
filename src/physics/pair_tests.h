#pragma once
// The collision library's pair tests: the geometric tests of shapes that
// belong to rigid bodies, whose contacts carry the bodies, points relative to
// the bodies' positions, the relative velocity and the normal speed.

#include "geomlib/core/geomlib.h"

// Turns the contacts of a list into body form: bodies stored, depth from point
// A, points A and B relative to their bodies' positions, relative velocity
// (an absent body at rest) and normal speed.
void GEOMLIB_ToBodyContacts(GEOMLIB::CContactList& list, CPhysicsBody* bodyA, CPhysicsBody* bodyB);
