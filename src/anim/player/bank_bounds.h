#pragma once
// What an item pool's checker may read: the module of a match bank as it is
// loaded now (banks load after the pools are made, and are replaced and
// released while the pools live).

#include "anim/banks/anim_bank.h"
#include "anim/objects/animation_bank.h"
#include "anim/pool/anim_object.h"

class CurrentBankBounds : public QXGLAnim::DataBounds {
 public:
  using BankGetter = CAnimBank* (*)();
  explicit CurrentBankBounds(BankGetter bank) : bank(bank) {}
  uint32_t BytesAt(const void* address) const override {
    const CAnimBank* current = bank();
    return QXGLAnim::ModuleBounds(current ? current->Module() : nullptr).BytesAt(address);
  }

 private:
  BankGetter bank;
};
