/*
 * Gives the pages an executor object whose ExecuteGame puts the front-end host into its loading
 * state. The server creates one executor and owns it for its lifetime, while a second pointer says
 * which executor the pages may see. LoadExecutorInternal with type 0 must come before
 * ExecutorDispatch, which otherwise yields null.
 */
#include "automation/zyv_executor.h"

#include <iterator>
#include <new>

#include "automation/zyv_control.h"
#include "platform/app/frontend.h"

using namespace host::com;

namespace {
constexpr DISPID kFirstId = 0x60020000;
}

const DispatchObject::Member CZYVExecutor::kMembers[] = {
    {"ExecuteGame", kFirstId, DISPATCH_METHOD, memberHandler<&CZYVExecutor::ExecuteGame>},
    {"GameStatInterface", kFirstId + 1, DISPATCH_PROPERTYGET,
     [](DispatchObject&, uint16_t, const DispParams&, Variant* result) {
       // Reads as a null object, with success.
       resultObject(result, nullptr);
       return S_OK;
     }},
};

CZYVExecutor::CZYVExecutor() : DispatchObject(IID_IZYVExecutor, kMembers, std::size(kMembers)) {}

CZYVExecutor* CZYVExecutor::Create() { return new (std::nothrow) CZYVExecutor(); }

HRESULT CZYVExecutor::ExecuteGame() {
  AUTOMATION_raisehoststate(FEHOST_LOADING);
  return S_OK;
}

const DispatchObject::Member CZYVExecutorServer::kMembers[] = {
    {"LoadExecutor", kFirstId, DISPATCH_METHOD, memberHandler<&CZYVExecutorServer::LoadExecutor>},
    {"LoadExecutorInternal", kFirstId + 1, DISPATCH_METHOD,
     memberHandler<&CZYVExecutorServer::LoadExecutorInternal>},
    {"ExecutorDispatch", kFirstId + 2, DISPATCH_PROPERTYGET,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       IDispatch* current = static_cast<CZYVExecutorServer&>(self).ExecutorDispatch();
       if (result)
         *result = variantObject(current);
       else if (current)
         current->Release();
       return S_OK;
     }},
};

CZYVExecutorServer::CZYVExecutorServer()
    : DispatchObject(IID_IZYVExecutorServer, kMembers, std::size(kMembers)) {}

CZYVExecutorServer::~CZYVExecutorServer() {
  // Both pointers hold their own reference, even when they name the same object.
  if (current) current->Release();
  if (executor) executor->Release();
}

CZYVExecutorServer* CZYVExecutorServer::Create() {
  auto* server = new (std::nothrow) CZYVExecutorServer();
  if (!server) return nullptr;
  server->executor = CZYVExecutor::Create();
  if (!server->executor) {
    // Dropping the only reference runs the destructor, which accepts the null executor.
    server->Release();
    return nullptr;
  }
  return server;
}

HRESULT CZYVExecutorServer::LoadExecutor() {
  if (current) current->Release();
  // The current executor is dropped even though the call reports failure.
  current = nullptr;
  return E_NOTIMPL;
}

HRESULT CZYVExecutorServer::LoadExecutorInternal(int32_t type) {
  // Releasing first cannot destroy the executor, since the server's own reference keeps it alive.
  if (current) current->Release();
  current = nullptr;
  if (type == 0) {
    current = executor;
    current->AddRef();
  }
  return S_OK;
}

IDispatch* CZYVExecutorServer::ExecutorDispatch() {
  if (current) current->AddRef();
  return current;
}
