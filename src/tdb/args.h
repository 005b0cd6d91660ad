#pragma once
// The arguments of a statement's placeholders, typed: a value (integer, double,
// text, bytes), an "into" target (a pointer to a variable of the placeholder's
// width, or a buffer with its size), a cursor handle or a prepared condition. The
// parser checks each against the placeholder that consumes it, so a wrong type
// or count is an error return rather than a misread stack.

#include <concepts>
#include <cstddef>
#include <cstdint>

struct TdbCursorHandle;
struct TdbExprNode;

// Bytes given as a %b value.
struct TdbBytes {
  const void* data;
  size_t size;
};

// A buffer that receives a %s or %b target (a text gets its zero byte within size).
struct TdbBuffer {
  void* data;
  size_t size;
};

class TdbArg {
 public:
  enum class Type : uint8_t {
    Integer,
    Double,
    Text,
    Bytes,
    Buffer,
    Int8Target,
    Int16Target,
    Int32Target,
    UInt8Target,
    UInt16Target,
    UInt32Target,
    FloatTarget,
    DoubleTarget,
    Cursor,
    Condition,
  };

  template <std::integral T>
  TdbArg(T value) : type(Type::Integer), integer(int64_t(value)) {}
  TdbArg(double value) : type(Type::Double), real(value) {}
  TdbArg(float value) : type(Type::Double), real(value) {}
  TdbArg(const char* text) : type(Type::Text), pointer(text) {}
  TdbArg(TdbBytes bytes) : type(Type::Bytes), pointer(bytes.data), size(bytes.size) {}
  TdbArg(TdbBuffer buffer) : type(Type::Buffer), pointer(buffer.data), size(buffer.size) {}
  template <size_t N>
  TdbArg(char (&buffer)[N]) : type(Type::Buffer), pointer(buffer), size(N) {}
  TdbArg(int8_t* target) : type(Type::Int8Target), pointer(target) {}
  TdbArg(int16_t* target) : type(Type::Int16Target), pointer(target) {}
  TdbArg(int32_t* target) : type(Type::Int32Target), pointer(target) {}
  TdbArg(uint8_t* target) : type(Type::UInt8Target), pointer(target) {}
  TdbArg(uint16_t* target) : type(Type::UInt16Target), pointer(target) {}
  TdbArg(uint32_t* target) : type(Type::UInt32Target), pointer(target) {}
  TdbArg(float* target) : type(Type::FloatTarget), pointer(target) {}
  TdbArg(double* target) : type(Type::DoubleTarget), pointer(target) {}
  TdbArg(TdbCursorHandle* handle) : type(Type::Cursor), pointer(handle) {}
  TdbArg(const TdbExprNode* condition) : type(Type::Condition), pointer(condition) {}

  Type type;
  union {
    int64_t integer;
    double real;
    const void* pointer;
  };
  size_t size = 0;
};
