// The class query of an object class: its settings with the parent fall-back,
// its stored form, the parameter text, the cursor kept over its result and the
// reading of field values for schematic objects.
//
// The stored texts are lists of names (framework/escaped_list.h): the field
// ids joined by ",", the parameters joined by "," with ":" after a name whose
// value goes unquoted. A "," inside a field-id name, and a "," or ":" inside a
// parameter name, is written with a backslash before it, so every name comes
// back whole; texts written before the escapes read as they always did. Two
// cases the form cannot carry: a name ending in a backslash followed by a
// separator, and a single quoted parameter with an empty name (its text is
// empty, which reads as no parameter).
#include "classes/property_keys.h"
#include "classes/query_text.h"
#include "classes/schematic_object_class.h"
#include "classes/stored_version.h"
#include "com/safearray.h"
#include "dataset/dataset_helpers.h"
#include "dataset/name_utilities.h"
#include "dataset/schematic_dataset.h"
#include "frame/safe_array.h"
#include "framework/create_instance.h"
#include "framework/escaped_list.h"
#include "framework/variant.h"
#include "helpers/conversions.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/ids.h"
#include "interfaces/class_ids.h"
#include "interfaces/dataset_context.h"
#include "interfaces/elements.h"
#include "interfaces/enumerators.h"
#include "interfaces/features.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

constexpr std::u16string_view kFieldIdSeparator = u",";

constexpr const OLECHAR* kQueryVersionKey = u"QueryVersion";
constexpr const OLECHAR* kQueryDataSourceKey = u"QueryDataSource";
constexpr const OLECHAR* kQuerySqlKey = u"QuerySQLRequest";
constexpr const OLECHAR* kQueryParametersKey = u"QueryParameters";
constexpr const OLECHAR* kQueryFieldIdsKey = u"QueryFieldIds";
constexpr const OLECHAR* kQueryEvaluationModeKey = u"QueryEvaluationMode";
// The version get_QueryPropertySet writes and the highest one ReadQueryPropertySet takes. A stored
// set with a greater number is refused with E_FAIL, so raising this makes new sets unreadable to
// code that still has the lower value.
constexpr SHORT kQueryVersion = 1;

// The inverse of ParseQueryParameters for the stored form. The helper is told which entry is the
// first by its index, not by the text being empty so far.
String ParameterText(const SimpleArray<FlaggedNameEntry*, 3>& parameters) {
  String text;
  for (uint32_t i = 0; i < parameters.Count(); ++i)
    AppendQueryParameter(text, i == 0, parameters[i]->name.View(), parameters[i]->flag != 0);
  return text;
}

