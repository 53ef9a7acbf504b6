// The workspaces of a schematic dataset and of its data sources, the object
// classes in them, and the connections that lead to them.
//
// The workspace of a stored data source, and the object classes opened through
// it, are kept in the helper library's caches, by storage object, so that a
// data source's provider is made and its file opened once. The entries of one
// storage object are dropped by ReleaseDataSourceCache and
// ReleaseObjectClassCache (the dataset does so when it goes), those of one of
// its data sources when its stored connection changes or its row goes.
#pragma once

#include "components/data_source_provider_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "storage/interfaces.h"

// The workspace of the data source of that ID of the dataset: ID 0 is the
// dataset's own workspace; any other is restored from the stored data source
// (its provider made by its class identifier and loaded from its connection).
HRESULT GetWorkspaceByDataSource(ISchematicDBDataset* storage, LONG dataSourceId,
                                 IWorkspace** workspace);

// The object class of that ID in the workspace of a data source of the dataset,
// or in a workspace.
HRESULT GetObjectClass(ISchematicDBDataset* storage, LONG dataSourceId, LONG objectClassId,
                       IObjectClass** objectClass);
HRESULT GetObjectClass(IWorkspace* workspace, LONG objectClassId, IObjectClass** objectClass);

// The ID of the data source of the dataset whose workspace is `workspace`, as
// ComparePhysicalWorkspace tells: 0 for the dataset's own workspace, else the
// first stored data source in the order the dataset lists them. A data source
// whose workspace cannot be restored is passed over. None: E_FAIL. `reserved`
// must be VARIANT_FALSE. `id` is -2 unless one is found.
HRESULT FindDataSourceID(ISchematicDBDataset* storage, IWorkspace* workspace, VARIANT_BOOL reserved,
                         LONG* id);

// A new connection (a data-source provider) to the workspace.
HRESULT BuildSchematicConnectionFromWorkspace(IWorkspace* workspace,
                                              ISchematicConnection** connection);

// True when the two workspaces are one database: the same object, the same host
// workspace behind a storage workspace, or the same database file.
bool ComparePhysicalWorkspace(IUnknown* first, IUnknown* second);

// The name of the workspace's database: its file's name without the folder and
// extension (empty for a database in memory).
HRESULT GetRemoteDatabase(IWorkspace* workspace, BSTR* name);

// Drop the entries of `storage` (nothing for null): the object classes, and
// the workspaces of its data sources.
void ReleaseObjectClassCache(ISchematicDBDataset* storage);
void ReleaseDataSourceCache(ISchematicDBDataset* storage);
// Drops the workspace of the data source of that ID of `storage` and the object
// classes opened through it.
void ReleaseDataSourceCache(ISchematicDBDataset* storage, LONG dataSourceId);
