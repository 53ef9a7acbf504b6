/*
 * Stores named values in a vector that keeps their order, with a hash index beside it once the set
 * outgrows a short walk. Lookups by name go through Find, and changes to the entries must keep the
 * index in step, since it stores positions in the vector. Load and Clone fill a second set through
 * SetProperty, so they follow the same rules for names and copies as a caller does. The dirty flag
 * is set by changes and cleared by a successful Load or by a Save that asks for it.
 */
#include "host/geodatabase/property_set.h"
#include "host/geodatabase/arguments.h"

#include "com/safearray.h"
#include "com/text.h"
#include "framework/stream_io.h"
#include "framework/string.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geodatabase/value_stream.h"
#include "host/geodatabase/variant_equality.h"

namespace host::geodatabase {

namespace {

const com::ClassRegistration<PropertySet> kRegistration(CLSID_PropertySet);

constexpr char kMagic[4] = {'O', 'P', 'S', 'T'};
constexpr uint16_t kVersion = 1;

std::u16string_view NameOf(BSTR name) {
  return TextOf(name);
}

}  // namespace

// The entry count alone decides which way is taken: up to 8 entries are compared one by one, and
// from 9 on the index is trusted fully. An entry missing from the index would then not be found,
// even though it is in the vector.
ptrdiff_t PropertySet::Find(std::u16string_view name) const {
  if (entries_.size() <= kWalkedEntries) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (com::CompareNoCase(entries_[i].name.View(), name) == 0) return static_cast<ptrdiff_t>(i);
    }
    return -1;
  }
  // The index holds upper-cased names, so the name sought must be upper-cased in the same way.
  const auto found = positions_.find(com::ToUpper(name));
  return found == positions_.end() ? -1 : static_cast<ptrdiff_t>(found->second);
}

// Rebuilds from nothing, and leaves the index empty when the entries are few enough to be walked.
void PropertySet::Reindex() {
  positions_.clear();
  if (entries_.size() <= kWalkedEntries) return;
  for (size_t i = 0; i < entries_.size(); ++i) {
    positions_.emplace(com::ToUpper(entries_[i].name.View()), i);
  }
}

HRESULT PropertySet::SetProperty(BSTR name, VARIANT value) {
  return Guarded([&] {
    Variant copy;
    // The copy is made before the set is touched, so a value that cannot be copied changes
    // nothing.
    const HRESULT hr = VariantCopyInd(copy.Put(), &value);
    if (FAILED(hr)) return hr;
    const ptrdiff_t at = Find(NameOf(name));
    if (at >= 0) {
      entries_[static_cast<size_t>(at)].value = std::move(copy);
    } else {
      entries_.push_back({BString(NameOf(name)), std::move(copy)});
      try {
        // The ninth entry is the first to need an index, so all nine are indexed at once. The
        // tenth adds just its own name, with position 9.
        if (entries_.size() == kWalkedEntries + 1) {
          Reindex();
        } else if (entries_.size() > kWalkedEntries) {
          positions_.emplace(com::ToUpper(NameOf(name)), entries_.size() - 1);
        }
      } catch (...) {
        // A failed emplace leaves the index as it was; a failed first index
        // is dropped, the entries walked again.
        entries_.pop_back();
        if (entries_.size() <= kWalkedEntries) positions_.clear();
        throw;
      }
    }
    dirty_ = true;
    return S_OK;
  });
}

HRESULT PropertySet::GetProperty(BSTR name, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  return Guarded([&] {
    const ptrdiff_t at = Find(NameOf(name));
    if (at < 0) return E_FAIL;
    return entries_[static_cast<size_t>(at)].value.CopyTo(value);
  });
}

HRESULT PropertySet::RemoveProperty(BSTR name) {
  return Guarded([&] {
    const ptrdiff_t at = Find(NameOf(name));
    // Removing a name that is not there succeeds with S_FALSE and does not make the set dirty.
    if (at < 0) return S_FALSE;
    entries_.erase(entries_.begin() + at);
    // Erasing moves every later entry down by one, so the stored positions no longer fit. Going
    // from 9 entries to 8 drops the index.
    Reindex();
    dirty_ = true;
    return S_OK;
  });
}

HRESULT PropertySet::get_Count(LONG* count) {
  if (!count) return E_POINTER;
  *count = static_cast<LONG>(entries_.size());
  return S_OK;
}

HRESULT PropertySet::GetAllProperties(VARIANT* names, VARIANT* values) {
  if (!names || !values) return E_POINTER;
  VariantInit(names);
  VariantInit(values);
  return Guarded([&] {
    const auto count = static_cast<ULONG>(entries_.size());
    SAFEARRAY* nameArray = SafeArrayCreateVector(VT_BSTR, 0, count);
    SAFEARRAY* valueArray = SafeArrayCreateVector(VT_VARIANT, 0, count);
    HRESULT hr = nameArray && valueArray ? S_OK : E_OUTOFMEMORY;
    for (LONG i = 0; SUCCEEDED(hr) && i < static_cast<LONG>(count); ++i) {
      const Entry& entry = entries_[static_cast<size_t>(i)];
      // SafeArrayPutElement stores a copy of the string, and below of the variant, so the arrays
      // stay valid when the set changes later.
      hr = SafeArrayPutElement(nameArray, &i, entry.name.Get() ? entry.name.Get() : nullptr);
      if (SUCCEEDED(hr)) {
        hr = SafeArrayPutElement(valueArray, &i, const_cast<VARIANT*>(&entry.value.Get()));
      }
    }
    // Until both arrays are complete they belong to this method. Destroying them also frees the
    // elements already copied, and both results stay empty.
    if (FAILED(hr)) {
      if (nameArray) SafeArrayDestroy(nameArray);
      if (valueArray) SafeArrayDestroy(valueArray);
      return hr;
    }
    // From here on the caller owns the arrays and frees them by clearing the two variants. Equal
    // indexes in them belong to the same property.
    names->vt = VT_ARRAY | VT_BSTR;
    names->parray = nameArray;
    values->vt = VT_ARRAY | VT_VARIANT;
    values->parray = valueArray;
    return S_OK;
  });
}

