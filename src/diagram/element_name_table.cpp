#include "diagram/element_name_table.h"

#include <new>

#include "com/com_ptr.h"
#include "dataset/dataset_helpers.h"

namespace orvo {

NullableText NameKey(BSTR name) {
  return name ? NullableText(TextOf(name)) : NullableText();
}

ElementNameTable::~ElementNameTable() {
  ReleaseAll(nullptr);
}

HRESULT ElementNameTable::Insert(BSTR name, IMireloElement* element) noexcept {
  return map_.TryInsertAddRef(NameKey(name), element);
}

HRESULT ElementNameTable::InsertIfAbsent(BSTR name, IMireloElement* element,
                                         IMireloElement** held) noexcept {
  return map_.TryInsertAddRefIfAbsent(NameKey(name), element, held);
}

IMireloElement* ElementNameTable::Find(BSTR name) const {
  IMireloElement* element = nullptr;
  return map_.Lookup(NameKey(name), &element) ? element : nullptr;
}

void ElementNameTable::Reserve(uint32_t count) noexcept {
  try {
    map_.Reserve(count);
  } catch (const std::bad_alloc&) {
    // Nothing reserved: the table grows by itself as elements enter it.
  }
}

int ElementNameTable::Remove(BSTR name) {
  return map_.Remove(NameKey(name));
}

void ElementNameTable::ReleaseAll(IMireloNetImpl* net) noexcept {
  // Every element forgets the net before any is released: an element that goes
  // with the table's reference then reaches no diagram as it goes, and the
  // table stays as it is until it is emptied.
  if (net) {
    ForEach([net](IMireloElement* element) {
      ComPtr<IMireloElementHolding> holding;
      if (SUCCEEDED(QueryInterfaceAs(element, &holding)) && holding) holding->ForgetDiagram(net);
    });
  }
  ForEach([](IMireloElement* element) {
    if (element) element->Release();
  });
  map_.RemoveAll();
}

HRESULT ElementNameTable::RemoveSymbolFromAll(ULONGLONG key) const {
  ForEach([key](IMireloElement* element) {
    ComPtr<IMireloElementSymbologyImpl> symbology;
    if (SUCCEEDED(QueryInterfaceAs(element, &symbology)) && symbology) {
      symbology->RemoveSymbol(key);
    }
  });
  return S_OK;
}

}  // namespace orvo
