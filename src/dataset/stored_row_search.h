// What the usage queries of the data sources share: the data sources the
// dataset's templates and element classes name, and the searches of the
// stored element and association tables.
#pragma once

#include <functional>
#include <string>

#include "com/com_ptr.h"
#include "host/geodatabase/table_interfaces.h"
#include "interfaces/dataset.h"
#include "storage/interfaces.h"

namespace orvo {

class SchematicDataset;

// The column of a stored element or association row that holds the ID of the
// data source the row came from.
inline constexpr const OLECHAR* kDataSourceIdColumn = u"DATASOURCEID";

// Called with each data source a template or element class names; answers
// true to stop the walk.
using NamedDataSourceVisitor = std::function<bool(ISchematicDataSource*)>;

// Walks the dataset's templates (their query data source, then their query
// attributes' data sources) and then its element classes (query data source,
// associated data source, query attributes), loading the registries first.
// S_OK at the end, S_FALSE when `visit` stopped it, else the first failure: a
// class without ISchematicAttributeContainer is E_UNEXPECTED, one that gives
// no attribute enumerator E_FAIL.
HRESULT ForEachNamedDataSource(SchematicDataset& dataset, const NamedDataSourceVisitor& visit);

// A new query filter of the host with these subfields and where clause;
// E_FAIL when none can be made.
HRESULT NewQueryFilter(const std::u16string& subFields, const std::u16string& whereClause,
                       ComPtr<IQueryFilter>* filter);

// A recycling search, or the evaluation of a query definition, that keeps the
// error object standing before it: it is put back once the search succeeded,
// so that a failure keeps its own reason. No cursor from a success is E_FAIL.
HRESULT SearchKeepingErrorInfo(ITable* table, IQueryFilter* filter, ComPtr<ICursor>* cursor);
HRESULT EvaluateKeepingErrorInfo(IQueryDef* query, ComPtr<ICursor>* cursor);

// The stored element classes of the storage object, restarted: E_UNEXPECTED
// without ISchematicDBElementClassContainer, E_FAIL without an enumerator.
HRESULT StoredElementClassesOf(ISchematicDBDataset* storage,
                               ComPtr<IEnumStoredElementClass>* classes);

// The element table (`association` false) or association table of a stored
// element class; E_FAIL when it gives none.
HRESULT StoredTableOf(IStoredElementClass* storedClass, bool association, ComPtr<ITable>* table);

}  // namespace orvo
