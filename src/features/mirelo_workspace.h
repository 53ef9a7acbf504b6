// MireloWorkspace: the in-memory workspace of one schematic dataset, in which
// the open diagrams show their elements as tables.
//
// The dataset makes it on first use and hands it the storage workspace as its
// dataset context. It makes, names and registers one feature class per pair of
// diagram and element class (template name, "_", diagram name, "_", element
// class name), fires the host's workspace events, and otherwise leaves the
// workspace's behaviour to InMemoryWorkspaceBase: the table registry, SQL
// syntax, edit sessions, metadata. It persists nothing.
//
// Events: the dataset events go to the sinks of {DA10C1C4-…}; the edit
// session's steps go to the sinks of {0B437962-…} when the base answers S_OK.
// A sink's answer is not looked at, and a sink that throws is passed over.
#pragma once

#include "com/com_ptr.h"
#include "frame/connection_point_container.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "inmemory/workspace_base.h"
#include "interfaces/features.h"

namespace orvo {

class MireloWorkspace final : public ConnectionPointContainer,
                              public inmemory::InMemoryWorkspaceBase,
                              public Delegating<MireloWorkspace, IMireloWorkspaceImpl>,
                              public Delegating<MireloWorkspace, IDocumentVersionSupport>,
                              public Delegating<MireloWorkspace, INoPersistInVardisDocument> {
 public:
  // Raises std::bad_alloc when a connection point cannot be made.
  explicit MireloWorkspace(IUnknown* outer = nullptr);
  ~MireloWorkspace() override;

  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  const OLECHAR* GetClassName() override { return u"MireloWorkspace"; }
  // The object base's and IPersistStream's: S_OK, no class identifier written
  // (the workspace is never kept in a document); E_POINTER for a null out.
  HRESULT GetClassID(CLSID* clsid) override;
  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }

  // The table name of the pair: E_POINTER, E_FAIL for a null diagram or class.
  static HRESULT MakeFeatureClassName(IMireloDiagram* diagram,
                                      ISchematicElementClass* elementClass, BSTR* name);
  // The table registered under the exact name, without a reference added.
  ITable* FindRegisteredTable(std::u16string_view name) const;

  // IMireloWorkspaceImpl
  HRESULT putref_DatasetContext(IUnknown* context) override;
  HRESULT GetFeatureClass(IMireloDiagram* diagram, ISchematicElementClass* elementClass,
                          IMireloFeatureClass** featureClass) override;

  // IWorkspace: the storage workspace's connection properties and factory.
  HRESULT get_ConnectionProperties(IPropertySet** properties) override;
  HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override;

  // IWorkspaceConnection: the operation between IsConnectedAs and
  // putref_WorkspaceFactory takes any argument and keeps nothing.
  HRESULT Reserved6(IUnknown* argument) override;

  // IFeatureWorkspace: the workspace makes no tables of its own.
  HRESULT CreateTable(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid, BSTR configKeyword,
                      ITable** table) override;
  HRESULT CreateFeatureClass(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                             LONG featureType, BSTR shapeFieldName, BSTR configKeyword,
                             IFeatureClass** featureClass) override;

  // IDataset: fixed names; the full name is the storage workspace's.
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(BSTR name) override;
  HRESULT get_Category(BSTR* category) override;

  // IPersistStream: reads and writes nothing.
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

  // IWorkspaceEdit: the base's step, then the edit event on S_OK.
  HRESULT StartEditing(VARIANT_BOOL withUndoRedo) override;
  HRESULT StopEditing(VARIANT_BOOL saveEdits) override;
  HRESULT StartEditOperation() override;
  HRESULT StopEditOperation() override;
  HRESULT AbortEditOperation() override;
  HRESULT UndoEditOperation() override;
  HRESULT RedoEditOperation() override;

  // IWorkspaceEventsImpl: each passes its arguments to one dataset-event method.
  HRESULT FireDatasetCreated(IDataset* dataset) override;
  HRESULT Fire4(IUnknown* first, IUnknown* second, IUnknown* third) override;
  HRESULT Fire5(IUnknown* argument) override;

  // IWorkspaceProperties: a property object from a fixed table.
  HRESULT get_Property(LONG group, LONG type, IUnknown** property) override;
  HRESULT put_Property(LONG group, LONG type, IUnknown* property) override;

  // IDocumentVersionSupport: from version 4 on.
  HRESULT IsSupportedAtVersion(LONG version, VARIANT_BOOL* supported) override;
  HRESULT ConvertToSupportedObject(LONG version, VARIANT* object) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
  IUnknown* Controller() override { return ControllingUnknown(); }

 private:
  // The storage workspace of the dataset context, or null.
  ComPtr<IWorkspace> StorageWorkspace() const;
  // Runs the base's step and, on S_OK, tells the edit sinks.
  template <class Step, class Tell>
  HRESULT EditStep(Step step, Tell tell);

  ComPtr<IUnknown> context_;
};

}  // namespace orvo
