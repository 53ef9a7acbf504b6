// The source rows that elements stand for, and the source object classes
// they are found in, kept between lookups (SourceClassCache).
//
// An element names its source row by three identifiers: the data source
// (DATASOURCEID, 0 for the dataset's own workspace), the object class in that
// data source's workspace (UCID) and the object (UOID). Evaluating attributes
// over many elements asks the same workspace and class again and again, so the
// workspace is kept while the data source stays the same and the class while
// the class ID does.
//
// A data source is known by its ID within one dataset, so the storage object
// it was asked of is kept with the workspace: another storage object is
// another data source, whatever its ID. A workspace that could not be had is
// looked up again on the next call, also for the ID kept, so that a class is
// never opened in, or answered from, a workspace that was lost.
#pragma once

#include "com/com_ptr.h"
#include "com/variant.h"
#include "framework/variant.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "storage/interfaces.h"

namespace orvo {

class SourceClassCache {
 public:
  // The object class of `classId` in the workspace of `dataSourceId` of the
  // dataset of `storage`. Both must be VT_I4, the data source 0 or more and
  // the class 1 or more; otherwise, and when no workspace or class is found,
  // E_FAIL. A failed workspace lookup empties the kept workspace and leaves the
  // kept IDs and class as they were.
  HRESULT Find(ISchematicDBDataset* storage, const VARIANT& dataSourceId, const VARIANT& classId,
               ComPtr<IObjectClass>* found);

  // Forgets everything.
  void Clear();

  LONG DataSourceId() const { return dataSourceId_; }
  LONG ClassId() const { return classId_; }
  IWorkspace* Workspace() const { return workspace_.Get(); }
  IObjectClass* ObjectClass() const { return objectClass_.Get(); }

 private:
  bool SameStorage(ISchematicDBDataset* storage) const;

  LONG dataSourceId_ = -2;
  LONG classId_ = -2;
  ComPtr<IUnknown> storage_;  // the identity of the storage object of the kept workspace
  ComPtr<IWorkspace> workspace_;
  ComPtr<IObjectClass> objectClass_;
};

// The identifiers of an in-memory object's source row, as its class query
// gives them for it.
struct SourceObjectIds {
  Variant dataSourceId;
  Variant classId;
  Variant objectId;
};

// Reads one identifier ("UOID", "DATASOURCEID", "UCID") from the object's
// class-query row; E_FAIL when its class has no query rows to read.
HRESULT ReadSourceObjectId(IUnknown* object, const OLECHAR* name, VARIANT* value);
// The three identifiers of an in-memory object: its UOID's failure, else S_OK
// with the data source and class as they could be read (empty otherwise).
HRESULT ReadSourceObjectIds(IUnknown* object, SourceObjectIds* ids);

// The storage object of the dataset of a stored element row, or null.
ComPtr<ISchematicDBDataset> StorageOfRow(IUnknown* row);

// The storage object of the dataset of an object class, or null.
ComPtr<ISchematicDBDataset> StorageOfClass(IUnknown* objectClass);

// The associated source object class of the element class `owner` (its
// associated data source's workspace, its associated object-class ID); null
// when it names none that can be opened.
ComPtr<IObjectClass> AssociatedSourceClass(IUnknown* owner);

// A field for the element table made from a field of a source class, named
// `name`, without alias: an object-ID field becomes an integer field, any
// other a copy. S_OK and null when `source` cannot be copied.
HRESULT CopyAsStorageField(IField* source, BSTR name, IField** field);

// The row of `objectId` of a source object class; null when it has none.
ComPtr<IRow> SourceRow(IObjectClass* objectClass, LONG objectId);

// The index of `name` in the row's fields; -1 when the row lacks it.
LONG FieldIndexIn(IRowBuffer* row, BSTR name);

}  // namespace orvo
