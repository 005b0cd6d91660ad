#pragma once
// The components the program makes by class id when no other factory is
// registered: the browser host's scripted driver, the online-service client
// and its companion.

#include "host/com/com.h"

namespace host::com {

// Null for a class the program does not have.
ClassFactory defaultClassFactory(ClassId classId);

}  // namespace host::com
