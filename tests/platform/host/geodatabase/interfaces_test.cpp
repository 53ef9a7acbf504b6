// The operation counts of the interfaces that other components implement, or
// forward operation by operation, or call by place. Each interface's own slots
// are pinned where it is declared; these checks pin the counts, inherited
// operations included, so that an operation added or lost anywhere in a chain
// does not compile.
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/event_interfaces.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/sql_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "host/geometry/slots.h"

namespace {

using host::slots::OperationCount;

static_assert(OperationCount<IDataset>() == 15);
static_assert(OperationCount<IDatasetEdit>() == 1);
static_assert(OperationCount<IDatasetEditInfo>() == 3);
static_assert(OperationCount<IGeoDataset>() == 2);
static_assert(OperationCount<IGeoDatasetSchemaEdit>() == 2);
static_assert(OperationCount<IMetadata>() == 3);
static_assert(OperationCount<IMetadataEdit>() == 1);
static_assert(OperationCount<ISchemaLock>() == 2);
static_assert(OperationCount<ISQLPrivilege>() == 3);
static_assert(OperationCount<IDatasetComponent>() == 2);
static_assert(OperationCount<IClassSchemaEdit>() == 9);
static_assert(OperationCount<IClassSchemaEdit2>() == 10);
static_assert(OperationCount<IClass>() == 13);
static_assert(OperationCount<ITable>() == 13 + 11);
static_assert(OperationCount<ITableCapabilities>() == 1);
static_assert(OperationCount<IModelInfo>() == 2);
static_assert(OperationCount<IObjectClass>() == 13 + 3);
static_assert(OperationCount<IFeatureClass>() == 13 + 3 + 16);
static_assert(OperationCount<IObjectClassInfo>() == 1);
static_assert(OperationCount<IObjectClassInfo2>() == 2);
static_assert(OperationCount<ISubtypes>() == 14);
static_assert(OperationCount<IValidation>() == 8);
static_assert(OperationCount<IValidation2>() == 9);
static_assert(OperationCount<IClassHelper>() == 1);
static_assert(OperationCount<IFeatureClassDraw>() == 6);
static_assert(OperationCount<IFeatureDraw>() == 3);
static_assert(OperationCount<IRowBuffer>() == 3);
static_assert(OperationCount<IFeature>() == 14);  // IRowBuffer, IRow, IObject and its own
static_assert(OperationCount<IRowValueWrite>() == 1);
static_assert(OperationCount<IRowShapeWrite>() == 2);
static_assert(OperationCount<ITableWrite2>() == 3);
static_assert(OperationCount<IWorkspace>() == 10);
static_assert(OperationCount<IWorkspaceEdit>() == 13);
static_assert(OperationCount<IFeatureWorkspace>() == 11);
static_assert(OperationCount<IDocumentVersionSupport>() == 2);
static_assert(OperationCount<IWorkspaceDatasetEvents>() == 3);
static_assert(OperationCount<IWorkspaceEditEvents>() == 7);
static_assert(OperationCount<IObjectClassEvents>() == 3);

}  // namespace
