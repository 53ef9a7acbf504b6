/*
 * Stores the name, flags and parameters of a layout algorithm and returns them on request, without
 * computing a layout. The getters give E_POINTER for a null out argument. Work that may raise
 * std::bad_alloc runs inside com::Guarded, because an exception must not cross a COM method
 * boundary.
 */
#include "components/standard_layout_algorithm.h"

#include "com/guarded.h"
#include "components/listed_class.h"

namespace components {
namespace {

// Offered to every template, and among all layout algorithms.
const ListedClassRegistration<StandardLayoutAlgorithm> kRegistration(
    CLSID_StandardLayoutAlgorithm,
    {{CATID_TemplateLayoutAlgorithms, u"Schematic template layout algorithms"},
     {CATID_LayoutAlgorithms, u"Schematic layout algorithms"}});

HRESULT CopyFlag(VARIANT_BOOL flag, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = flag;
  return S_OK;
}

}  // namespace

StandardLayoutAlgorithm::StandardLayoutAlgorithm() : name_(u"Standard layout") {}

HRESULT StandardLayoutAlgorithm::get_AlgorithmName(BSTR* name) {
  return name_.CopyTo(name);
}

HRESULT StandardLayoutAlgorithm::put_AlgorithmName(BSTR name) {
  return com::Guarded([&] {
    // The copy is made before the old name is released, so running out of memory leaves the name
    // as it was. A null name is kept as null, and text after an embedded zero is dropped.
    name_ = BString(name);
    return S_OK;
  });
}

HRESULT StandardLayoutAlgorithm::get_Available(VARIANT_BOOL* available) {
  return CopyFlag(available_, available);
}

HRESULT StandardLayoutAlgorithm::put_Available(VARIANT_BOOL available) {
  // The flag is kept as passed, not normalised: a 1 is read back as 1, not as VARIANT_TRUE (-1).
  available_ = available;
  return S_OK;
}

HRESULT StandardLayoutAlgorithm::get_Overridable(VARIANT_BOOL* overridable) {
  return CopyFlag(overridable_, overridable);
}

HRESULT StandardLayoutAlgorithm::put_Overridable(VARIANT_BOOL overridable) {
  overridable_ = overridable;
  return S_OK;
}

HRESULT StandardLayoutAlgorithm::get_PropertySet(IPropertySet** properties) {
  if (!properties) return E_POINTER;
  return parameters_.CopyTo(properties);
}

HRESULT StandardLayoutAlgorithm::putref_PropertySet(IPropertySet* properties) {
  parameters_.Assign(properties);
  return S_OK;
}

HRESULT StandardLayoutAlgorithm::get_ClassIDText(BSTR* clsid) {
  if (!clsid) return E_POINTER;
  // Both the text and the temporary BString allocate; the caller gets a copy of its own, which
  // outlives them.
  return com::Guarded(
      [&] { return BString(com::GuidToString(CLSID_StandardLayoutAlgorithm)).CopyTo(clsid); });
}

}  // namespace components
