/*
 * Computes an attribute value by running a query for an object and reading one field of the first
 * row. ComputeValue calls OpenQuery, which picks the data source (a fixed one, or the one the
 * object came from), has FillQueryParameters put the component values into the query text, and
 * runs it. Setters change a field and then rewrite the parameter text with WriteInitString;
 * ReadInitString rebuilds the fields from it. The pointer dataSource_ is uncounted and rests on
 * the dataset's registry, so it may hold only registered objects and must be dropped when
 * ReleaseDatasetChild or OnDetached says so.
 */
#include "attributes/schematic_attribute_query.h"

#include "attributes/source_rows.h"
#include "classes/query_text.h"
#include "classes/schematic_object_class.h"
#include "components/query_result_interfaces.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/name_utilities.h"
#include "dataset/schematic_data_source.h"
#include "dataset/schematic_dataset.h"
#include "framework/bstring.h"
#include "framework/escaped_list.h"
#include "framework/variant.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"
#include "interfaces/schematic_dataset.h"
#include "interfaces/schematic_objects.h"
#include "interfaces/table_layouts.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

// The text has the shape source::query#parameters#field. Each piece is escaped before it is
// joined, so that a separator inside it does not cut it.
constexpr std::u16string_view kPartSeparator = u"#";
constexpr std::u16string_view kWordSeparator = u"::";
// Takes the place of the data source name in the text. A first word equal to it sets the
// associated flag and is never looked up as a name.
constexpr std::u16string_view kAssociatedWord = u"AssociatedFeatureDS";

// Closes a query object once it was had, on every way out.
class ClosingQuery {
 public:
  // Keeps its own reference, so the query still exists when the destructor closes it. An object
  // that does not offer IQueryResultClose is just released.
  explicit ClosingQuery(ComPtr<IUnknown> query) : query_(std::move(query)) {}
  ~ClosingQuery() {
    if (ComPtr<IQueryResultClose> closing = query_.As<IQueryResultClose>()) closing->Close();
  }
  // A copy would close the same query a second time.
  ClosingQuery(const ClosingQuery&) = delete;
  ClosingQuery& operator=(const ClosingQuery&) = delete;

 private:
  ComPtr<IUnknown> query_;
};

}  // namespace

SchematicAttributeQuery::SchematicAttributeQuery(IUnknown* outer) : AttributeKind(outer) {}

HRESULT SchematicAttributeQuery::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicAttributeQuery, clsid);
}

void SchematicAttributeQuery::OnDetached() {
  CompositeAttribute::OnDetached();
  dataSource_ = nullptr;  // no registry tells a detached attribute any more
}

// The pointer returned is uncounted: `found` gives up its reference on return and the registry's
// remains. Callers must not release it, and must take a reference if they need it beyond the
// registry's hold. Null stands for no dataset as well as for an unknown name.
ISchematicDataSource* SchematicAttributeQuery::RegisteredDataSource(std::u16string_view name) {
  SchematicDataset* dataset = Owner() ? Owner()->Dataset() : nullptr;
  if (!dataset) return nullptr;
  const BString text(name);
  ComPtr<ISchematicDataSource> found;
  if (dataset->GetSchematicDataSource(text.Get(), found.Put()) != S_OK) return nullptr;
  return found.Get();  // the registry keeps it
}

// ---------------------------------------------------------------------------
// The parameter text

