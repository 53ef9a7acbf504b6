/*
 * Reads single values out of stored schematic rows and out of the property sets held in their
 * "BLOBS" column. The public readers mostly just choose a column name or a blob key and hand the
 * work to a few private helpers, which check the arguments, call the storage readers and pass the
 * result out. Blob values take two steps: the caller first gets the property set from the row,
 * then passes it to the readers that take `blobs`. Success codes such as S_FALSE are folded into
 * S_OK, so a caller recognises an absent value by the null output or by its own preset. Nothing is
 * kept between calls.
 */
#include "helpers/row_readers.h"

#include "com/com_ptr.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "interfaces/table_layouts.h"
#include "storage/stored_values.h"

namespace {

using storage::FindRowField;

// The output pointer is tested before the row, so a call with both null answers E_POINTER. Nothing
// is written here; helpers that must clear the output do so themselves.
template <class Out>
HRESULT CheckArguments(IRow* row, Out* out) {
  if (!out) return E_POINTER;
  return row ? S_OK : E_INVALIDARG;
}

// The output is deliberately not cleared: the caller's preset has to survive a NULL column, and it
// also stays when the row is null or the field is not found.
HRESULT ReadLongField(IRow* row, const char16_t* name, LONG* value) {
  HRESULT hr = CheckArguments(row, value);
  LONG index = -1;
  if (SUCCEEDED(hr)) hr = FindRowField(row, name, &index);
  if (SUCCEEDED(hr)) hr = storage::ReadLong(row, index, value);
  // Success codes other than S_OK stop here, so public callers can compare with S_OK.
  return FAILED(hr) ? hr : S_OK;
}

// Finds the field `name` and reads it with `read(row, index, &held)` (one of the
// stored-value readers), handing out what was read; `*out` is null on failure.
template <class Held, class Out, class Read>
HRESULT ReadHeldField(IRow* row, const char16_t* name, Out** out, Read&& read) {
  // The check comes before the clearing, but its result is acted on later, so a null row still
  // leaves `*out` null rather than untouched.
  HRESULT hr = CheckArguments(row, out);
  if (out) *out = nullptr;
  LONG index = -1;
  // `held` owns whatever the reader produces. On failure its destructor releases it, and only the
  // Detach on success passes ownership to the caller.
  Held held;
  if (SUCCEEDED(hr)) hr = FindRowField(row, name, &index);
  if (SUCCEEDED(hr)) hr = read(row, index, &held);
  if (FAILED(hr)) return hr;
  *out = held.Detach();
  // A reader's S_FALSE becomes S_OK; the null left in `*out` then stands for the absent value.
  return S_OK;
}

// BString holds the text until it is detached, so the caller receives a BSTR to free with
// SysFreeString.
HRESULT ReadTextField(IRow* row, const char16_t* name, BSTR* text) {
  return ReadHeldField<BString>(row, name, text, storage::ReadText);
}

// The object handed out carries one reference, which the caller must release.
HRESULT ReadUidField(IRow* row, const char16_t* name, IUID** uid) {
  return ReadHeldField<ComPtr<IUID>>(row, name, uid, storage::ReadUid);
}

// `emptyWhenNull`: a NULL column gives an empty property set instead of none.
HRESULT ReadPropertySetField(IRow* row, const char16_t* name, bool emptyWhenNull,
                             IPropertySet** set) {
  // The lambda wraps the storage reader because the NULL case needs a decision before
  // ReadHeldField detaches the result.
  return ReadHeldField<ComPtr<IPropertySet>>(
      row, name, set, [&](IRow* from, LONG index, ComPtr<IPropertySet>* read) {
        const HRESULT hr = storage::ReadPropertySet(from, index, read);
        // S_FALSE marks a NULL column. Without this Reset, a caller that asked for null would
        // receive the set that stands in for the missing one.
        if (hr == S_FALSE && !emptyWhenNull) read->Reset();
        return hr;
      });
}

// Reads an object from a blob property set as interface I, which is deduced from the caller's
// output pointer. An absent key ends in S_OK with a null object, so callers have to test the
// pointer as well as the result.
template <class I>
HRESULT ReadBlobObject(IPropertySet* blobs, const OLECHAR* key, I** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!blobs) return E_INVALIDARG;
  ComPtr<I> read;
  // Reading into a local first keeps `*object` null if the storage reader fails after producing
  // something.
  const HRESULT hr = storage::ReadObjectProperty(blobs, key, &read);
  if (FAILED(hr)) return hr;
  *object = read.Detach();
  return S_OK;
}

