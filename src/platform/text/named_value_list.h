#pragma once
// A small list of named settings kept as text and found by the hash of their
// name (NameHash): the options with which a new league is created.

#include <cstdint>

class NamedValueList {
 public:
  // Forgets the entries without freeing them (their owner has them).
  void Clear();
  // Frees every entry and its text.
  void Free();
  // Appends the name with a copy of the text; nothing when the name (by its
  // case-insensitive hash) is present already, so the first value stays. A
  // null or empty text is kept as no text.
  void SetString(const char* name, const char* text);
  // SetString with the value in decimal.
  void SetInt(const char* name, int value);
  // The leading decimal value of the first entry with the name; false, with
  // *out unchanged, for a missing name or an entry without text.
  bool GetInt(const char* name, int* out) const;
  int32_t Count() const { return count; }

 private:
  struct Node {
    Node* next;
    Node* previous;
    uint32_t hash;
    char* text;
  };

  const Node* Find(uint32_t hash) const;

  int32_t count = 0;
  Node* first = nullptr;
  Node* last = nullptr;
};
