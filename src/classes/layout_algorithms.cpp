// The template's layout algorithms: the current one, the list of its own
// algorithms with their settings, the list of every registered algorithm, and
// their copies. The list of its own is kept in the algorithm parameters:
//
//   "Parameters Algorithm Version"  VT_I4 2
//   "1", "2", ...                   VT_UNKNOWN, one property set per algorithm:
//     "Algorithm CLSID" VT_BSTR, "Overridable" VT_BOOL, "Available" VT_BOOL,
//     "AlgoName" VT_BSTR, "Algorithm Properties" VT_UNKNOWN (null: none)
//
// An older form, read only, has no version: "1".."n" hold the class identifier
// texts, and each text keys a property set of the algorithm's settings
// ("Enabled", "Overridable", "AlgoName") and parameters (every other name).
#include <set>
#include <utility>
#include <vector>

#include "classes/property_keys.h"
#include "classes/schematic_diagram_class.h"
#include "com/format.h"
#include "com/safearray.h"
#include "dataset/create_component.h"
#include "dataset/dataset_helpers.h"
#include "framework/category_mgr.h"
#include "framework/string.h"

namespace orvo {
namespace {

constexpr const OLECHAR* kVersionKey = u"Parameters Algorithm Version";
constexpr const OLECHAR* kClsidKey = u"Algorithm CLSID";
constexpr const OLECHAR* kOverridableKey = u"Overridable";
constexpr const OLECHAR* kAvailableKey = u"Available";
constexpr const OLECHAR* kNameKey = u"AlgoName";
constexpr const OLECHAR* kPropertiesKey = u"Algorithm Properties";
constexpr const OLECHAR* kEnabledKey = u"Enabled";
constexpr LONG kCurrentVersion = 2;

BString EntryKey(LONG number) {
  return BString(com::FormatW(u"%d", static_cast<int32_t>(number)));
}

// A new, running algorithm of that class; false when none can be had.
bool CreateAlgorithm(const CLSID& clsid, ComPtr<ILayoutAlgorithm>* algorithm) {
  const HRESULT hr = Guarded([&] { return CreateRunning(clsid, algorithm); });
  return SUCCEEDED(hr) && *algorithm;
}

// The algorithm a stored class identifier text names. Stored parameters come
// from files anyone may hand over, so only registered layout algorithms are made.
bool CreateStoredAlgorithm(const Variant& text, ComPtr<ILayoutAlgorithm>* algorithm) {
  CLSID clsid{};
  if (!IsText(text) || FAILED(CLSIDFromString(text.Get().bstrVal, &clsid))) return false;
  return CategoryMgr::IsClassOf(CATID_LayoutAlgorithms, clsid) && CreateAlgorithm(clsid, algorithm);
}

ComPtr<IPropertySet> PropertySetOf(const Variant& value) {
  ComPtr<IPropertySet> set;
  if (value.Type() == VT_UNKNOWN && value.Get().punkVal) QueryInterfaceAs(value.Get().punkVal, &set);
  return set;
}

// A flag of the current form: VT_BOOL as it is, VT_I2 true when not 0; any
// other type leaves the algorithm's own setting (nullopt).
bool ReadFlag(const Variant& value, VARIANT_BOOL* flag) {
  if (value.Type() == VT_BOOL) {
    *flag = value.Get().boolVal;
  } else if (value.Type() == VT_I2) {
    *flag = value.Get().iVal != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    return false;
  }
  return true;
}

// A flag of the older form, by its 16-bit content: false when 0. Only values
// of integer and Boolean types have one; others leave the setting.
bool ReadOlderFlag(const VARIANT& value, VARIANT_BOOL* flag) {
  SHORT content = 0;
  switch (value.vt) {
    case VT_BOOL: content = value.boolVal; break;
    case VT_I2: case VT_UI2: content = static_cast<SHORT>(value.iVal); break;
    case VT_I1: case VT_UI1: content = value.bVal; break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
      content = static_cast<SHORT>(value.lVal & 0xFFFF);
      break;
    default: return false;
  }
  *flag = content != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return true;
}

LONG CountOf(IPropertySet* set) {
  LONG count = 0;
  return SUCCEEDED(set->get_Count(&count)) ? count : 0;
}

BString ClassIdTextOf(ILayoutAlgorithm* algorithm) {
  BString text;
  if (FAILED(algorithm->get_ClassIDText(text.Put()))) return BString();
  return text;
}

// The algorithms in name order without regard to case; equal names keep the
// order in which they came.
class ByName {
 public:
  void Insert(ComPtr<ILayoutAlgorithm> algorithm) {
    BString name;
    algorithm->get_AlgorithmName(name.Put());
    String key(name.View());
    auto at = sorted_.begin();
    while (at != sorted_.end() && at->first.CompareNoCase(key.View()) <= 0)
      ++at;
    sorted_.emplace(at, std::move(key), std::move(algorithm));
  }
  void AddTo(ILayoutAlgorithmCollection* list) const {
    for (const auto& [name, algorithm] : sorted_)
      list->Add(algorithm.Get());
  }

