#pragma once
// The identity of a user on a session and the destination of every message:
// a name of up to 14 characters and an id, -1 meaning everyone.

#include <cstdint>

class NILAddress {
 public:
  static constexpr int kNameChars = 14;

  NILAddress() = default;
  NILAddress(const char* name, int32_t id);
  virtual ~NILAddress() = default;
  // True when both ids are equal.
  virtual bool Matches(const NILAddress* other) const;

  // Copies the text with its terminator and returns the position after the
  // terminator in text (packed name lists are walked this way); null empties
  // the name and answers null. A text longer than 14 characters is refused
  // (assertion) and leaves the name as it was; the answer is then null.
  const char* SetName(const char* text);
  const char* Name() const { return name; }

  int32_t id = 0;

 private:
  char name[16] = {};
};

// "All", id -1: matches any address.
class NILAllAddress final : public NILAddress {
 public:
  NILAllAddress() : NILAddress("All", -1) {}
  bool Matches(const NILAddress*) const override { return true; }
};

// The one "All" address.
NILAddress* NILAll();
