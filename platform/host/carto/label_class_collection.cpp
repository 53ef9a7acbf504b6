#include "host/carto/label_class_collection.h"

#include "host/carto/report.h"

namespace host::carto {

namespace {
const com::ClassRegistration<LabelClassCollection> kRegistration(CLSID_LabelClassCollection);
}  // namespace

HRESULT LabelClassCollection::get_Count(LONG* count) {
  if (!count) return E_POINTER;
  *count = static_cast<LONG>(classes_.size());
  return S_OK;
}

HRESULT LabelClassCollection::get_Class(LONG index, ILabelClass** labelClass) {
  if (!labelClass) return E_POINTER;
  *labelClass = nullptr;
  if (index < 0 || static_cast<size_t>(index) >= classes_.size()) {
    return ReportError(E_INVALIDARG, u"No label class has this index");
  }
  return classes_[static_cast<size_t>(index)].CopyTo(labelClass);
}

HRESULT LabelClassCollection::Add(ILabelClass* labelClass) {
  if (!labelClass) return E_POINTER;
  return geodatabase::Guarded([&] {
    classes_.emplace_back(labelClass);
    return S_OK;
  });
}

HRESULT LabelClassCollection::WriteBody(IStream* stream) const {
  return WriteNestedList(stream, classes_);
}

HRESULT LabelClassCollection::ReadBody(IStream* stream) {
  std::vector<ComPtr<ILabelClass>> classes;
  const HRESULT hr = ReadNestedList(stream, &classes, u"label class");
  if (SUCCEEDED(hr)) classes_ = std::move(classes);
  return hr;
}

}  // namespace host::carto
