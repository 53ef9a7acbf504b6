// ElementNameTranslator: what a caller hands a stored operation so that the
// element names the operation keeps are replaced by the names the translator
// gives. The operation asks for each name it keeps in turn.
#pragma once

#include "com/guid.h"
#include "com/unknown.h"
#include "host/geometry/slots.h"

struct IElementNameTranslator : IUnknown {
  // Ours.
  static constexpr IID iid = "{2BEACFC0-EBCC-4E89-8B7E-0B8F17E699CB}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The name that `name` becomes, as a new BSTR the caller frees; null when the
  // translator has none for it. `context` is the caller's, handed on as it came.
  ORVO_SLOT(1) virtual HRESULT TranslateName(BSTR name, IUnknown* context, BSTR* newName) = 0;
  ORVO_SLOTS_END();
};
