// SchematicDiagramClassEntry: that a diagram template contains an element
// class, one row of the dataset's "SCH%d_CLSENTRY".
//
// The dataset makes the entries, keeps them in its class-entry list and is the
// parent of each (SchematicChildReference). An entry refers to its dataset,
// template and element class without counting them: the dataset's registries
// own the classes, and the dataset terminates the entries that name a class
// before the class goes.
#pragma once

#include "dataset/child_reference.h"
#include "host/geodatabase/table_interfaces.h"
#include "interfaces/object_classes.h"

namespace orvo {

class SchematicDataset;

class SchematicDiagramClassEntry final
    : public SchematicChildReference,
      public Delegating<SchematicDiagramClassEntry, ISchematicDiagramClassEntry>,
      public Delegating<SchematicDiagramClassEntry, ISchematicDiagramClassEntryImpl> {
 public:
  explicit SchematicDiagramClassEntry(IUnknown* outer = nullptr);

  const OLECHAR* GetClassName() override { return u"SchematicDiagramClassEntry"; }
  HRESULT GetClassID(CLSID* clsid) override;
  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }

  // Loads the entry from its row: the ID (column 0) and the template and the
  // element class of the IDs in columns 1 and 2, found among the dataset's.
  HRESULT Load(SchematicDataset* dataset, IRow* row);
  // Links a new entry, not stored yet.
  void Link(SchematicDataset* dataset, ISchematicDiagramClass* diagramClass,
            ISchematicElementClass* elementClass);

  // ISchematicDiagramClassEntry
  HRESULT get_SchematicDataset(ISchematicDataset** dataset) override;
  HRESULT get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) override;
  HRESULT get_SchematicElementClass(ISchematicElementClass** elementClass) override;
  HRESULT Delete() override;

  // ISchematicDiagramClassEntryImpl
  HRESULT get_ID(LONG* id) override;
  HRESULT Terminate() override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  HRESULT ReportDeleted();

  LONG id_ = -2;
  bool deleted_ = false;
  bool terminated_ = false;
  SchematicDataset* dataset_ = nullptr;
  ISchematicElementClass* elementClass_ = nullptr;  // uncounted
  ISchematicDiagramClass* diagramClass_ = nullptr;  // uncounted
};

}  // namespace orvo
