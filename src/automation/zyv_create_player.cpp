#include "automation/zyv_create_player.h"

#include <new>
#include <vector>

#include "automation/type_library.h"

using namespace host::com;

namespace {

const std::vector<DispatchObject::Member>& createPlayerMembers() {
  static const std::vector<DispatchObject::Member> table =
      typelib::TYPELIB_membertable("IZYVCreatePlayer", {}, notImplemented);
  return table;
}

}  // namespace

CZYVCreatePlayer::CZYVCreatePlayer()
    : DispatchObject(IID_IZYVCreatePlayer, createPlayerMembers().data(), createPlayerMembers().size()) {}

CZYVCreatePlayer* CZYVCreatePlayer::Create() { return new (std::nothrow) CZYVCreatePlayer(); }