HRESULT SchematicAttributeQuery::WriteInitString(bool notify) {
  return Guarded([&] {
    RefreshComponentNames();
    String word;
    // The associated flag wins over a held data source, and a held one over the remembered name.
    // Asking the held one for its name picks up a renaming; if it cannot answer, the last known
    // name is written.
    if (UsesAssociatedDataSource()) {
      word = String(kAssociatedWord);
    } else if (dataSource_) {
      BString name;
      if (SUCCEEDED(dataSource_->get_Name(name.Put()))) dataSourceName_ = String(name.View());
      word = dataSourceName_;
    } else {
      word = dataSourceName_;
    }
    String parameters;
    // The list needs to know its first entry, and each flag goes with its name, since it decides
    // later whether the value is quoted.
    for (size_t i = 0; i < components_.size(); ++i) {
      AppendQueryParameter(parameters, i == 0, components_[i].name.View(),
                           components_[i].flag != 0);
    }
    String text = EscapeWordText(word.View());
    // Written even after an empty word. Without it the reader would find a single word and choose
    // the current data source.
    text.Append(kWordSeparator);
    text.Append(EscapeWordText(queryText_.View()).View());
    text.Append(kPartSeparator);
    // The whole list is one piece of the text, so its own "#" signs are escaped once more here, on
    // top of whatever form the list has.
    text.Append(EscapeHashSigns(parameters.View()).View());
    text.Append(kPartSeparator);
    text.Append(EscapeHashSigns(resultField_.View()).View());
    return StoreInitString(std::move(text), notify);
  });
}

HRESULT SchematicAttributeQuery::ReadInitString(SHORT version) {
  if (version > get_ParametersVersion()) return E_FAIL;
  return Guarded([&]() -> HRESULT {
    queryText_.Clear();
    resultField_.Clear();
    dataSource_ = nullptr;
    dataSourceName_.Clear();
    useAssociated_ = VARIANT_FALSE;
    // The names can be resolved only in a class, so reading fails without an owner, but not before
    // the old state is cleared.
    if (!Owner()) {
      components_.clear();
      return E_FAIL;
    }
    if (InitString().IsEmpty()) {
      components_.clear();
      return S_OK;
    }
    // No limit is needed here, unlike a text whose last part is itself a "#" list: parameters and
    // result field are each one escaped piece.
    const StringArray parts = SplitPieces(InitString().View(), kPartSeparator);
    const StringArray words = SplitPieces(parts[0].View(), kWordSeparator);
    if (words.GetCount() >= 2) {
      if (words[0] == kAssociatedWord) {
        useAssociated_ = VARIANT_TRUE;
      } else {
        dataSourceName_ = words[0];
        // May be null when the name is not registered. The name is kept all the same, so writing
        // the text again does not lose it.
        dataSource_ = RegisteredDataSource(words[0].View());
      }
      queryText_ = words[1];
    } else {
      // A text without "::" means the current data source; its name is remembered only if the
      // registry has it.
      dataSource_ = RegisteredDataSource(kCurrentDataSourceName);
      if (dataSource_) dataSourceName_ = String(kCurrentDataSourceName);
      queryText_ = words[0];
    }
    std::vector<NamedFlag> names;
    // "S::Q#p#f" gives parameters "p" and field "f"; "S::Q#p" uses "p" for both; "S::Q" leaves
    // both empty.
    if (parts.GetCount() >= 2) {
      for (FlaggedNameEntry& parameter : ParseQueryParameterList(parts[1].View()))
        names.push_back({std::move(parameter.name), parameter.flag});
      // A text of two parts names its result field by its parameter list.
      resultField_ = parts[parts.GetCount() >= 3 ? 2 : 1];
    }
    bool deleted = false;
    return ResolveStoredNames(names, 0, &deleted);
  });
}

// ---------------------------------------------------------------------------
// ISchematicAttributeQuery

HRESULT SchematicAttributeQuery::get_QueryParameters(IEnumSchematicQueryParameter** parameters) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeQuery::iid);
  if (!parameters) return E_POINTER;
  *parameters = nullptr;
  return Guarded([&] {
    std::vector<FlaggedNameEntry> entries;
    // The enumerator is made from copied names and flags, so components_ itself is not exposed.
    for (const AttributeComponentEntry& entry : components_)
      entries.push_back({entry.flag, entry.name});
    return HandOutQueryParameters(entries, parameters);
  });
}

