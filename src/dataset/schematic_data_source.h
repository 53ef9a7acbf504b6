// SchematicDataSource: one data source of a dataset, a named connection to the
// workspace whose rows feed its diagrams.
//
// Its connection is an outside data-source provider: made from the class
// identifier in the data source's "SCH%d_DATASRC" row and restored from the
// row's connection blob, or handed in when the data source is created. The
// built-in data source "CURRENTDS" stands for the dataset's own workspace: it
// has no row, reports ID 0, and can be neither renamed nor deleted.
//
// The dataset makes its data sources, keeps them in its registry and is the
// parent of each (SchematicChildReference).
#pragma once

#include <string_view>

#include "com/com_ptr.h"
#include "components/data_source_provider_interfaces.h"
#include "dataset/child_reference.h"
#include "framework/bstring.h"
#include "host/carto/interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "interfaces/dataset.h"
#include "storage/interfaces.h"

namespace orvo {

class SchematicDataset;

// The name of the built-in data source.
inline constexpr std::u16string_view kCurrentDataSourceName = u"CURRENTDS";

class SchematicDataSource final
    : public SchematicChildReference,
      public Delegating<SchematicDataSource, ISchematicDataSource>,
      public Delegating<SchematicDataSource, ISchematicDataSourceDesign>,
      public Delegating<SchematicDataSource, ISchematicDataSourceImpl> {
 public:
  explicit SchematicDataSource(IUnknown* outer = nullptr);
  // Releases the connection, if still held, without Detach.
  ~SchematicDataSource() override = default;

  const OLECHAR* GetClassName() override { return u"SchematicDataSource"; }
  HRESULT GetClassID(CLSID* clsid) override;
  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }

  // Loads the data source from its row: ID, name, label and the provider made
  // from the row's class identifier (only one registered in the category of
  // data-source providers) and restored from its connection blob. On failure
  // nothing but the dataset is set, and a provider made on the way is detached
  // and released.
  HRESULT LoadFromRow(SchematicDataset* dataset, IRow* row);
  // Starts the data source on a connection: the built-in one, or one created
  // through the dataset.
  HRESULT InitFromConnection(SchematicDataset* dataset, std::u16string_view name,
                             ISchematicConnection* connection);

  bool IsBuiltIn() const { return name_.View() == kCurrentDataSourceName; }
  // The ID field as it stands (-2 for the built-in, whatever get_ID reports).
  LONG StoredId() const { return id_; }
  // The ID stored rows carry for this data source, 0 for the built-in; read
  // also once it is deleted.
  LONG UsageId() const { return IsBuiltIn() ? 0 : id_; }

  // ISchematicDataSource
  HRESULT get_Name(BSTR* name) override;
  HRESULT put_Name(BSTR name) override;
  HRESULT get_Workspace(IUnknown** workspace) override;
  HRESULT ForwardToConnection(IUnknown* argument) override;
  HRESULT get_Connection(ISchematicConnection** connection) override;
  HRESULT get_SchematicDataset(ISchematicDataset** dataset) override;
  HRESULT get_ID(LONG* id) override;
  HRESULT Delete() override;

  // ISchematicDataSourceImpl
  HRESULT put_ID(LONG id) override;
  HRESULT Terminate() override;
  HRESULT RunQuery(BSTR query, BSTR fieldIds, IUnknown** result) override;

  // ISchematicDataSourceDesign. The usage queries (data_source_usage.cpp)
  // answer also once the data source is deleted.
  HRESULT DesignOperation1(SHORT value, IUnknown** result) override;
  HRESULT DesignOperation2(LONGLONG value, IUnknown** result) override;
  HRESULT RunQuery(BSTR query, IUnknown** result) override;
  HRESULT get_Diagrams(IUnknown** diagrams) override;
  HRESULT IsUsed(VARIANT_BOOL* used) override;
  HRESULT IsUnreferenced(VARIANT_BOOL* unreferenced) override;
  HRESULT putref_Connection(ISchematicConnection* connection) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  ISchematicDataSource* Self() { return static_cast<ISchematicDataSource*>(this); }
  HRESULT ReportDeleted();
  // Refuses a change of the built-in data source.
  HRESULT ReportBuiltIn();
  // Makes, runs and restores the provider of a row.
  HRESULT MakeProvider(LONG id, const BString& name, IUID* clsid, IUnknown* blob,
                       ComPtr<ISchematicConnection>* connection);
  template <class Operation>
  HRESULT ForwardDesign(IUnknown** result, Operation&& operation);
  // The usage queries' searches of the stored rows.
  HRESULT FindStoredRow(ISchematicDBDataset* storage, VARIANT_BOOL* found);
  HRESULT CollectDiagrams(ISchematicDBDataset* storage, IDiagramCollectionEdit* diagrams);

  bool deleted_ = false;
  bool terminated_ = false;
  LONG id_ = -2;
  BString name_;
  BString label_;  // kept as loaded; nothing hands it out
  ComPtr<ISchematicConnection> connection_;
  SchematicDataset* dataset_ = nullptr;  // uncounted: the parent reference counts
};

}  // namespace orvo
