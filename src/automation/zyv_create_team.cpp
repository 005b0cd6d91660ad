#include "automation/zyv_create_team.h"

#include <new>
#include <vector>

#include "automation/type_library.h"

using namespace host::com;

namespace {

const std::vector<DispatchObject::Member>& createTeamMembers() {
  static const std::vector<DispatchObject::Member> table =
      typelib::TYPELIB_membertable("IZYVCreateTeam", {}, notImplemented);
  return table;
}

}  // namespace

CZYVCreateTeam::CZYVCreateTeam()
    : DispatchObject(IID_IZYVCreateTeam, createTeamMembers().data(), createTeamMembers().size()) {}

CZYVCreateTeam* CZYVCreateTeam::Create() { return new (std::nothrow) CZYVCreateTeam(); }