HRESULT SchematicAttributeQuery::putref_QueryParameters(IEnumSchematicQueryParameter* parameters) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeQuery::iid);
  // The new list replaces the old one and is not added to it; null therefore leaves no parameters.
  components_.clear();
  if (parameters) {
    std::vector<FlaggedNameEntry> entries;
    HRESULT hr = ReadQueryParameters(parameters, &entries);
    if (SUCCEEDED(hr)) {
      hr = Guarded([&] {
        // Resolving ties each name to an attribute of the class where there is one. Order matters,
        // as the marks of the query are filled by position.
        for (const FlaggedNameEntry& entry : entries)
          components_.push_back(Resolve(entry.name.View(), entry.flag));
        return S_OK;
      });
    }
    if (FAILED(hr)) return hr;
  }
  WriteInitString(true);
  return S_OK;
}

HRESULT SchematicAttributeQuery::get_QueryText(BSTR* text) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeQuery::iid);
  return CopyText(queryText_, text);
}

HRESULT SchematicAttributeQuery::put_QueryText(BSTR text) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeQuery::iid);
  // The query text is followed by "#" in the parameter text, so an ending that would escape that
  // sign has to be refused before the field changes.
  if (const HRESULT refused = CheckSetterText(text, ISchematicAttributeQuery::iid);
      FAILED(refused)) {
    return refused;
  }
  const HRESULT hr = Guarded([&] {
    queryText_ = String::FromBSTR(text);
    return S_OK;
  });
  return FAILED(hr) ? hr : WriteInitString(true);
}

HRESULT SchematicAttributeQuery::get_DataSource(ISchematicDataSource** dataSource) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeQuery::iid);
  if (!dataSource) return E_POINTER;
  *dataSource = dataSource_;
  // The caller gets a counted reference of its own. Null with S_OK means that none is held, even
  // if a name is remembered.
  if (dataSource_) dataSource_->AddRef();
  return S_OK;
}

HRESULT SchematicAttributeQuery::putref_DataSource(ISchematicDataSource* dataSource) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeQuery::iid);
  ISchematicDataSource* registered = nullptr;
  BString name;
  if (dataSource) {
    // Held uncounted, which is sound only while the registry holds it.
    if (FAILED(dataSource->get_Name(name.Put()))) return E_INVALIDARG;
    // Looked up by name, then compared by identity, so a data source of another dataset with an
    // equal name is refused. Null skips this and clears both name and pointer.
    registered = RegisteredDataSource(name.View());
    if (!registered || !IsSameObject(registered, dataSource)) return E_INVALIDARG;
  }
  const HRESULT hr = Guarded([&] {
    dataSourceName_ = String(name.View());
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // Set only once the name is stored, so that the two change together. The associated flag is left
  // alone.
  dataSource_ = registered;
  return WriteInitString(true);
}

HRESULT SchematicAttributeQuery::get_UseAssociatedFeatureDataSource(VARIANT_BOOL* use) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeQuery::iid);
  if (!use) return E_POINTER;
  *use = useAssociated_;
  return S_OK;
}

HRESULT SchematicAttributeQuery::put_UseAssociatedFeatureDataSource(VARIANT_BOOL use) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeQuery::iid);
  useAssociated_ = use;
  return WriteInitString(true);
}

HRESULT SchematicAttributeQuery::get_ResultFieldName(BSTR* name) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeQuery::iid);
  return CopyText(resultField_, name);
}

HRESULT SchematicAttributeQuery::put_ResultFieldName(BSTR name) {
  // No check of the ending is needed as in put_QueryText: this is the last piece of the text, with
  // no separator after it to escape.
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeQuery::iid);
  const HRESULT hr = Guarded([&] {
    resultField_ = String::FromBSTR(name);
    return S_OK;
  });
  return FAILED(hr) ? hr : WriteInitString(true);
}