HRESULT PropertySet::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_PropertySet;
  return S_OK;
}

HRESULT PropertySet::IsDirty() {
  return dirty_ ? S_OK : S_FALSE;
}

HRESULT PropertySet::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  return Guarded([&] {
    bool known = false;
    uint32_t count = 0;
    HRESULT hr = ReadFormHead(stream, kMagic, kVersion, &known);
    if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &count);
    // Read errors are dealt with before the form is judged, so a stream too short for head and
    // count is reported as ending early and not as an unknown version.
    if (FAILED(hr)) return ReportError(hr, u"The property set's stream ends early");
    if (!known) {
      return ReportError(GDB_E_CORRUPT,
                         u"The stream does not hold a property set of a known version");
    }
    PropertySet read;  // built aside, so a failure leaves this set as it was
    for (uint32_t i = 0; i < count; ++i) {
      String name;
      Variant value;
      hr = name.ReadFromStream(stream);
      if (SUCCEEDED(hr)) hr = ReadVariant(stream, value.Put());
      if (FAILED(hr))
        return ReportError(hr, u"A property of the stored property set cannot be read");
      BString key(name.View());
      // SetProperty also builds the index and merges repeated names: a stored "A" = 1 followed by
      // "a" = 2 becomes one entry "A" with the value 2.
      hr = read.SetProperty(key.Get(), value.Get());
      if (FAILED(hr)) return hr;
    }
    // Entries and index move together, as the positions are only right for the vector they were
    // built from.
    entries_ = std::move(read.entries_);
    positions_ = std::move(read.positions_);
    dirty_ = false;
    return S_OK;
  });
}

HRESULT PropertySet::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  return Guarded([&] {
    HRESULT hr = WriteFormHead(stream, kMagic, kVersion);
    if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, static_cast<uint32_t>(entries_.size()));
    for (const Entry& entry : entries_) {
      if (SUCCEEDED(hr)) hr = String(entry.name.View()).WriteToStream(stream);
      if (SUCCEEDED(hr)) hr = WriteVariant(stream, entry.value.Get());
    }
    // A failed save leaves the set dirty, so that the change is not taken as stored.
    if (SUCCEEDED(hr) && clearDirty) dirty_ = false;
    return hr;
  });
}

HRESULT PropertySet::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  return Guarded([&] {
    ComPtr<MemoryBlobStream> measure;
    HRESULT hr = com::MakeObject(&measure);
    // The size is found by a real save into memory, which makes it exact but as costly as saving.
    // FALSE keeps this trial from clearing the dirty flag.
    if (SUCCEEDED(hr)) hr = Save(measure.Get(), FALSE);
    if (SUCCEEDED(hr)) size->QuadPart = measure->Bytes().size();
    return hr;
  });
}

HRESULT PropertySet::Clone(IClone** clone) {
  if (!clone) return E_POINTER;
  *clone = nullptr;
  return Guarded([&] {
    ComPtr<PropertySet> copy;
    HRESULT hr = com::MakeObject(&copy);
    if (FAILED(hr)) return hr;
    for (const Entry& entry : entries_) {
      Variant value;
      hr = CloneValue(entry.value.Get(), &value);
      if (SUCCEEDED(hr)) hr = copy->SetProperty(entry.name.Get(), value.Get());
      if (FAILED(hr)) return hr;
    }
    // SetProperty marked the copy as dirty while filling it; a fresh clone starts unchanged.
    copy->dirty_ = false;
    *clone = static_cast<IClone*>(copy.Detach());
    return S_OK;
  });
}

HRESULT PropertySet::IsEqual(IClone* other, VARIANT_BOOL* equal) {
  if (!equal) return E_POINTER;
  *equal = VARIANT_FALSE;
  if (!other) return E_POINTER;
  return Guarded([&] {
    ComPtr<IPropertySet> set;
    // An object that is no property set is simply unequal: the call succeeds and the answer stays
    // false.
    if (FAILED(QueryInterfaceAs(other, &set))) return S_OK;
    LONG count = 0;
    HRESULT hr = set->get_Count(&count);
    if (FAILED(hr)) return hr;
    // Names are unique within a set, so with equal counts it is enough to find each of our names
    // in the other set; no second pass the other way is needed.
    if (static_cast<size_t>(count) != entries_.size()) return S_OK;
    for (const Entry& entry : entries_) {
      Variant theirs;
      if (FAILED(set->GetProperty(entry.name.Get(), theirs.Put()))) return S_OK;
      if (!ValuesEqual(entry.value.Get(), theirs.Get())) return S_OK;
    }
    *equal = VARIANT_TRUE;
    return S_OK;
  });
}

}  // namespace host::geodatabase
