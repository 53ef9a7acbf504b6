// A diagram's move to a new name in its template's cache of open diagrams.
#include "classes/schematic_diagram_class.h"
#include "dataset/dataset_helpers.h"
#include "diagram/mirelo_diagram.h"

namespace orvo {

HRESULT MireloDiagram::Rename(BSTR newName) {
  if (!IsAttached()) return ReportDetached();
  // No stored diagram, and no open one, is found under an empty name.
  if (IsNullOrEmpty(newName)) return E_INVALIDARG;
  BString renamed;
  HRESULT hr = Guarded([&] {
    renamed = BString(TextOf(newName));
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // A name another open diagram holds is refused before anything changes; the
  // template releases its class queries once the entry moved.
  hr = owner_->RekeyOpenDiagram(name_.Get(), newName, this);
  if (FAILED(hr)) return hr;
  name_ = std::move(renamed);
  // The caller renamed the stored diagram first: the reload reads the row of
  // the new name, through the stored diagram already held.
  return static_cast<IMireloNetImpl*>(this)->Reload(1);
}

}  // namespace orvo