// Has three outcomes: a text, S_OK with a null BSTR when the key is absent or its value is null or
// empty, and an error for a value of another type. No conversion is tried, so a stored number is
// refused rather than turned into digits.
HRESULT ReadBlobText(IPropertySet* blobs, const OLECHAR* key, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  if (!blobs) return E_INVALIDARG;
  Variant value;
  const HRESULT hr = storage::ReadProperty(blobs, key, &value);
  // A success code other than S_OK means there is no value under the key, which is not an error
  // for the caller.
  if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
  if (value.Type() == VT_NULL || value.Type() == VT_EMPTY) return S_OK;
  // The type has to be settled before `bstrVal` is read, because that member shares its storage
  // with the other members of the VARIANT.
  if (value.Type() != VT_BSTR) return storage::ReportWrongProperty(key);
  *text = SysAllocStringLen(value.Get().bstrVal, SysStringLen(value.Get().bstrVal));
  // A stored text of length 0 still allocates a BSTR, so an empty text comes back non-null and
  // differs from an absent one.
  return *text ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// ---------------------------------------------------------------------------
// "SCH%d_DATASRC"

HRESULT GetDataSourceID(IRow* row, LONG* id) {
  return ReadLongField(row, u"ID", id);
}
HRESULT GetDataSourceName(IRow* row, BSTR* name) {
  return ReadTextField(row, u"NAME", name);
}
HRESULT GetDataSourceLabel(IRow* row, BSTR* label) {
  return ReadTextField(row, u"LABEL", label);
}
HRESULT GetDataSourceCLSID(IRow* row, IUID** clsid) {
  return ReadUidField(row, u"CLSID", clsid);
}

// Hands out the raw connection bytes as a stream; nothing here interprets them.
HRESULT GetDataSourceBlobConnection(IRow* row, IMemoryBlobStream** connection) {
  return ReadHeldField<ComPtr<IMemoryBlobStream>>(row, u"CONNECTION", connection,
                                                  storage::ReadBlob);
}

// ---------------------------------------------------------------------------
// "SCH%d_DIACLASS"

HRESULT GetDiagramClassName(IRow* row, BSTR* name) {
  return ReadTextField(row, u"NAME", name);
}
HRESULT GetDiagramClassCreationName(IRow* row, BSTR* name) {
  return ReadTextField(row, u"CREATIONNAME", name);
}
HRESULT GetDiagramClassID(IRow* row, LONG* id) {
  return ReadLongField(row, u"ID", id);
}
HRESULT GetDiagramClassParentID(IRow* row, LONG* id) {
  return ReadLongField(row, u"PARENTID", id);
}
HRESULT GetDiagramClassDataSourceID(IRow* row, LONG* id) {
  return ReadLongField(row, u"DATASOURCEID", id);
}
HRESULT GetDiagramClassBuilderCLSID(IRow* row, IUID** clsid) {
  return ReadUidField(row, u"BUILDERCLSID", clsid);
}
HRESULT GetDiagramClassAlgorithmCLSID(IRow* row, IUID** clsid) {
  return ReadUidField(row, u"ALGORITHMCLSID", clsid);
}
// Passes true for `emptyWhenNull`, so the result can go straight into the blob readers below,
// which refuse a null property set with E_INVALIDARG.
HRESULT GetDiagramClassBlobPropertySet(IRow* row, IPropertySet** blobs) {
  return ReadPropertySetField(row, u"BLOBS", true, blobs);
}
HRESULT GetDiagramClassQueryPropertySet(IPropertySet* blobs, IPropertySet** query) {
  return ReadBlobObject(blobs, orvo::kBlobQueryKey, query);
}
HRESULT GetDiagramClassBuilderPropertySet(IPropertySet* blobs, IPropertySet** builder) {
  return ReadBlobObject(blobs, orvo::kBlobBuilderKey, builder);
}
HRESULT GetDiagramClassAttributesPropertySet(IPropertySet* blobs, IPropertySet** attributes) {
  return ReadBlobObject(blobs, orvo::kBlobAttributesKey, attributes);
}
HRESULT GetDiagramClassAlgorithmPropertySet(IPropertySet* blobs, IPropertySet** algorithm) {
  return ReadBlobObject(blobs, orvo::kBlobAlgorithmKey, algorithm);
}
HRESULT GetDiagramClassAlgorithmParametersPropertySet(IPropertySet* blobs,
                                                      IPropertySet** parameters) {
  return ReadBlobObject(blobs, orvo::kBlobAlgorithmParametersKey, parameters);
}
// Asks for IUnknown only, so the kind of object stored is not checked here; the caller has to
// query for the interface it needs.
HRESULT GetDiagramClassLayerTemplate(IPropertySet* blobs, IUnknown** layerTemplate) {
  return ReadBlobObject(blobs, orvo::kBlobLayerTemplateKey, layerTemplate);
}
HRESULT GetDiagramClassSpatialReference(IPropertySet* blobs, ISpatialReference** reference) {
  return ReadBlobObject(blobs, orvo::kBlobSpatialReferenceKey, reference);
}
HRESULT GetDiagramClassDefaultNodeClassName(IPropertySet* blobs, BSTR* name) {
  return ReadBlobText(blobs, orvo::kBlobDefaultNodeClassNameKey, name);
}

// Unlike the readers of row numbers, this one sets its output before reading, so an absent key and
// a failure both leave VARIANT_FALSE.
HRESULT GetDiagramClassAlwaysLoadDiagrams(IPropertySet* blobs, VARIANT_BOOL* alwaysLoad) {
  if (!alwaysLoad) return E_POINTER;
  *alwaysLoad = VARIANT_FALSE;
  if (!blobs) return E_INVALIDARG;
  Variant value;
  HRESULT hr = storage::ReadProperty(blobs, orvo::kBlobAlwaysLoadDiagramsKey, &value);
  if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
  // Anything that converts to a boolean is accepted, not only a stored VT_BOOL: a stored number 1
  // reads as true and 0 as false.
  if (FAILED(value.ChangeType(VT_BOOL))) {
    return storage::ReportWrongProperty(orvo::kBlobAlwaysLoadDiagramsKey);
  }
  *alwaysLoad = value.Get().boolVal ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// ---------------------------------------------------------------------------
// "SCH%d_ELTCLASS"

HRESULT GetElementClassName(IRow* row, BSTR* name) {
  return ReadTextField(row, u"NAME", name);
}
HRESULT GetElementClassCreationName(IRow* row, BSTR* name) {
  return ReadTextField(row, u"CREATIONNAME", name);
}
HRESULT GetElementClassID(IRow* row, LONG* id) {
  return ReadLongField(row, u"ID", id);
}
// The stored number is passed on as it is; it is not checked against the known element types.
HRESULT GetElementClassType(IRow* row, LONG* elementType) {
  return ReadLongField(row, u"ELEMENTTYPE", elementType);
}
HRESULT GetElementClassParentID(IRow* row, LONG* id) {
  return ReadLongField(row, u"PARENTID", id);
}
HRESULT GetElementClassDataSourceID(IRow* row, LONG* id) {
  return ReadLongField(row, u"DATASOURCEID", id);
}
HRESULT GetElementClassAssociatedObjectClassID(IRow* row, LONG* id) {
  return ReadLongField(row, u"ASSOCIATEDOCID", id);
}
HRESULT GetElementClassAssociatedDataSourceID(IRow* row, LONG* id) {
  return ReadLongField(row, u"ASSOCIATEDDSID", id);
}
HRESULT GetElementClassRelationManagerCLSID(IRow* row, IUID** clsid) {
  return ReadUidField(row, u"RELATIONCLSID", clsid);
}
// As for templates, a NULL column yields an empty set, so the element-class blob readers can be
// called on it without a null test.
HRESULT GetElementClassBlobPropertySet(IRow* row, IPropertySet** blobs) {
  return ReadPropertySetField(row, u"BLOBS", true, blobs);
}
HRESULT GetElementClassQueryPropertySet(IPropertySet* blobs, IPropertySet** query) {
  return ReadBlobObject(blobs, orvo::kBlobQueryKey, query);
}
HRESULT GetElementClassBuilderPropertySet(IPropertySet* blobs, IPropertySet** builder) {
  return ReadBlobObject(blobs, orvo::kBlobBuilderKey, builder);
}
HRESULT GetElementClassAttributesPropertySet(IPropertySet* blobs, IPropertySet** attributes) {
  return ReadBlobObject(blobs, orvo::kBlobAttributesKey, attributes);
}
HRESULT GetElementClassDisconnectedAssociatedClassName(IPropertySet* blobs, BSTR* name) {
  return ReadBlobText(blobs, orvo::kBlobDisconnectedClassNameKey, name);
}

// ---------------------------------------------------------------------------
// "SCH%dR_"

HRESULT GetBuilderRuleID(IRow* row, LONG* id) {
  return ReadLongField(row, u"ID", id);
}
HRESULT GetBuilderRuleOrderNumber(IRow* row, LONG* order) {
  return ReadLongField(row, u"ORDERNUMBER", order);
}
HRESULT GetBuilderRuleCLSID(IRow* row, IUID** clsid) {
  return ReadUidField(row, u"CLSID", clsid);
}
// Passes false for `emptyWhenNull`: a rule without stored properties gives null, which the caller
// can tell apart from a rule whose stored set is empty.
HRESULT GetBuilderRulePropertySet(IRow* row, IPropertySet** properties) {
  return ReadPropertySetField(row, u"PROPERTYSET", false, properties);
}

HRESULT GetBuilderRuleActiveState(IRow* row, bool* active) {
  // Checked here because ReadLongField is given the local `stored` and would not notice a null
  // `active`.
  if (!active) return E_POINTER;
  // The preset decides the NULL case: a rule whose "ACTIVE" column is NULL leaves this 1 in place
  // and counts as active.
  LONG stored = 1;
  const HRESULT hr = ReadLongField(row, u"ACTIVE", &stored);
  // Any number but 0 means active. On failure `*active` keeps the caller's value.
  if (SUCCEEDED(hr)) *active = stored != 0;
  return hr;
}