HRESULT SchematicAttributeQuery::ReleaseDatasetChild(IUnknown* child) {
  // S_FALSE tells the dataset that the child was not held here. After a release OpenQuery does not
  // look the name up again; the pointer has to be set anew.
  if (!dataSource_ || !child || !IsSameObject(dataSource_, child)) return S_FALSE;
  dataSource_ = nullptr;  // the name stays in the text
  return S_OK;
}

// ---------------------------------------------------------------------------
// The query

HRESULT SchematicAttributeQuery::FillQueryParameters(IUnknown* object, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  const BString query(queryText_.View());
  // Too few components are refused up front, which also keeps the index below in range: three
  // marks with two components fail, two marks with three components pass and the third is unused.
  if (queryText_.IsEmpty() || CountQueryMarks(queryText_.View()) > components_.size()) {
    return ReportError(SCH_E_QUERY_PARAMETER_MISSING, ISchematicAttributeQuery::iid, query.Get());
  }
  bool evaluationFailed = false;
  BString filled;
  const HRESULT hr = FillQueryMarks(
      queryText_.View(),
      [&](uint32_t i, QueryMarkValue* value) {
        const AttributeComponentEntry& entry = components_[i];
        String component;
        // A failing component does not stop the filling. The text is completed first, so that the
        // error reported below can show the whole query as it would have run.
        if (FAILED(EvaluateComponentAsText(object, &entry, &component))) evaluationFailed = true;
        value->text = std::u16string(component.View());
        value->quoted = entry.flag != 0;
        value->name = std::u16string(entry.name.View());
        return S_OK;
      },
      SCH_E_QUERY_PARAMETER_MISSING, ISchematicAttributeQuery::iid, filled.Put());
  if (FAILED(hr)) return hr;
  // Checked after hr, as `filled` can be shown only when the filling itself succeeded. The query
  // is never run with a value that could not be evaluated.
  if (evaluationFailed) {
    return ReportError(SCH_E_QUERY_PARAMETER_MISSING, ISchematicAttributeQuery::iid, filled.Get());
  }
  *text = filled.Detach();
  return S_OK;
}

// Takes the id from an in-memory object or from a stored row, whichever the object is. Owner() and
// its dataset are used unchecked, so the caller must have tested both, as AssociatedDataSource
// does.
HRESULT SchematicAttributeQuery::AssociatedDataSourceId(IUnknown* object, LONG* id) {
  Variant value;
  ComPtr<IUnknown> self(object);
  if (ComPtr<IMireloObject> inMemory = self.As<IMireloObject>()) {
    ComPtr<ISchematicObjectClass> objectClass;
    if (FAILED(inMemory->get_ObjectClass(objectClass.Put())) || !objectClass ||
        FAILED(ReadSourceObjectId(object, u"DATASOURCEID", value.Put()))) {
      return E_FAIL;
    }
    // Its class must be of this attribute's dataset.
    ComPtr<ISchematicDataset> dataset;
    // Ids count only within one dataset; an id from another would point at an unrelated row of
    // this one's storage.
    if (FAILED(objectClass->get_SchematicDataset(dataset.Put())) || !dataset ||
        !IsSameObject(dataset.Get(), Owner()->Dataset()->AsParent())) {
      return E_FAIL;
    }
  } else if (ComPtr<IStoredElement> stored = self.As<IStoredElement>()) {
    // The row must be of this attribute's dataset's storage.
    const ComPtr<ISchematicDBDataset> storage = StorageOfRow(object);
    if (!storage || !Owner()->Dataset()->Storage() ||
        !IsSameObject(storage.Get(), Owner()->Dataset()->Storage())) {
      return E_FAIL;
    }
    if (FAILED(stored->get_Value(element_row::kDataSourceId, value.Put()))) return E_FAIL;
  } else {
    return E_FAIL;
  }
  // An empty or otherwise typed value is refused, and so is a negative id. Zero passes and has its
  // own meaning in AssociatedDataSource.
  if (value.Type() != VT_I4 || value.Get().lVal < 0) return E_FAIL;
  *id = value.Get().lVal;
  return S_OK;
}

