/*
 * Walks the data sources that a dataset's templates and element classes name, and opens the
 * filters, cursors and tables needed to look for data source IDs in stored rows. The walk hands
 * each source to the caller's visitor and passes the visitor's stop up as S_FALSE through each
 * level, so callers must tell S_FALSE from S_OK. The searches share one wrapper that decides which
 * COM error object is left standing. A source named in several places is visited each time, as
 * nothing here removes duplicates.
 */
#include "dataset/stored_row_search.h"

#include "com/errorinfo.h"
#include "dataset/schematic_dataset.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "interfaces/attributes.h"
#include "interfaces/enumerators.h"

namespace orvo {
namespace {

// Visits `dataSource` when there is one; true when the visit asks to stop.
bool Visit(const NamedDataSourceVisitor& visit, ComPtr<ISchematicDataSource>& dataSource) {
  return dataSource && visit(dataSource.Get());
}

HRESULT VisitQueryAttributes(IUnknown* objectClass, const NamedDataSourceVisitor& visit) {
  ComPtr<ISchematicAttributeContainer> container;
  if (FAILED(QueryInterfaceAs(objectClass, &container)) || !container) return E_UNEXPECTED;
  ComPtr<IEnumSchematicAttribute> attributes;
  const HRESULT hr = container->get_SchematicAttributes(attributes.Put());
  if (FAILED(hr)) return hr;
  if (!attributes) return E_FAIL;
  attributes->Reset();
  ComPtr<ISchematicAttribute> attribute;
  while (attributes->Next(attribute.Put()) == S_OK && attribute) {
    ComPtr<ISchematicAttributeQuery> query = attribute.As<ISchematicAttributeQuery>();
    ComPtr<ISchematicDataSource> dataSource;
    // An attribute that is no query attribute, or whose data source cannot be had, is passed over
    // and does not fail the walk.
    if (query && SUCCEEDED(query->get_DataSource(dataSource.Put())) && Visit(visit, dataSource)) {
      return S_FALSE;
    }
  }
  return S_OK;
}

// The classes of an enumerator, each visited by `visitClass` until one stops.
template <class Enumerator, class Item, class VisitClass>
HRESULT VisitClasses(Enumerator* classes, VisitClass visitClass) {
  if (!classes) return E_FAIL;
  classes->Reset();
  ComPtr<Item> item;
  while (classes->Next(item.Put()) == S_OK && item) {
    const HRESULT hr = visitClass(item.Get());
    // Compared with S_OK rather than tested with FAILED, because S_FALSE is a success code and
    // must also end the loop.
    if (hr != S_OK) return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT ForEachNamedDataSource(SchematicDataset& dataset, const NamedDataSourceVisitor& visit) {
  ComPtr<IEnumSchematicDiagramClass> templates;
  HRESULT hr = dataset.get_SchematicDiagramClasses(templates.Put());
  if (FAILED(hr)) return hr;
  hr = VisitClasses<IEnumSchematicDiagramClass, ISchematicDiagramClass>(
      templates.Get(), [&](ISchematicDiagramClass* diagramClass) {
        ComPtr<ISchematicDataSource> query;
        if (SUCCEEDED(diagramClass->get_QueryDataSource(query.Put())) && Visit(visit, query)) {
          return S_FALSE;
        }
        return VisitQueryAttributes(diagramClass, visit);
      });
  // A stop among the templates returns S_FALSE here, so the element classes are not even fetched.
  if (hr != S_OK) return hr;
  ComPtr<IEnumSchematicElementClass> elementClasses;
  hr = dataset.get_SchematicElementClasses(elementClasses.Put());
  if (FAILED(hr)) return hr;
  return VisitClasses<IEnumSchematicElementClass, ISchematicElementClass>(
      elementClasses.Get(), [&](ISchematicElementClass* elementClass) {
        ComPtr<ISchematicDataSource> query, associated;
        if (SUCCEEDED(elementClass->get_QueryDataSource(query.Put())) && Visit(visit, query)) {
          return S_FALSE;
        }
        if (SUCCEEDED(elementClass->get_AssociatedDataSource(associated.Put())) &&
            Visit(visit, associated)) {
          return S_FALSE;
        }
        return VisitQueryAttributes(elementClass, visit);
      });
}

HRESULT NewQueryFilter(const std::u16string& subFields, const std::u16string& whereClause,
                       ComPtr<IQueryFilter>* filter) {
  if (FAILED(QvCreateInstance(CLSID_QueryFilter, filter)) || !*filter) return E_FAIL;
  BString fields(subFields), where(whereClause);
  // When a setter fails, the filter already stands in the out parameter, so callers must go by the
  // result and not by the pointer.
  HRESULT hr = (*filter)->put_SubFields(fields.Get());
  if (SUCCEEDED(hr)) hr = (*filter)->put_WhereClause(where.Get());
  return hr;
}

namespace {

template <class Run>
HRESULT KeepingErrorInfo(ComPtr<ICursor>* cursor, Run run) {
  ComPtr<IErrorInfo> kept;
  // GetErrorInfo also clears the thread's error object, so from here until SetErrorInfo the
  // earlier one lives only in `kept`.
  GetErrorInfo(0, kept.Put());
  const HRESULT hr = run(cursor->Put());
  // Returns before the restore, so whatever error object the failed run set remains for the
  // caller. A run that succeeds without a cursor does get the earlier object back, along with
  // E_FAIL.
  if (FAILED(hr)) return hr;
  SetErrorInfo(0, kept.Get());
  return *cursor ? S_OK : E_FAIL;
}

}  // namespace

HRESULT SearchKeepingErrorInfo(ITable* table, IQueryFilter* filter, ComPtr<ICursor>* cursor) {
  // VARIANT_TRUE asks for recycling: the cursor may reuse one row object, so values must be read
  // before the next row is fetched.
  return KeepingErrorInfo(cursor,
                          [&](ICursor** out) { return table->Search(filter, VARIANT_TRUE, out); });
}

HRESULT EvaluateKeepingErrorInfo(IQueryDef* query, ComPtr<ICursor>* cursor) {
  return KeepingErrorInfo(cursor, [&](ICursor** out) { return query->Evaluate(out); });
}

HRESULT StoredElementClassesOf(ISchematicDBDataset* storage,
                               ComPtr<IEnumStoredElementClass>* classes) {
  ComPtr<ISchematicDBElementClassContainer> container;
  if (!storage || FAILED(QueryInterfaceAs(storage, &container)) || !container) {
    return E_UNEXPECTED;
  }
  const HRESULT hr = container->get_StoredElementClasses(classes->Put());
  if (FAILED(hr)) return hr;
  if (!*classes) return E_FAIL;
  (*classes)->Reset();
  return S_OK;
}

// `storedClass` must not be null; it is called unchecked.
HRESULT StoredTableOf(IStoredElementClass* storedClass, bool association, ComPtr<ITable>* table) {
  const HRESULT hr = association ? storedClass->get_AssociationTable(table->Put())
                                 : storedClass->get_ElementTable(table->Put());
  if (FAILED(hr)) return hr;
  return *table ? S_OK : E_FAIL;
}

}  // namespace orvo
