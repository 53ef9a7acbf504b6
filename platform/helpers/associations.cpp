/*
 * Builds an independent copy of a list of associations. CloneAssociations checks its arguments and
 * runs CopyList under Guarded; CopyList walks the source enumerator from its start and has
 * CopyAssociation make a new object for each item. One HRESULT is carried through every step, so
 * the first failure skips the rest and the caller's pointer is set only when the whole list is
 * built.
 */
#include "helpers/associations.h"

#include "com/com_ptr.h"
#include "com/guarded.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "interfaces/class_ids.h"

using com::Guarded;

namespace {

using Association = IMireloFeatureAssociation;

struct Identifier {
  HRESULT (Association::*get)(LONG*);
  HRESULT (Association::*put)(LONG);
};

constexpr Identifier kIdentifiers[] = {
    {&Association::get_DataSourceID, &Association::put_DataSourceID},
    {&Association::get_ClassID, &Association::put_ClassID},
    {&Association::get_ObjectID, &Association::put_ObjectID},
    {&Association::get_SubtypeID, &Association::put_SubtypeID},
};

HRESULT CopyAssociation(Association* source, ComPtr<Association>* copy) {
  HRESULT hr = QvCreateInstance(CLSID_MireloFeatureAssociation, copy, CLSCTX_INPROC_SERVER);
  for (const Identifier& identifier : kIdentifiers) {
    LONG value = 0;
    // A failed creation or an earlier failed property stops this line and the next from touching
    // `*copy`, which may hold no object.
    if (SUCCEEDED(hr)) hr = (source->*identifier.get)(&value);
    if (SUCCEEDED(hr)) hr = ((*copy).Get()->*identifier.put)(value);
  }
  BString globalId;
  if (SUCCEEDED(hr)) hr = source->get_GlobalID(globalId.Put());
  if (SUCCEEDED(hr)) hr = (*copy)->put_GlobalID(globalId.Get());
  return hr;
}

HRESULT CopyList(IEnumMireloFeatureAssociation* associations,
                 ComPtr<IEnumMireloFeatureAssociation>* copy) {
  ComPtr<IEnumMireloFeatureAssociationImpl> list;
  HRESULT hr = QvCreateInstance(CLSID_EnumMireloFeatureAssociation, &list, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = associations->Reset();
  while (SUCCEEDED(hr)) {
    ComPtr<Association> item;
    hr = associations->Next(item.Put());
    // The end of the list (S_FALSE, or no item) leaves hr a success code, so the finished list is
    // still handed over below; a failed Next leaves its failure.
    if (hr != S_OK || !item) break;
    ComPtr<Association> made;
    hr = CopyAssociation(item.Get(), &made);
    if (SUCCEEDED(hr)) hr = list->Add(made.Get());
  }
  if (SUCCEEDED(hr)) hr = list.As(copy);
  return hr;
}

}  // namespace

HRESULT CloneAssociations(IEnumMireloFeatureAssociation* associations,
                          IEnumMireloFeatureAssociation** copy) {
  if (!copy) return E_POINTER;
  *copy = nullptr;
  if (!associations) return S_OK;
  return Guarded([&] {
    ComPtr<IEnumMireloFeatureAssociation> made;
    const HRESULT hr = CopyList(associations, &made);
    if (SUCCEEDED(hr)) *copy = made.Detach();
    return hr;
  });
}