 private:
  std::vector<std::pair<String, ComPtr<ILayoutAlgorithm>>> sorted_;
};

// Empties `field`, or makes it a new collection.
HRESULT ReadyCollection(ComPtr<ILayoutAlgorithmCollection>* field) {
  if (*field) return (*field)->RemoveAll();
  const HRESULT hr = CreateRunning(CLSID_LayoutAlgorithmCollection, field);
  if (FAILED(hr)) field->Reset();
  return FAILED(hr) ? hr : (*field ? S_OK : E_FAIL);
}

// The stored entries of the current form, in their order.
void ReadCurrentForm(IPropertySet* parameters, ILayoutAlgorithmCollection* list,
                     std::set<std::u16string>* stored) {
  const LONG count = CountOf(parameters);
  for (LONG number = 1; number < count; ++number) {
    Variant value;
    if (FAILED(parameters->GetProperty(EntryKey(number).Get(), value.Put()))) continue;
    ComPtr<IPropertySet> entry = PropertySetOf(value);
    if (!entry) continue;
    const Variant clsid = GetKey(entry.Get(), kClsidKey);
    ComPtr<ILayoutAlgorithm> algorithm;
    if (!CreateStoredAlgorithm(clsid, &algorithm)) continue;
    stored->insert(std::u16string(TextOf(clsid.Get().bstrVal)));
    VARIANT_BOOL flag = VARIANT_FALSE;
    if (ReadFlag(GetKey(entry.Get(), kOverridableKey), &flag)) algorithm->put_Overridable(flag);
    if (ReadFlag(GetKey(entry.Get(), kAvailableKey), &flag)) algorithm->put_Available(flag);
    const Variant name = GetKey(entry.Get(), kNameKey);
    if (IsText(name)) algorithm->put_AlgorithmName(name.Get().bstrVal);
    if (ComPtr<IPropertySet> own = PropertySetOf(GetKey(entry.Get(), kPropertiesKey))) {
      algorithm->putref_PropertySet(own.Get());
    }
    list->Add(algorithm.Get());
  }
}

// The settings of an older entry: its flags and name set on the algorithm, its
// parameters copied into a new property set the algorithm takes.
void ReadOlderSettings(IPropertySet* settings, ILayoutAlgorithm* algorithm) {
  ComPtr<IPropertySet> parameters;
  if (FAILED(NewPropertySet(&parameters))) return;
  Variant names, values;
  if (SUCCEEDED(settings->GetAllProperties(names.Put(), values.Put())) &&
      (names.Type() & VT_ARRAY) && (values.Type() & VT_ARRAY)) {
    SAFEARRAY* nameArray = names.Get().parray;
    SAFEARRAY* valueArray = values.Get().parray;
    LONG low = 0, high = -1;
    SafeArrayGetLBound(nameArray, 1, &low);
    SafeArrayGetUBound(nameArray, 1, &high);
    for (LONG at = low; at <= high; ++at) {
      BString name;
      Variant value;
      if (FAILED(SafeArrayGetElement(nameArray, &at, name.Put())) ||
          FAILED(SafeArrayGetElement(valueArray, &at, value.Put()))) {
        continue;
      }
      VARIANT_BOOL flag = VARIANT_FALSE;
      const std::u16string_view key = name.View();
      if (key == kEnabledKey) {
        if (ReadOlderFlag(value.Get(), &flag)) algorithm->put_Available(flag);
      } else if (key == kOverridableKey) {
        if (ReadOlderFlag(value.Get(), &flag)) algorithm->put_Overridable(flag);
      } else if (key == kNameKey) {
        if (IsText(value)) algorithm->put_AlgorithmName(value.Get().bstrVal);
      } else {
        parameters->SetProperty(name.Get(), value.Get());
      }
    }
  }
  algorithm->putref_PropertySet(parameters.Get());
}

void ReadOlderForm(IPropertySet* parameters, ILayoutAlgorithmCollection* list,
                   std::set<std::u16string>* stored) {
  const LONG count = CountOf(parameters);
  for (LONG number = 1; number <= count / 2; ++number) {
    Variant clsid;
    if (FAILED(parameters->GetProperty(EntryKey(number).Get(), clsid.Put()))) continue;
    ComPtr<ILayoutAlgorithm> algorithm;
    if (!CreateStoredAlgorithm(clsid, &algorithm)) continue;
    Variant settingsValue;
    if (FAILED(parameters->GetProperty(clsid.Get().bstrVal, settingsValue.Put()))) continue;
    ComPtr<IPropertySet> settings = PropertySetOf(settingsValue);
    if (!settings) continue;
    stored->insert(std::u16string(TextOf(clsid.Get().bstrVal)));
    ReadOlderSettings(settings.Get(), algorithm.Get());
    list->Add(algorithm.Get());
  }
}

// The entry of one algorithm, or null when one of its getters fails.
ComPtr<IPropertySet> EntryOf(ILayoutAlgorithm* algorithm) {
  ComPtr<IPropertySet> own;
  BString clsid, name;
  VARIANT_BOOL overridable = VARIANT_FALSE, available = VARIANT_FALSE;
  if (FAILED(algorithm->get_PropertySet(own.Put())) ||
      FAILED(algorithm->get_ClassIDText(clsid.Put())) ||
      FAILED(algorithm->get_Overridable(&overridable)) ||
      FAILED(algorithm->get_Available(&available)) ||
      FAILED(algorithm->get_AlgorithmName(name.Put()))) {
    return nullptr;
  }
  const PropertyKey keys[] = {
      {kClsidKey, Variant(clsid.View())},
      {kOverridableKey, Variant(overridable != VARIANT_FALSE)},
      {kAvailableKey, Variant(available != VARIANT_FALSE)},
      {kNameKey, Variant(name.View())},
      {kPropertiesKey, Variant(static_cast<IUnknown*>(own.Get()))},
  };
  ComPtr<IPropertySet> entry;
  if (FAILED(WriteNewPropertySet(keys, entry.Put()))) return nullptr;
  return entry;
}

// Fills `copy` with fresh algorithms of the classes of `source`, holding the
// same parameter objects and flags; one whose class gives no instance is left out.
void CopyAlgorithms(IUnknown* source, ILayoutAlgorithmCollection* copy) {
  ComPtr<ILayoutAlgorithmCollection> list;
  if (FAILED(QueryInterfaceAs(source, &list)) || !list) return;
  list->Reset();
  ComPtr<ILayoutAlgorithm> algorithm;
  while (list->Next(algorithm.Put()) == S_OK && algorithm) {
    CLSID clsid{};
    ComPtr<IPropertySet> parameters;
    VARIANT_BOOL available = VARIANT_TRUE, overridable = VARIANT_TRUE;
    const BString text = ClassIdTextOf(algorithm.Get());
    algorithm->get_PropertySet(parameters.Put());
    algorithm->get_Available(&available);
    algorithm->get_Overridable(&overridable);
    ComPtr<ILayoutAlgorithm> fresh;
    if (!text.Get() || FAILED(CLSIDFromString(text.Get(), &clsid)) ||
        !CreateAlgorithm(clsid, &fresh)) {
      continue;
    }
    fresh->putref_PropertySet(parameters.Get());
    fresh->put_Available(available);
    fresh->put_Overridable(overridable);
    copy->Add(fresh.Get());
  }
}

// Hands out `list`, built first by `build` when there is none; null when it
// cannot be built.
template <class Build>
HRESULT HandOutList(const ComPtr<ILayoutAlgorithmCollection>& list, Build build, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!list) Guarded(build);
  if (list) *out = ComPtr<IUnknown>(list.Get()).Detach();
  return S_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// The member operations

HRESULT SchematicDiagramClass::SaveAlgorithmList() {
  ComPtr<IPropertySet> parameters;
  HRESULT hr = NewPropertySet(&parameters);
  if (FAILED(hr)) return hr;
  hr = SetKey(parameters.Get(), kVersionKey, Variant(kCurrentVersion).Get());
  if (FAILED(hr)) return hr;
  if (algorithms_) {
    LONG number = 1;
    algorithms_->Reset();
    ComPtr<ILayoutAlgorithm> algorithm;
    while (algorithms_->Next(algorithm.Put()) == S_OK && algorithm) {
      // An algorithm that cannot tell its settings is left out.
      ComPtr<IPropertySet> entry = EntryOf(algorithm.Get());
      if (entry && SUCCEEDED(parameters->SetProperty(
                       EntryKey(number).Get(), Variant(static_cast<IUnknown*>(entry.Get())).Get()))) {
        ++number;
      }
    }
  }
  algorithmParameters_ = std::move(parameters);
  return S_OK;
}

HRESULT SchematicDiagramClass::LoadAlgorithmList() {
  HRESULT hr = ReadyCollection(&algorithms_);
  if (FAILED(hr)) return hr;
  std::set<std::u16string> stored;
  if (algorithmParameters_) {
    const Variant version = GetKey(algorithmParameters_.Get(), kVersionKey);
    if (version.Type() == VT_I4 && version.Get().lVal >= kCurrentVersion) {
      ReadCurrentForm(algorithmParameters_.Get(), algorithms_.Get(), &stored);
    } else {
      ReadOlderForm(algorithmParameters_.Get(), algorithms_.Get(), &stored);
    }
  }
  // Then the algorithms every template offers that were not stored, by name.
  ByName offered;
  CategoryMgr category(CATID_TemplateLayoutAlgorithms);
  category.Reset();
  ComPtr<ILayoutAlgorithm> algorithm;
  while (category.CreateNext(&algorithm)) {
    const BString text = ClassIdTextOf(algorithm.Get());
    if (stored.count(std::u16string(text.View())) == 0) offered.Insert(std::move(algorithm));
    algorithm.Reset();
  }
  offered.AddTo(algorithms_.Get());
  return S_OK;
}

HRESULT SchematicDiagramClass::LoadAvailableAlgorithms() {
  HRESULT hr = ReadyCollection(&availableAlgorithms_);
  if (FAILED(hr)) return hr;
  ByName every;
  CategoryMgr category(CATID_LayoutAlgorithms);
  category.Reset();
  ComPtr<ILayoutAlgorithm> algorithm;
  while (category.CreateNext(&algorithm)) {
    every.Insert(std::move(algorithm));
    algorithm.Reset();
  }
  every.AddTo(availableAlgorithms_.Get());
  return S_OK;
}

HRESULT SchematicDiagramClass::RebuildAlgorithmsCopy() {
  HRESULT hr = ReadyCollection(&algorithmsCopy_);
  if (FAILED(hr)) return hr;
  ComPtr<IUnknown> source;
  get_SchematicAlgorithms(source.Put());
  CopyAlgorithms(source.Get(), algorithmsCopy_.Get());
  return S_OK;
}

HRESULT SchematicDiagramClass::RebuildAvailableAlgorithmsCopy() {
  HRESULT hr = ReadyCollection(&availableAlgorithmsCopy_);
  if (FAILED(hr)) return hr;
  ComPtr<IUnknown> source;
  get_AvailableSchematicAlgorithms(source.Put());
  CopyAlgorithms(source.Get(), availableAlgorithmsCopy_.Get());
  return S_OK;
}

// ---------------------------------------------------------------------------
// ISchematicDiagramClass, ISchematicDiagramClassImpl

HRESULT SchematicDiagramClass::putref_SchematicAlgorithm(ILayoutAlgorithm* algorithm) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  algorithm_.Assign(algorithm);
  return S_OK;
}

HRESULT SchematicDiagramClass::get_SchematicAlgorithms(IUnknown** algorithms) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  return HandOutList(algorithms_, [&] { return LoadAlgorithmList(); }, algorithms);
}

