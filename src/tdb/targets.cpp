/*
 * Turns the items of a row combination into values in the caller's memory. TDB_ResolveItems must
 * run first: it stores the positions of the table and field in each item, and TDB_WriteTargets
 * uses them as plain indexes into the tables, the rows and the fields. Both calls therefore need
 * the same tables in the same order. Numbers pass through TDB_StoreNumber, which fits them to the
 * width of the target, while texts and bytes are copied within the target's capacity.
 */
#include "tdb/targets.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/print.h"
#include "tdb/bits.h"
#include "tdb/compare.h"
#include "tdb/lexer.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

// Copies bytes because the target address need not be aligned for T. The type at the call decides
// how many bytes are written.
template <typename T>
void store(void* address, T value) {
  std::memcpy(address, &value, sizeof value);
}

int kindMismatch(const TdbTable* table, const TdbField& field) {
  PRINT_print(PRINT_GENERAL, "TDB_WriteTargets - field %s of %s does not fit its target\n", TDB_CodeText(field.code).text,
              TDB_CodeText(table->code).text);
  return TDB_BAD_ARGUMENT;
}

int writeOne(const TdbTable* table, const TdbField& field, uint16_t row, const TdbTarget& target) {
  const bool numberTarget = TDB_IsNumberTarget(target);
  const bool fieldIsNumber = TDB_IsNumberType(field.type);
  if (numberTarget != fieldIsNumber) return kindMismatch(table, field);
  // Comes after the kind check, so a mix-up of number and text is reported for a missing row too.
  if (row == TDB_ROW_NONE || row >= table->rowsUsed) {
    if (numberTarget) TDB_StoreNumber(target, TDB_OPERAND_UNSIGNED, 0);
    return TDB_OK;
  }
  const uint8_t* record = table->Record(row);
  if (fieldIsNumber) {
    TDB_StoreNumber(target, field.type,
                    TDB_ReadBits(record, field.bitOffset, field.width, field.type == TDB_FIELD_SIGNED));
    return TDB_OK;
  }
  // Keeps target.capacity - 1 below from wrapping round to a huge size.
  if (target.capacity == 0) return TDB_BAD_ARGUMENT;
  if (TDB_IsHeapTextType(field.type)) {
    if (target.kind != TDB_TOKEN_S) return kindMismatch(table, field);
    return TDB_ReadHeapText(table, field.type, TDB_ReadBits(record, field.bitOffset, 32, false),
                            static_cast<char*>(target.address), target.capacity);
  }
  const size_t width = field.width / 8;
  if (target.kind == TDB_TOKEN_S) {
    // The text and its zero byte, cut to the buffer the caller gave.
    const size_t copied = std::min(width, target.capacity - 1);
    // A field of 80 bits has 10 bytes: a buffer of 8 takes 7 of them and the zero byte, a buffer
    // of 20 takes all 10 and the zero byte at index 10.
    std::memcpy(target.address, record + field.bitOffset / 8, copied);
    static_cast<char*>(target.address)[copied] = 0;
  } else {
    std::memcpy(target.address, record + field.bitOffset / 8, std::min(width, target.capacity));
  }
  return TDB_OK;
}

}  // namespace

// Relies on the number tokens standing together from D1 to F8 in their enumeration.
bool TDB_IsNumberTarget(const TdbTarget& target) { return target.kind >= TDB_TOKEN_D1 && target.kind <= TDB_TOKEN_F8; }

void TDB_StoreNumber(const TdbTarget& target, uint32_t kind, uint32_t word) {
  const double value = TDB_NumberValue(kind, word);
  // A negative float goes through the signed conversion, so -2.0 becomes 0xFFFFFFFE and a two-byte
  // target gets 0xFFFE. An integer word keeps its bits: 300 in a one-byte target leaves 44.
  const uint32_t integer = kind == TDB_OPERAND_FLOAT
                               ? (value < 0 ? uint32_t(TDB_TruncateToInt(value)) : TDB_TruncateToWord(value))
                               : word;
  switch (target.kind) {
    case TDB_TOKEN_D1:
    case TDB_TOKEN_U1: store(target.address, uint8_t(integer)); break;
    case TDB_TOKEN_D2:
    case TDB_TOKEN_U2: store(target.address, uint16_t(integer)); break;
    case TDB_TOKEN_D4:
    case TDB_TOKEN_U4: store(target.address, integer); break;
    // A float word is stored without a detour through double, while an integer may be rounded:
    // 16777217 becomes 16777216.
    case TDB_TOKEN_F4: store(target.address, kind == TDB_OPERAND_FLOAT ? TDB_WordToFloat(word) : float(value)); break;
    case TDB_TOKEN_F8: store(target.address, value); break;
    default: break;
  }
}

int TDB_ResolveItems(std::span<TdbValueItem> items, std::span<TdbTable* const> tables, const char* caller) {
  for (TdbValueItem& item : items) {
    size_t place = 0;
    if (item.tableCode != 0 && item.tableCode != TDB_NO_CODE)
      while (place < tables.size() && tables[place]->code != item.tableCode) ++place;
    // When there are no tables, an item that names none fails here too, since place 0 is already
    // out of range.
    if (place >= tables.size()) {
      PRINT_print(PRINT_GENERAL, "%s - table %s is not in the statement\n", caller, TDB_CodeText(item.tableCode).text);
      return TDB_NO_TABLE;
    }
    item.tablePlace = uint8_t(place);
    // There is no field to look up. TDB_WriteTargets indexes the fields with this position, so
    // such an item must not reach it with a target address.
    if (item.aggregate && item.fieldCode == TDB_NO_CODE) {
      item.fieldPosition = TDB_FIELD_NONE;
      continue;
    }
    item.fieldPosition = TDB_FindField(tables[place], item.fieldCode);
    if (item.fieldPosition == TDB_FIELD_NONE) {
      PRINT_print(PRINT_GENERAL, "%s - no field %s in table %s\n", caller, TDB_CodeText(item.fieldCode).text,
                  TDB_CodeText(tables[place]->code).text);
      return TDB_NO_FIELD;
    }
  }
  return TDB_OK;
}

int TDB_WriteTargets(std::span<const TdbValueItem> items, std::span<const TdbTarget> targets,
                     std::span<TdbTable* const> tables, const uint16_t* rows) {
  const size_t count = std::min(items.size(), targets.size());
  for (size_t i = 0; i < count; ++i) {
    if (!targets[i].address) continue;
    const TdbTable* table = tables[items[i].tablePlace];
    const int status = writeOne(table, table->fields[items[i].fieldPosition], rows[items[i].tablePlace], targets[i]);
    // Targets before the failing one keep the values just written.
    if (status != TDB_OK) return status;
  }
  return TDB_OK;
}
