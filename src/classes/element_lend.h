// IElementLend: what an element lends the attributes that read it, inside the
// library.
#pragma once

#include <string_view>

#include "com/com_ptr.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_objects.h"

namespace orvo {

// A load reads each attribute of every element it makes, and each read asks
// the element for its class and for itself as a schematic object; the
// element lends what it holds instead of answering counted references through
// interface tables.
struct IElementLend : IUnknown {
  static constexpr IID iid = "{F952E73A-394E-48BD-B093-389EADAC720D}"_guid;
  // The element class as the element holds it, not AddRef'd (the element
  // holds it); null when it holds none or is removed, which its
  // IMireloObject::get_ObjectClass answers as it always did.
  virtual ISchematicElementClass* LendElementClass() = 0;
  // The element as the ISchematicObject its QueryInterface answers, not
  // AddRef'd.
  virtual ISchematicObject* LendSchematicObject() = 0;
  // The value an attribute keeps on the element under `key`, lent: S_OK and
  // the value, S_FALSE and null when none is kept, E_FAIL and null for a
  // removed element (whose IMireloObjectImpl reports it). A text in it lasts
  // while that value stays kept.
  virtual HRESULT LendKeptValue(std::u16string_view key, const VARIANT** value) = 0;
  // Keeps `value` under `key` as IMireloObjectImpl::SetUserData keeps a copy,
  // but takes it over, leaving it empty, and lends the kept one. A value held
  // by reference is kept as a copy of what it refers to and stays the
  // caller's: null then, as when nothing could be kept.
  virtual const VARIANT* KeepValue(std::u16string_view key, VARIANT* value) = 0;
};

}  // namespace orvo
