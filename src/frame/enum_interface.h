// EnumInterface<IEnum, IItem, N>: the enumerator behind every collection the
// library hands out.
//
// The enumerator holds its own counted reference on each item, in the order the
// items were added, in pages of 2^N items whose first page lies inside the
// enumerator; the collection it was filled from may change afterwards without
// affecting it. Its owner fills it through Add and RemoveAll, then hands it out
// as IEnum; the caller walks it with Next until S_FALSE and may Reset.
#pragma once

#include "com/com_ptr.h"
#include "com/system.h"
#include "frame/simple_array.h"
#include "frame/unknown.h"

namespace orvo {

template <class IEnum, class IItem, unsigned N>
class EnumInterface : public Unknown, public Delegating<EnumInterface<IEnum, IItem, N>, IEnum> {
 public:
  using EnumBase = EnumInterface;
  using EnumType = IEnum;
  using ItemType = IItem;
  static constexpr unsigned kPageBits = N;

  explicit EnumInterface(IUnknown* outer = nullptr) : Unknown(outer) {}
  ~EnumInterface() override { items_.Clear(true); }

  const OLECHAR* GetClassName() override { return u"EnumInterface"; }

  // Owner side. Add refuses a null item with E_INVALIDARG; otherwise it takes a
  // reference on the item and appends it. When no page can be had it raises
  // SimpleArrayError (a std::bad_alloc) and adds nothing.
  HRESULT Add(IItem* item) {
    if (!item) return E_INVALIDARG;
    items_.Append(item);
    item->AddRef();
    return S_OK;
  }
  // Releases every item from the last to the first and keeps the pages; the
  // enumerator starts again empty.
  HRESULT RemoveAll() {
    items_.Clear(false);
    cursor_ = 0;
    return S_OK;
  }
  uint32_t Count() const { return items_.Count(); }

  // IEnum.
  HRESULT Next(IItem** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    if (cursor_ >= items_.Count()) return S_FALSE;
    // A walk of many items meets each one a little after it was asked for.
    if (cursor_ + kAhead < items_.Count()) __builtin_prefetch(items_[cursor_ + kAhead], 1);
    *item = items_[cursor_++];
    if (*item) (*item)->AddRef();
    return S_OK;
  }
  HRESULT Reset() override {
    cursor_ = 0;
    return S_OK;
  }
  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(items_.Count());
    return S_OK;
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IEnum>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  static constexpr uint32_t kAhead = 8;
  uint32_t cursor_ = 0;
  SimpleArray<IItem*, N> items_;
};

// A new enumerator of type Enum (an EnumInterface), filled by fill(Enum&),
// handed out as its enumerator interface: E_OUTOFMEMORY and a null out when it
// cannot be made or filled (the floating-point unit reset).
template <class Enum, class Fill>
HRESULT MakeFilledEnumerator(Fill fill, typename Enum::EnumType** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    auto* made = new Enum();
    ComPtr<typename Enum::EnumType> enumerator;
    enumerator.Attach(made);  // the construction reference
    fill(*made);
    *out = enumerator.Detach();
    return S_OK;
  } catch (...) {
    _fpreset();
    return E_OUTOFMEMORY;
  }
}

}  // namespace orvo
