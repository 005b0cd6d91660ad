#pragma once
// The per-column orders the program hands the page grid control for columns
// whose texts do not sort as plain text: numbers, names, short names,
// positions, heights, texts that sort "none" last, leading numbers of dates
// and plain bytes. Each is a small reference-counted object answering
// IGridComparator; the words it compares with are looked up in word table 0
// of the current language at each call. A null text reads as the empty text
// except where a rule names the absent text.

#include <cstdint>

#include "host/components/grid_control.h"

// Shared object part: the reference count (0 at creation, the owner takes
// the first reference), IUnknown, IDispatch and IGridComparator.
class GridComparator : public host::IGridComparator {
 public:
  host::com::HRESULT QueryInterface(host::com::InterfaceId id, void** object) override;
  uint32_t AddRef() override { return ++refCount; }
  uint32_t Release() override;
  host::com::HRESULT GetTypeInfoCount(uint32_t* count) override;
  host::com::HRESULT GetTypeInfo(uint32_t index, host::com::LCID locale, void** info) override;
  host::com::HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, host::com::LCID locale,
                                   host::com::DISPID* ids) override;
  host::com::HRESULT Invoke(host::com::DISPID id, host::com::LCID locale, uint16_t flags,
                            const host::com::DispParams* params, host::com::Variant* result) override;
  // Always S_OK; result gets the rule's sign (nothing when result is null).
  host::com::HRESULT Compare(const char* a, const char* b, int32_t* result) final;

 protected:
  GridComparator() = default;
  virtual ~GridComparator() = default;
  // The rule over two non-null texts, or over the absent text where the rule
  // names it (a and b may be null only there).
  virtual int32_t Order(const char* a, const char* b) const = 0;
  // Whether the rule treats a null text apart from the empty text.
  virtual bool KeepsAbsentTexts() const { return false; }

 private:
  uint32_t refCount = 0;
};

// Leading integers (as atoi reads them): -1, 0 or 1.
class NumberComparator final : public GridComparator {
  int32_t Order(const char* a, const char* b) const override;
};

// The part from the last blank on (or the whole text), without case; equal
// parts by first byte.
class LastWordComparator final : public GridComparator {
  int32_t Order(const char* a, const char* b) const override;
};

// The part from the last point on; texts without a point by the digit
// before their last closing parenthesis.
class ShortNameComparator final : public GridComparator {
  int32_t Order(const char* a, const char* b) const override;
};

// Goalies and other texts, then defence, left wing, right wing, centre.
class PositionComparator final : public GridComparator {
  int32_t Order(const char* a, const char* b) const override;
  bool KeepsAbsentTexts() const override { return true; }
};

// Feet-and-inches heights in the first language, plain bytes in the others.
class HeightComparator final : public GridComparator {
  int32_t Order(const char* a, const char* b) const override;
  bool KeepsAbsentTexts() const override { return true; }
};

// The "none" word (or an absent text) after every other text; the rest
// without case.
class NoneLastComparator final : public GridComparator {
  int32_t Order(const char* a, const char* b) const override;
  bool KeepsAbsentTexts() const override { return true; }
};

// The integer before the first blank of the first 15 characters: a's minus
// b's, clamped to the int range.
class LeadingNumberComparator final : public GridComparator {
  int32_t Order(const char* a, const char* b) const override;
};

// Unsigned bytes: -1, 0 or 1.
class TextComparator final : public GridComparator {
  int32_t Order(const char* a, const char* b) const override;
};

// Word numbers of table 0 the rules compare with.
constexpr int GRID_WORD_NONE = 22;
constexpr int GRID_WORD_CENTRE = 143;
constexpr int GRID_WORD_LEFT_WING = 144;
constexpr int GRID_WORD_RIGHT_WING = 145;
constexpr int GRID_WORD_DEFENCE = 148;