// Allocates a new BSTR that the caller frees. `out` must not be null: the getters test it before
// they come here.
HRESULT CopyText(const String& text, BSTR* out) {
  *out = text.AllocSysString();
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The name an in-memory object or a stored row gives, empty when none.
template <class Named>
BString NameFrom(Named* object) {
  BString name;
  // A failed get_Name may have left something in the name, so it is reset: a failure and a null
  // object give the same empty name.
  if (object && FAILED(object->get_Name(name.Put()))) name.Reset();
  return name;
}

// The stored diagram of an object not held in memory: a stored diagram
// itself, a stored element's, or the one of the element of a feature.
ComPtr<IStoredDiagram> StoredDiagramOf(IUnknown* object) {
  // The interfaces are tried in a fixed order and the first one found decides, even if its getter
  // then gives no diagram. The results of those getters are not tested: `diagram` stays null,
  // which the caller takes as no stored diagram.
  ComPtr<IStoredDiagram> diagram;
  if (SUCCEEDED(QueryInterfaceAs(object, &diagram)) && diagram) return diagram;
  ComPtr<IMireloElement> element;
  ComPtr<IStoredElement> storedElement;
  ComPtr<IMireloFeatureImpl> feature;
  if (SUCCEEDED(QueryInterfaceAs(object, &element)) && element) {
    element->get_SchematicDiagram(diagram.Put());
  } else if (SUCCEEDED(QueryInterfaceAs(object, &storedElement)) && storedElement) {
    storedElement->get_StoredDiagram(diagram.Put());
  } else if (SUCCEEDED(QueryInterfaceAs(object, &feature)) && feature) {
    // A feature has no direct way to its diagram here, so the path runs from feature to element to
    // diagram, and ends with null when the element is missing.
    ComPtr<IMireloElementImpl> featureElement;
    feature->get_Element(featureElement.Put());
    if (SUCCEEDED(QueryInterfaceAs(featureElement.Get(), &element)) && element) {
      element->get_SchematicDiagram(diagram.Put());
    }
  }
  return diagram;
}

BString DatasetNameOf(IUnknown* object) {
  ComPtr<IDataset> dataset;
  QueryInterfaceAs(object, &dataset);
  return NameFrom(dataset.Get());
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings

HRESULT SchematicObjectClass::get_QueryParameters(IEnumSchematicQueryParameter** parameters) {
  if (deleted_) return ReportDeleted();
  if (!parameters) return E_POINTER;
  *parameters = nullptr;
  if (!dataset_) return E_UNEXPECTED;
  // An empty list means "not set here", so the parent answers. A class therefore cannot state that
  // it has no parameters while its parent has some; the other getters apply the same rule to empty
  // text and a null data source.
  if (queryParameters_.Count() == 0 && parent_) return parent_->get_QueryParameters(parameters);
  return Guarded([&] {
    std::vector<FlaggedNameEntry> entries;
    for (uint32_t i = 0; i < queryParameters_.Count(); ++i)
      entries.push_back(*queryParameters_[i]);
    return HandOutQueryParameters(entries, parameters);
  });
}

HRESULT SchematicObjectClass::putref_QueryParameters(IEnumSchematicQueryParameter* parameters) {
  if (deleted_) return ReportDeleted();
  if (!dataset_) return E_UNEXPECTED;
  // The old list goes before the new one is read. A null enumerator thus clears the setting and
  // brings back the parent's parameters, and a failed read also leaves the class without
  // parameters of its own, already marked as modified.
  ClearQueryParameters();
  DropQueryCache();
  MarkModified();
  if (!parameters) return S_OK;
  std::vector<FlaggedNameEntry> entries;
  const HRESULT hr = ReadQueryParameters(parameters, &entries);
  return FAILED(hr) ? hr : Guarded([&] {
    for (FlaggedNameEntry& entry : entries)
      queryParameters_.Append(new FlaggedNameEntry(std::move(entry)));
    return S_OK;
  });
}

HRESULT SchematicObjectClass::get_QuerySQLRequest(BSTR* text) {
  if (deleted_) return ReportDeleted();
  if (!text) return E_POINTER;
  *text = nullptr;
  if (!dataset_) return E_UNEXPECTED;
  if (querySql_.IsEmpty() && parent_) return parent_->get_QuerySQLRequest(text);
  return CopyText(querySql_, text);
}

HRESULT SchematicObjectClass::put_QuerySQLRequest(BSTR text) {
  if (deleted_) return ReportDeleted();
  if (!dataset_) return E_UNEXPECTED;
  return Guarded([&] {
    // The text is converted first: if that throws, the cached cursor and the modified mark are
    // left as they were. The cache must go afterwards, since its rows came from the old request.
    querySql_ = String::FromBSTR(text);
    DropQueryCache();
    MarkModified();
    return S_OK;
  });
}

HRESULT SchematicObjectClass::get_QueryFieldIds(VARIANT* fieldIds) {
  if (deleted_) return ReportDeleted();
  if (!fieldIds) return E_POINTER;
  VariantInit(fieldIds);
  if (!dataset_) return E_UNEXPECTED;
  // With no names here and no parent the answer is S_OK with an empty variant, not an empty array.
  if (queryFieldIds_.IsEmpty()) return parent_ ? parent_->get_QueryFieldIds(fieldIds) : S_OK;
  return Guarded([&] {
    StringArray names;
    SplitEscapedList(names, queryFieldIds_.View(), kFieldIdSeparator, 0);
    return StringArrayToVariant(names, fieldIds);
  });
}

HRESULT SchematicObjectClass::put_QueryFieldIds(VARIANT fieldIds) {
  if (deleted_) return ReportDeleted();
  if (!dataset_) return E_UNEXPECTED;
  // The type must match exactly: an array of variants, or an array passed by reference, is
  // refused.
  if (fieldIds.vt != (VT_ARRAY | VT_BSTR) || !fieldIds.parray) return E_INVALIDARG;
  return Guarded([&] {
    const SafeArray names(fieldIds, VT_BSTR);
    String text;
    bool first = true;
    for (LONG i = 0; i < names.Count(); ++i) {
      const BSTR name = names.Elements<BSTR>()[i];
      // Null elements are skipped without a separator. For example {"a", null, "b,c"} gives a,b\,c
      // as text. An array of nulls alone gives empty text, which makes the getters ask the parent
      // again.
      if (!name) continue;
      // The flag, not the emptiness of the text, tells whether a separator is due: {"", "x"} must
      // give ",x", and a test for empty text would lose the first name.
      if (!std::exchange(first, false)) text.Append(kFieldIdSeparator);
      text.Append(framework::EscapeSeparators(TextOf(name), kFieldIdSeparator));
    }
    // The list is built aside and moved in only when whole, so an exception on the way keeps the
    // previous field ids.
    queryFieldIds_ = std::move(text);
    DropQueryCache();
    MarkModified();
    return S_OK;
  });
}

HRESULT SchematicObjectClass::get_QueryFieldIdsText(BSTR* text) {
  if (deleted_) return ReportDeleted();
  if (!text) return E_POINTER;
  *text = nullptr;
  if (!dataset_) return E_UNEXPECTED;
  if (queryFieldIds_.IsEmpty() && parent_) {
    ComPtr<ISchematicObjectClassImpl> parent;
    // This getter is reached through the parent's Impl interface. When the parent does not give
    // that interface, the class's own empty text is returned with S_OK.
    if (SUCCEEDED(QueryInterfaceAs(parent_, &parent)) && parent) {
      return parent->get_QueryFieldIdsText(text);
    }
  }
  return CopyText(queryFieldIds_, text);
}

HRESULT SchematicObjectClass::get_QueryDataSource(ISchematicDataSource** dataSource) {
  if (deleted_) return ReportDeleted();
  if (!dataSource) return E_POINTER;
  *dataSource = nullptr;
  if (!dataset_) return E_UNEXPECTED;
  if (!queryDataSource_ && parent_) return parent_->get_QueryDataSource(dataSource);
  *dataSource = queryDataSource_;
  // The member is an uncounted pointer, but the caller receives a reference to release, so one is
  // added here. With no data source here or above, the answer is S_OK with null.
  if (queryDataSource_) queryDataSource_->AddRef();
  return S_OK;
}

HRESULT SchematicObjectClass::putref_QueryDataSource(ISchematicDataSource* dataSource) {
  if (deleted_) return ReportDeleted();
  if (!dataset_) return E_UNEXPECTED;
  ComPtr<ISchematicDataSource> registered;
  if (dataSource) {
    // Only a data source of this dataset's registry: the class keeps it
    // uncounted, which is sound only while the registry holds it.
    BString name;
    // The lookup goes by name and the result is then compared by identity, so another object that
    // merely bears a registered name is refused with E_INVALIDARG.
    if (FAILED(dataSource->get_Name(name.Put())) ||
        FAILED(dataset_->FindDataSourceByName(name.Get(), registered.Put())) || !registered ||
        !IsSameObject(registered.Get(), dataSource)) {
      return E_INVALIDARG;
    }
  }
  // Null when the caller passed null, which clears the setting and lets the parent's data source
  // show through again. The counted reference in `registered` ends with this method.
  queryDataSource_ = registered.Get();
  DropQueryCache();
  MarkModified();
  return S_OK;
}

// ---------------------------------------------------------------------------
// The stored form

HRESULT SchematicObjectClass::get_QueryPropertySet(IPropertySet** properties) {
  if (deleted_) return ReportDeleted();
  if (!properties) return E_POINTER;
  *properties = nullptr;
  return Guarded([&] {
    BString dataSourceName;
    // The class's own settings are written, without the parent fall-back, so an inherited value is
    // stored as empty and is still inherited after reading. A data source is stored by name; an
    // empty name stands for none.
    if (queryDataSource_) dataSourceName = NameFrom(queryDataSource_);
    const PropertyKey keys[] = {
        {kQueryVersionKey, Variant(kQueryVersion)},
        {kQueryDataSourceKey, Variant(dataSourceName.View())},
        {kQuerySqlKey, Variant(querySql_.View())},
        {kQueryParametersKey, Variant(ParameterText(queryParameters_).View())},
        {kQueryFieldIdsKey, Variant(queryFieldIds_.View())},
        {kQueryEvaluationModeKey, Variant(queryEvaluationMode_)},
    };
    return WriteNewPropertySet(keys, properties);
  });
}

HRESULT SchematicObjectClass::ReadQueryPropertySet(IPropertySet* properties) {
  if (!properties) return S_OK;
  SHORT version = 0;
  // No property set, no version key and version 0 all count as nothing stored: S_OK, with the
  // settings left as they are. A version that cannot be read, or one above kQueryVersion, fails
  // before any setting is touched.
  switch (ReadStoredVersion(properties, kQueryVersionKey, &version)) {
    case StoredVersion::kAbsent:
      return S_OK;
    case StoredVersion::kRefused:
      return E_FAIL;
    case StoredVersion::kRead:
      if (version > kQueryVersion) return E_FAIL;
      if (version == 0) return S_OK;
      break;
  }
  return Guarded([&] {
    const Variant dataSourceName = GetKey(properties, kQueryDataSourceKey);
    if (IsText(dataSourceName) && SysStringLen(dataSourceName.Get().bstrVal) > 0) {
      // The registry owns the data source: the class keeps it uncounted.
      ComPtr<ISchematicDataSource> found;
      if (dataset_) dataset_->FindDataSourceByName(dataSourceName.Get().bstrVal, found.Put());
      // A name the registry does not know gives a null data source and no error, so the rest of
      // the set is still read and the getter falls back to the parent.
      queryDataSource_ = found.Get();
    }
    const Variant sql = GetKey(properties, kQuerySqlKey);
    if (IsText(sql)) querySql_ = String::FromBSTR(sql.Get().bstrVal);
    const Variant parameters = GetKey(properties, kQueryParametersKey);
    // A missing or non-text value is parsed as empty text, which clears the parameters. The SQL
    // text, field ids and evaluation mode differ: a value of the wrong type leaves their present
    // setting.
    const HRESULT parsed = ParseQueryParameters(
        IsText(parameters) ? TextOf(parameters.Get().bstrVal) : std::u16string_view());
    if (FAILED(parsed)) return parsed;
    const Variant fieldIds = GetKey(properties, kQueryFieldIdsKey);
    // Kept in its escaped stored form; get_QueryFieldIds splits it only when the names are asked
    // for.
    if (IsText(fieldIds)) queryFieldIds_ = String::FromBSTR(fieldIds.Get().bstrVal);
    const Variant mode = GetKey(properties, kQueryEvaluationModeKey);
    if (mode.Type() == VT_I4) queryEvaluationMode_ = mode.Get().lVal;
    return S_OK;
  });
}

void SchematicObjectClass::ClearQueryParameters() {
  queryParameters_.Clear(false);
}

HRESULT SchematicObjectClass::ParseQueryParameters(std::u16string_view text) {
  // Cleared before parsing, so the new names replace the old ones instead of following them, and a
  // failed parse does not bring the old ones back.
  ClearQueryParameters();
  return Guarded([&] {
    for (FlaggedNameEntry& parameter : ParseQueryParameterList(text))
      queryParameters_.Append(new FlaggedNameEntry(std::move(parameter)));
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// The cursor

void SchematicObjectClass::DropQueryCache() {
  // The two fields go together: positionedObject_ names the object whose row queryCursor_ stands
  // on, and would be wrong for the next cursor. Dropping only gives up the references; closing the
  // cursor is left to ReleaseQueryCache.
  positionedObject_.Reset();
  queryCursor_.Reset();
}

HRESULT SchematicObjectClass::ReleaseQueryCache() {
  if (queryCursor_) {
    // Closing is done through an optional interface; a cursor without it is just released. Since
    // the cursor itself is closed, a caller that still holds a reference to it is affected too,
    // unlike with DropQueryCache.
    if (ComPtr<IQueryResultClose> closing = queryCursor_.As<IQueryResultClose>()) closing->Close();
  }
  DropQueryCache();
  return S_OK;
}

HRESULT SchematicObjectClass::KeepCursor(IUnknown* result, IQueryResult** cursor) {
  // A query may succeed with no result. That is S_OK with no cursor kept, so callers must test the
  // cursor as well as the HRESULT. Both ways into this method come with queryCursor_ empty, so no
  // older cursor is handed out instead.
  if (result) {
    const HRESULT hr = QueryInterfaceAs(result, &queryCursor_);
    if (FAILED(hr)) return hr;
  }
  return cursor ? queryCursor_.CopyTo(cursor) : S_OK;
}

HRESULT SchematicObjectClass::RunForSubject(ISchematicObject* subject, IQueryResult** cursor) {
  ComPtr<IUnknown> result;
  const HRESULT hr = ExecuteQuery(subject, result.Put());
  if (FAILED(hr)) return hr;
  return KeepCursor(result.Get(), cursor);
}

HRESULT SchematicObjectClass::GetQueryCursor(IUnknown* object, IQueryResult** cursor) {
  if (cursor) *cursor = nullptr;
  // A kept cursor is returned whatever `object` is, even if it was run for another diagram;
  // PositionQueryCursor deals with that case. `cursor` may be null when the caller only wants the
  // query run and kept, as GetFieldValue does.
  if (queryCursor_) return cursor ? queryCursor_.CopyTo(cursor) : S_OK;
  positionedObject_.Reset();
  // The query runs for the diagram of an element, and for none otherwise.
  ComPtr<ISchematicObject> subject;
  ComPtr<IMireloElement> element;
  if (SUCCEEDED(QueryInterfaceAs(object, &element)) && element) {
    ComPtr<IMireloDiagram> diagram;
    if (SUCCEEDED(element->get_Diagram(diagram.Put()))) QueryInterfaceAs(diagram.Get(), &subject);
  }
  return RunForSubject(subject.Get(), cursor);
}

HRESULT SchematicObjectClass::GetQueryCursorForStoredElement(IStoredElement* element,
                                                             IQueryResult** cursor) {
  if (cursor) *cursor = nullptr;
  // The same single cursor serves stored and in-memory objects, so one run for either is reused
  // here. Only a first run looks at the element, whose stored diagram becomes the subject.
  if (queryCursor_) return cursor ? queryCursor_.CopyTo(cursor) : S_OK;
  positionedObject_.Reset();
  ComPtr<ISchematicObject> subject;
  ComPtr<IStoredDiagram> diagram;
  if (element && SUCCEEDED(element->get_StoredDiagram(diagram.Put()))) {
    QueryInterfaceAs(diagram.Get(), &subject);
  }
  return RunForSubject(subject.Get(), cursor);
}

HRESULT SchematicObjectClass::RunQuery(IUnknown* object, IQueryResult** cursor) {
  if (cursor) *cursor = nullptr;
  // Unlike GetQueryCursor, this gives up the kept cursor and runs the query anew, and it takes
  // `object` itself as the subject, not the diagram it belongs to.
  DropQueryCache();
  ComPtr<ISchematicObject> subject;
  QueryInterfaceAs(object, &subject);
  return RunForSubject(subject.Get(), cursor);
}

HRESULT SchematicObjectClass::PositionQueryCursor(IUnknown* object) {
  if (!object) return E_UNEXPECTED;
  // The reads of an element's attributes come one after another for the same
  // object, whose row the kept cursor already stands on.
  if (queryCursor_ && positionedObject_ && IsSameObject(positionedObject_.Get(), object)) {
    return S_OK;
  }
  ComPtr<IQueryResult> cursor;
  HRESULT hr = GetQueryCursor(object, cursor.Put());
  if (FAILED(hr)) return hr;
  // A class with nothing to run has no row for any object.
  if (!cursor) return E_FAIL;
  if (positionedObject_ && IsSameObject(positionedObject_.Get(), object)) return S_OK;
  // Forgotten before the cursor moves: if the lookup fails, no object may stay recorded for a row
  // the cursor has left.
  positionedObject_.Reset();
  ComPtr<IMireloObject> named;
  QueryInterfaceAs(object, &named);
  const BString name = NameFrom(named.Get());
  // The walk's row can be used as it is only when both the cursor and the name match. The lookup
  // is then skipped, and the walk keeps its place.
  const bool standing = cursor.Get() == standingCursor_ && name.View() == standingName_;
  // A lookup moves the cursor off the row the walk stands on.
  if (!standing && cursor.Get() == standingCursor_) StandOnRow(nullptr, {});
  hr = standing ? S_OK : cursor->Locate(name.Get());
  if (FAILED(hr)) {
    // The object may belong to another diagram than the one the cursor was
    // run for: the query runs again for the element's own diagram.
    ComPtr<IMireloElement> element;
    // Only an element has a diagram to run the query for again; for other objects the first
    // lookup's failure is the answer.
    if (FAILED(QueryInterfaceAs(object, &element)) || !element) return hr;
    ComPtr<IMireloDiagram> diagram;
    element->get_Diagram(diagram.Put());
    // The new cursor replaces the kept one. Reading an element of diagram A, then one of B, then
    // one of A again can thus run the query at each change, when neither result holds the other's
    // names. A second failed lookup is final.
    hr = RunQuery(diagram.Get(), cursor.Put());
    if (FAILED(hr)) return hr;
    if (!cursor) return E_FAIL;
    hr = cursor->Locate(name.Get());
  }
  // Recorded only after a successful lookup. With keepPositioned_ off nothing is recorded, so the
  // next read for the same object goes through the lookup again.
  if (SUCCEEDED(hr) && keepPositioned_) positionedObject_.Assign(object);
  return hr;
}

// ---------------------------------------------------------------------------
// Field values

HRESULT SchematicObjectClass::ReadFeatureRow(IUnknown* object, BSTR field, VARIANT* value) {
  if (!object) return E_FAIL;
  // The object may be the feature itself or an element that leads to one; with neither there is no
  // row to read.
  ComPtr<IMireloFeature> feature;
  if (FAILED(QueryInterfaceAs(object, &feature)) || !feature) {
    ComPtr<IMireloElementImpl> element;
    if (SUCCEEDED(QueryInterfaceAs(object, &element)) && element) {
      element->get_Feature(feature.Put());
    }
  }
  if (!feature) return E_FAIL;
  ComPtr<IFields> fields;
  LONG index = -1;
  // The index is tested besides the HRESULT, because a field lookup can succeed and still report
  // an unknown name as -1.
  if (FAILED(feature->get_Fields(fields.Put())) || !fields ||
      FAILED(fields->FindField(field, &index)) || index < 0) {
    return E_FAIL;
  }
  return feature->get_Value(index, value);
}

HRESULT SchematicObjectClass::GetQueryFieldValue(ISchematicObject* object, BSTR field,
                                                 VARIANT* value) {
  if (deleted_) return ReportDeleted();
  if (!value) return E_POINTER;
  VariantInit(value);
  // Without a cursor the value comes from the associated feature. The cursor is not made here:
  // GetFieldValue tries to run the query before it calls this method.
  if (!queryCursor_) return ReadFeatureRow(object, field, value);
  // An object with no row is not an error for the reader: S_FALSE with an empty value, which
  // passes a SUCCEEDED test.
  if (FAILED(PositionQueryCursor(object))) return S_FALSE;
  // The member is read afresh, since PositionQueryCursor may have replaced the cursor by running
  // the query again.
  return queryCursor_->ReadValue(field, value);
}

HRESULT SchematicObjectClass::ReadStoredElement(IStoredElement* element, BSTR field,
                                                VARIANT* value) {
  const BString name = NameFrom(element);
  ComPtr<IQueryResult> cursor;
  // The result is left aside on purpose of the test below: a query that fails and one that gives
  // nothing both lead to the element's own fields. Once there is a cursor, a failed lookup is
  // returned and those fields are not tried.
  GetQueryCursorForStoredElement(element, cursor.Put());
  if (cursor) {
    // The lookup moves the kept cursor off the row of the object positioned
    // on it.
    positionedObject_.Reset();
    const HRESULT hr = cursor->Locate(name.Get());
    if (FAILED(hr)) return hr;
    return cursor->ReadValue(field, value);
  }
  ComPtr<IFields> fields;
  LONG index = -1;
  if (FAILED(element->get_Fields(fields.Put())) || !fields ||
      FAILED(fields->FindField(field, &index)) || index < 0) {
    // An unknown field gives S_FALSE, and `value` stays empty as GetFieldValue initialised it.
    return S_FALSE;
  }
  return element->get_Value(index, value);
}

HRESULT SchematicObjectClass::ReadStoredDiagram(IUnknown* diagram, BSTR field, VARIANT* value) {
  ComPtr<IQueryResult> cursor;
  // Run anew with no subject, because a kept cursor may hold the result for one diagram's
  // elements. The new cursor then stays as the kept one. There is no fall-back to stored fields
  // here.
  HRESULT hr = RunQuery(nullptr, cursor.Put());
  if (FAILED(hr)) return hr;
  if (!cursor) return E_FAIL;
  const BString name = DatasetNameOf(diagram);
  hr = cursor->Locate(name.Get());
  if (FAILED(hr)) return hr;
  return cursor->ReadValue(field, value);
}

HRESULT SchematicObjectClass::GetFieldValue(ISchematicObject* object, BSTR field, VARIANT* value) {
  if (deleted_) return ReportDeleted();
  if (!value) return E_POINTER;
  VariantInit(value);
  // An in-memory object reads the row the class query gives for it.
  auto readInMemory = [&](IUnknown* inMemory) {
    // A failure here is not returned: queryCursor_ is then still empty, and GetQueryFieldValue
    // reads the feature's row instead.
    GetQueryCursor(inMemory, nullptr);
    ComPtr<ISchematicObject> schematic;
    QueryInterfaceAs(inMemory, &schematic);
    return GetQueryFieldValue(schematic.Get(), field, value);
  };
  ComPtr<IMireloObject> inMemory;
  // In-memory objects leave before the context values are set, so reading them does not change the
  // dataset's properties.
  if (SUCCEEDED(QueryInterfaceAs(object, &inMemory)) && inMemory) return readInMemory(object);
  // Done before the stored objects' queries run, so the values are in place by then. Its result is
  // not tested: a failure does not stop the read.
  SetDiagramContextValues(object);
  if (!object) return E_FAIL;
  ComPtr<IMireloFeatureImpl> feature;
  if (SUCCEEDED(QueryInterfaceAs(object, &feature)) && feature) {
    ComPtr<IMireloElementImpl> element;
    feature->get_Element(element.Put());
    ComPtr<IMireloObject> elementObject;
    // A feature whose element is in memory is read through that element. Otherwise the object is
    // still tried as a stored element and then as a stored diagram.
    if (SUCCEEDED(QueryInterfaceAs(element.Get(), &elementObject)) && elementObject) {
      return readInMemory(elementObject.Get());
    }
  }
  ComPtr<IStoredElement> storedElement;
  if (SUCCEEDED(QueryInterfaceAs(object, &storedElement)) && storedElement) {
    return ReadStoredElement(storedElement.Get(), field, value);
  }
  ComPtr<IStoredDiagram> storedDiagram;
  if (SUCCEEDED(QueryInterfaceAs(object, &storedDiagram)) && storedDiagram) {
    return ReadStoredDiagram(storedDiagram.Get(), field, value);
  }
  return E_FAIL;
}

HRESULT SchematicObjectClass::SetDiagramContextValues(IUnknown* object) {
  if (!dataset_) return S_OK;
  const ComPtr<IStoredDiagram> diagram = StoredDiagramOf(object);
  // An object without a stored diagram is no failure, and the values set for an earlier object
  // stay in the dataset.
  if (!diagram) return S_OK;
  LONG id = -1;
  if (FAILED(diagram->get_ID(&id))) id = -1;
  ComPtr<ISchematicDiagramClass> diagramClass;
  diagram->get_SchematicDiagramClass(diagramClass.Put());
  return Guarded([&] {
    // All three values are made before the dataset is touched, so an exception while making them
    // leaves its properties unchanged. An unreadable id is passed on as -1, and a missing name as
    // empty text.
    const Variant idValue(id);
    const Variant name(DatasetNameOf(diagram.Get()).View());
    const Variant templateName(NameFrom(diagramClass.Get()).View());
    dataset_->ResetProperties();
    const std::pair<const OLECHAR*, const Variant*> variables[] = {
        {kContextDiagramID, &idValue},
        {kContextDiagramName, &name},
        {kContextDiagramTemplateName, &templateName},
    };
    for (const auto& [key, value] : variables) {
      BString variable(key);
      dataset_->SetProperty(variable.Get(), value->Get());
    }
    return S_OK;
  });
}

}  // namespace orvo
