#pragma once
// The two lists render methods link through their next word: the built-in
// methods and the copies waiting for a device (not for use outside this folder).

namespace QXGL {

class RenderMethod;

RenderMethod*& BuiltInListHead();
RenderMethod*& PendingCopiesHead();

}  // namespace QXGL