HRESULT SchematicDiagramClass::putref_SchematicAlgorithms(IUnknown* algorithms) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  ComPtr<ILayoutAlgorithmCollection> list;
  if (algorithms && (FAILED(QueryInterfaceAs(algorithms, &list)) || !list)) return E_INVALIDARG;
  algorithms_ = std::move(list);
  return Guarded([&] {
    if (algorithmsCopy_) RebuildAlgorithmsCopy();
    SaveAlgorithmList();
    return S_OK;
  });
}

HRESULT SchematicDiagramClass::get_AvailableSchematicAlgorithms(IUnknown** algorithms) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  return HandOutList(availableAlgorithms_, [&] { return LoadAvailableAlgorithms(); }, algorithms);
}

HRESULT SchematicDiagramClass::putref_AvailableSchematicAlgorithms(IUnknown* algorithms) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  ComPtr<ILayoutAlgorithmCollection> list;
  if (algorithms && (FAILED(QueryInterfaceAs(algorithms, &list)) || !list)) return E_INVALIDARG;
  // Memory only: the available list is never stored.
  availableAlgorithms_ = std::move(list);
  return Guarded([&] {
    if (availableAlgorithmsCopy_) RebuildAvailableAlgorithmsCopy();
    return S_OK;
  });
}

HRESULT SchematicDiagramClass::putref_AlgorithmParameters(IPropertySet* parameters) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  algorithmParameters_.Assign(parameters);
  return S_OK;
}

HRESULT SchematicDiagramClass::get_SchematicAlgorithmsCopy(IUnknown** algorithms) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  return HandOutList(algorithmsCopy_, [&] { return RebuildAlgorithmsCopy(); }, algorithms);
}

HRESULT SchematicDiagramClass::get_AvailableSchematicAlgorithmsCopy(IUnknown** algorithms) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  return HandOutList(availableAlgorithmsCopy_, [&] { return RebuildAvailableAlgorithmsCopy(); },
                     algorithms);
}

}  // namespace orvo
