/*
 * Lets the test children be renamed, identified, looked up by interface and terminated while their
 * dataset's registry is kept in step. A rename goes to the dataset first and reaches the child's
 * own name only if the dataset accepts it. Termination goes through TerminateOnce, which guards
 * against a second removal. A child whose dataset pointer is null skips the dataset and works on
 * its own state alone. Calls that only have to be observed leave a line in the shared ChildLog.
 */
#include "support/dataset/test_children.h"

#include "com/text.h"

namespace orvo::testing {

std::string TestChildBase::Tag() const {
  return com::Utf16ToUtf8(name_.View());
}

// ---------------------------------------------------------------------------

HRESULT TestDataSource::put_Name(BSTR name) {
  if (dataset_) {
    // The dataset is asked while name_ still holds the old name, so a refused rename leaves the
    // child as it was and hands the dataset's error back.
    const HRESULT hr = dataset_->RenameDataSource(this, name);
    if (FAILED(hr)) return hr;
  }
  name_ = BString(name);
  return S_OK;
}

HRESULT TestDataSource::get_ID(LONG* id) {
  // A source named exactly CURRENTDS reports 0 whatever id_ holds: one made with the default ID of
  // -2 still answers 0, while any other name answers -2.
  if (!id) return E_POINTER;
  *id = name_.View() == u"CURRENTDS" ? 0 : id_;
  return S_OK;
}

HRESULT TestDataSource::Terminate() {
  // TerminateOnce must come first: it logs and runs onTerminate before dataset_ is tested, so a
  // callback that calls ForgetDataset prevents the removal. A second call finds the flag set,
  // removes nothing and still answers S_OK.
  if (TerminateOnce() && dataset_) dataset_->RemoveDataSource(this);
  return S_OK;
}

HRESULT TestDataSource::InternalQueryInterface(REFIID riid, void** out) {
  // The interfaces this class adds are tried first, and every other request falls through to the
  // base.
  if (FindInterface<ISchematicDataSource, ISchematicDataSourceImpl>(this, riid, out)) return S_OK;
  return SchematicChildReference::InternalQueryInterface(riid, out);
}

// ---------------------------------------------------------------------------

HRESULT TestElementClass::put_Name(BSTR name) {
  if (dataset_) {
    const HRESULT hr = dataset_->RenameElementClass(this, name);
    if (FAILED(hr)) return hr;
  }
  name_ = BString(name);
  return S_OK;
}

HRESULT TestElementClass::get_Parent(ISchematicElementClass** parent) {
  if (!parent) return E_POINTER;
  *parent = parent_;
  // parent_ is held uncounted, so the caller's reference is added here. Without a parent the
  // answer is null with S_OK.
  if (parent_) parent_->AddRef();
  return S_OK;
}

HRESULT TestElementClass::get_SchematicDiagramClasses(IEnumSchematicDiagramClass** templates) {
  if (!templates) return E_POINTER;
  return HandOutEnumerator<IEnumSchematicDiagramClass, ISchematicDiagramClass, 4>(templates_,
                                                                                  templates);
}

HRESULT TestElementClass::get_ID(LONG* id) {
  if (!id) return E_POINTER;
  *id = id_;
  return S_OK;
}

HRESULT TestElementClass::ResolveParent() {
  // Only the call is recorded; parent_ stays as SetParent left it.
  Log("resolve element class " + Tag());
  return S_OK;
}

HRESULT TestElementClass::Terminate() {
  if (TerminateOnce() && dataset_) dataset_->RemoveElementClass(this);
  return S_OK;
}

HRESULT TestElementClass::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ISchematicElementClass, ISchematicElementClassImpl, ISchematicObjectClassImpl>(
          this, riid, out)) {
    return S_OK;
  }
  return SchematicChildReference::InternalQueryInterface(riid, out);
}

// ---------------------------------------------------------------------------

HRESULT TestDiagramClass::put_Name(BSTR name) {
  if (dataset_) {
    const HRESULT hr = dataset_->RenameDiagramClass(this, name);
    if (FAILED(hr)) return hr;
  }
  name_ = BString(name);
  return S_OK;
}

HRESULT TestDiagramClass::get_ParentSchematicDiagramClass(ISchematicDiagramClass** parent) {
  if (!parent) return E_POINTER;
  *parent = parent_;
  if (parent_) parent_->AddRef();
  return S_OK;
}

HRESULT TestDiagramClass::get_ID(LONG* id) {
  if (!id) return E_POINTER;
  *id = id_;
  return S_OK;
}

HRESULT TestDiagramClass::ResolveParent() {
  Log("resolve template " + Tag());
  return S_OK;
}

HRESULT TestDiagramClass::Terminate() {
  if (TerminateOnce() && dataset_) dataset_->RemoveDiagramClass(this);
  return S_OK;
}

HRESULT TestDiagramClass::RenameElementClass(BSTR oldName, BSTR newName) {
  // Leaves a line such as "template T renames A to B" and changes nothing in the template, so
  // tests check the log for the order of notifications.
  Log("template " + Tag() + " renames " + com::Utf16ToUtf8(com::View(oldName)) + " to " +
      com::Utf16ToUtf8(com::View(newName)));
  return S_OK;
}

HRESULT TestDiagramClass::RemoveElementClass(BSTR name) {
  Log("template " + Tag() + " removes " + com::Utf16ToUtf8(com::View(name)));
  return S_OK;
}

HRESULT TestDiagramClass::get_MireloDiagrams(IEnumMireloDiagram** diagrams) {
  if (!diagrams) return E_POINTER;
  // Hands out the diagrams given to Open; open_ keeps its own counted references to them.
  return HandOutEnumerator<IEnumMireloDiagram, IMireloDiagram, 4>(open_, diagrams);
}

HRESULT TestDiagramClass::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ISchematicDiagramClass, ISchematicDiagramClassImpl, ISchematicObjectClassImpl,
                    IMireloDiagramContainer>(this, riid, out)) {
    return S_OK;
  }
  return SchematicChildReference::InternalQueryInterface(riid, out);
}

// ---------------------------------------------------------------------------

HRESULT TestUserDispatch::Terminate() {
  // Same order as in the other children: flag, log line and callback first, then the removal from
  // the dataset.
  if (TerminateOnce() && dataset_) dataset_->RemoveUserDispatch(this);
  return S_OK;
}

HRESULT TestUserDispatch::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ISchematicUserDispatch, ISchematicUserDispatchImpl>(this, riid, out)) {
    return S_OK;
  }
  return SchematicChildReference::InternalQueryInterface(riid, out);
}

}  // namespace orvo::testing