HRESULT SchematicAttributeQuery::AssociatedDataSource(IUnknown* object,
                                                      ComPtr<ISchematicDataSource>* dataSource) {
  if (!Owner() || !Owner()->Dataset()) return E_FAIL;
  LONG id = -1;
  HRESULT hr = AssociatedDataSourceId(object, &id);
  if (FAILED(hr)) return hr;
  BString name;
  if (id == 0) {
    name = BString(kCurrentDataSourceName);  // the dataset's own workspace has no stored row
  } else {
    // The registry goes by name, so an id such as 7 takes two steps: stored row 7 gives the name,
    // and the name gives the live data source.
    ComPtr<IStoredDataSourceContainer> rows;
    ComPtr<IStoredDataSource> row;
    if (FAILED(QueryInterfaceAs(Owner()->Dataset()->Storage(), &rows)) || !rows ||
        rows->GetStoredDataSource(id, row.Put()) != S_OK || !row ||
        FAILED(row->get_Name(name.Put()))) {
      return E_FAIL;
    }
  }
  ISchematicDataSource* found = RegisteredDataSource(name.View());
  if (!found) return E_FAIL;
  dataSource->Assign(found);
  return S_OK;
}

HRESULT SchematicAttributeQuery::OpenQuery(IUnknown* object, IUnknown** query) {
  if (!query) return E_POINTER;
  *query = nullptr;
  // Counted, unlike the member, so the data source outlives the evaluation of the components and
  // the run even if the registry lets go of it meanwhile.
  ComPtr<ISchematicDataSource> dataSource(dataSource_);
  if (UsesAssociatedDataSource()) {
    const HRESULT hr = AssociatedDataSource(object, &dataSource);
    if (FAILED(hr)) return hr;
    // Chosen anew for each object, so the member shows the data source of the latest evaluation.
    // It is kept so that ReleaseDatasetChild can recognise it.
    dataSource_ = dataSource.Get();  // of the registry, which tells us when it goes
  }
  ComPtr<ISchematicDataSourceImpl> runner;
  if (!dataSource || FAILED(QueryInterfaceAs(dataSource.Get(), &runner)) || !runner) {
    return E_FAIL;
  }
  BString filled;
  // Filled only after a runner is found, so no component is evaluated for a query that could not
  // run.
  const HRESULT hr = FillQueryParameters(object, filled.Put());
  if (FAILED(hr)) return hr;
  return runner->RunQuery(filled.Get(), nullptr, query);
}

HRESULT SchematicAttributeQuery::ComputeValue(IUnknown* object, VARIANT* value) {
  ComPtr<IUnknown> query;
  HRESULT hr = OpenQuery(object, query.Put());
  // Success without a query object is passed on as it is, with `value` untouched.
  if (FAILED(hr) || !query) return hr;
  // Declared before `rows`, so it is destroyed after it: the query is closed once the row
  // interface has been released, on each return below.
  const ClosingQuery closing(query);
  ComPtr<IQueryResult> rows = query.As<IQueryResult>();
  if (!rows) return E_FAIL;
  // Moves to the first row. Further rows are not read, so the order given by the query decides
  // which one counts.
  hr = rows->NextRow();
  if (hr == S_OK) {
    BString field;
    const HRESULT copied = Guarded([&] {
      field = BString(resultField_.View());
      return S_OK;
    });
    return FAILED(copied) ? copied : rows->ReadValue(field.Get(), value);
  }
  // No row is not an error: S_FALSE goes back with `value` unset.
  if (hr == S_FALSE) return S_FALSE;
  // The same broken query would fail for object after object, so the error is reported once and
  // the flag is cleared; later failures only return their code.
  if (reportOnce_) {
    reportOnce_ = false;
    const BString text(queryText_.View());
    ReportError(SCH_E_QUERY_FAILED, ISchematicAttributeQuery::iid, text.Get());
  }
  return hr;
}

}  // namespace orvo
