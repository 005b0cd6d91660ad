#pragma once
// A member handler made from any object method whose parameters are page
// arguments (int32_t, BSTR, IDispatch*) followed by at most one out value
// (int32_t*, BSTR*, IDispatch**) that becomes the call's result. Arguments
// are read in call order; a missing or mistyped one is answered with its
// read error and the method is not called.

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "host/com/dispatch.h"

namespace automation {

template <typename T>
struct ArgSlot {
  using type = T;
  static constexpr bool out = false;
};
template <>
struct ArgSlot<int32_t*> {
  using type = int32_t;
  static constexpr bool out = true;
};
template <>
struct ArgSlot<host::com::BSTR*> {
  using type = host::com::BSTR;
  static constexpr bool out = true;
};
template <>
struct ArgSlot<host::com::IDispatch**> {
  using type = host::com::IDispatch*;
  static constexpr bool out = true;
};

inline host::com::HRESULT readArg(const host::com::DispParams& params, uint32_t index, int32_t* value) {
  return host::com::argInt(params, index, value);
}
inline host::com::HRESULT readArg(const host::com::DispParams& params, uint32_t index, host::com::BSTR* value) {
  return host::com::argText(params, index, value);
}
inline host::com::HRESULT readArg(const host::com::DispParams& params, uint32_t index, host::com::IDispatch** value) {
  return host::com::argObject(params, index, value);
}

inline void writeResult(host::com::Variant* result, int32_t value) { host::com::resultInt(result, value); }
inline void writeResult(host::com::Variant* result, host::com::BSTR value) {
  if (result)
    host::com::resultText(result, value);
  else
    host::com::SysFreeString(value);
}
inline void writeResult(host::com::Variant* result, host::com::IDispatch* value) {
  host::com::resultObject(result, value);
  if (value) value->Release();  // the method's reference; the result holds its own
}

template <typename Object, typename... Args, size_t... I>
host::com::HRESULT invokeWith(Object& object, host::com::HRESULT (Object::*method)(Args...),
                              const host::com::DispParams& params, host::com::Variant* result,
                              std::index_sequence<I...>) {
  std::tuple<typename ArgSlot<Args>::type...> slots{};
  constexpr bool outs[] = {ArgSlot<Args>::out..., false};
  static_assert((0 + ... + (ArgSlot<Args>::out ? 1 : 0)) <= 1, "at most one out value");
  // The call-order index of argument n: the in-arguments before it.
  [[maybe_unused]] auto inIndex = [&](size_t n) {
    uint32_t index = 0;
    for (size_t k = 0; k < n; ++k) index += outs[k] ? 0 : 1;
    return index;
  };
  host::com::HRESULT read = host::com::S_OK;
  ((read = host::com::SUCCEEDED(read) && !ArgSlot<Args>::out ? readArg(params, inIndex(I), &std::get<I>(slots)) : read), ...);
  if (host::com::FAILED(read)) return read;
  [[maybe_unused]] auto pass = [&]<size_t N>(std::integral_constant<size_t, N>) -> decltype(auto) {
    if constexpr (ArgSlot<std::tuple_element_t<N, std::tuple<Args...>>>::out)
      return &std::get<N>(slots);
    else
      return std::get<N>(slots);
  };
  const host::com::HRESULT status = (object.*method)(pass(std::integral_constant<size_t, I>{})...);
  [[maybe_unused]] auto answer = [&]<size_t N>(std::integral_constant<size_t, N>) {
    if constexpr (ArgSlot<std::tuple_element_t<N, std::tuple<Args...>>>::out) {
      auto& value = std::get<N>(slots);
      if (host::com::SUCCEEDED(status))
        writeResult(result, value);
      else if constexpr (std::is_same_v<std::remove_reference_t<decltype(value)>, host::com::BSTR>)
        host::com::SysFreeString(value);
    }
  };
  (answer(std::integral_constant<size_t, I>{}), ...);
  return status;
}

template <typename>
struct MethodTraits;
template <typename Object, typename... Args>
struct MethodTraits<host::com::HRESULT (Object::*)(Args...)> {
  using Owner = Object;
  static constexpr size_t arity = sizeof...(Args);
};

// The handler of a method (of Self or one of its bases) on an object of type
// Self, which derives from DispatchObject.
template <typename Self, auto method>
host::com::HRESULT callMember(host::com::DispatchObject& self, uint16_t, const host::com::DispParams& params,
                              host::com::Variant* result) {
  using Traits = MethodTraits<decltype(method)>;
  typename Traits::Owner& object = static_cast<Self&>(self);
  return invokeWith(object, method, params, result, std::make_index_sequence<Traits::arity>{});
}

}  // namespace automation
