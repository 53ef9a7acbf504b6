/*
 * Keeps label classes in the order they were added and reads or writes them as one nested list.
 */
#include "host/carto/label_class_collection.h"

#include "host/carto/indexed.h"

namespace host::carto {

namespace {
const com::ClassRegistration<LabelClassCollection> kRegistration(CLSID_LabelClassCollection);
}  // namespace

HRESULT LabelClassCollection::get_Count(LONG* count) {
  return GiveCount(classes_, count);
}

HRESULT LabelClassCollection::get_Class(LONG index, ILabelClass** labelClass) {
  return GiveAt(classes_, index, labelClass, u"No label class has this index");
}

HRESULT LabelClassCollection::Add(ILabelClass* labelClass) {
  if (!labelClass) return E_POINTER;
  // Growing the vector can throw, and an exception must not leave a COM method, so the append runs
  // inside Guarded.
  return geodatabase::Guarded([&] {
    classes_.emplace_back(labelClass);
    return S_OK;
  });
}

HRESULT LabelClassCollection::WriteBody(IStream* stream) const {
  return WriteNestedList(stream, classes_);
}

HRESULT LabelClassCollection::ReadBody(IStream* stream) {
  // Filled apart from the member, so a failed read keeps the old list.
  std::vector<ComPtr<ILabelClass>> classes;
  const HRESULT hr = ReadNestedList(stream, &classes, u"label class");
  if (SUCCEEDED(hr)) classes_ = std::move(classes);
  return hr;
}

}  // namespace host::carto
