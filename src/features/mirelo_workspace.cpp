/*
 * Gives a schematic dataset an in-memory workspace whose tables are the feature classes of its
 * open diagrams. GetFeatureClass is the centre: it builds a name from the diagram and element
 * class, looks it up in the table registry, and on a miss makes a class, initializes it, announces
 * it and registers it. The edit methods run the base's step and then tell the edit sinks.
 * Connection properties, factory and full name come from the storage workspace behind context_, so
 * putref_DatasetContext has to come before those calls, which answer E_FAIL without it.
 */
#include "features/mirelo_workspace.h"

#include "dataset/dataset_helpers.h"
#include "features/mirelo_feature_class.h"
#include "frame/fire_event.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/event_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/class_ids.h"
#include "interfaces/diagram.h"
#include "interfaces/object_classes.h"

namespace orvo {
namespace {

// The versions of the host's documents the workspace can be kept in.
constexpr LONG kFirstSupportedVersion = 4;

// kNone means the property is unknown here, which differs from kFalse: a known property whose
// value is false.
enum class Support { kNone, kFalse, kTrue };

// Which workspace properties the workspace supports, and their value.
Support PropertySupport(LONG group, LONG type) {
  if (group == 1) {
    switch (type) {
      case 1: case 2: case 9: return Support::kTrue;
      case 0: case 3: case 4: case 7: return Support::kFalse;
      default: return Support::kNone;
    }
  }
  if (group == 2) {
    switch (type) {
      case 2: case 3: return Support::kTrue;
      case 1: case 4: case 5: case 6: return Support::kFalse;
      default: return Support::kNone;
    }
  }
  return Support::kNone;
}

// A null object is no error: the name stays as it was and the answer is S_OK. MakeFeatureClassName
// relies on this for a diagram that yields no diagram class.
HRESULT NameOf(ISchematicObjectClass* named, BString* name) {
  return named ? named->get_Name(name->Put()) : S_OK;
}

}  // namespace

MireloWorkspace::MireloWorkspace(IUnknown* outer) : ConnectionPointContainer(outer) {
  AddConnectionPoint(IWorkspaceDatasetEvents::iid);
  AddConnectionPoint(IWorkspaceExtraEvents::iid);
  AddConnectionPoint(IWorkspaceEditEvents::iid);
}

MireloWorkspace::~MireloWorkspace() = default;

HRESULT MireloWorkspace::GetClassID(CLSID* clsid) {
  return clsid ? S_OK : E_POINTER;
}

// The order matters. The workspace's own three interfaces come first, then those of the in-memory
// base. IUnknown and IConnectionPointContainer are kept from the base and go straight to
// ConnectionPointContainer, so that one base answers for the object's identity and its connection
// points.
HRESULT MireloWorkspace::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloWorkspaceImpl, IDocumentVersionSupport, INoPersistInVardisDocument>(
          this, riid, out)) {
    return S_OK;
  }
  if (!(riid == IUnknown::iid) && !(riid == IConnectionPointContainer::iid) &&
      SUCCEEDED(QueryBaseInterface(riid, out))) {
    return S_OK;
  }
  return ConnectionPointContainer::InternalQueryInterface(riid, out);
}

// Asks the context anew at each call, so a replaced context takes effect at once. Callers must
// test the result for null.
ComPtr<IWorkspace> MireloWorkspace::StorageWorkspace() const {
  return context_.As<IWorkspace>();
}

// ---------------------------------------------------------------------------
// IMireloWorkspaceImpl

HRESULT MireloWorkspace::putref_DatasetContext(IUnknown* context) {
  // A null context is refused, so a context once set can be replaced through this method but not
  // cleared.
  if (!context) return E_POINTER;
  if (context_.Get() != context) context_.Assign(context);
  return S_OK;
}

// Joins three names with underscores: template "Net", diagram "D1" and element class "Pipe" give
// "Net_D1_Pipe". The results of the three name calls are not looked at, so a name that cannot be
// read adds no failure of its own. The result is the key under which GetFeatureClass finds and
// registers the class, so a change to the format changes which table is found.
HRESULT MireloWorkspace::MakeFeatureClassName(IMireloDiagram* diagram,
                                              ISchematicElementClass* elementClass, BSTR* name) {
  if (!name) return E_POINTER;
  if (!diagram || !elementClass) return E_FAIL;
  *name = nullptr;
  ComPtr<ISchematicDiagramClass> diagramClass;
  diagram->get_SchematicDiagramClass(diagramClass.Put());
  BString templateName, diagramName, className;
  NameOf(diagramClass.Get(), &templateName);
  diagram->get_Name(diagramName.Put());
  elementClass->get_Name(className.Put());
  // Building the string can throw; Guarded turns the exception into a failure code, so that none
  // crosses the interface.
  return Guarded([&] {
    std::u16string text(templateName.View());
    text += u'_';
    text += diagramName.View();
    text += u'_';
    text += className.View();
    return BString(text).CopyTo(name);
  });
}

ITable* MireloWorkspace::FindRegisteredTable(std::u16string_view name) const {
  return Registry().Find(name);
}

HRESULT MireloWorkspace::GetFeatureClass(IMireloDiagram* diagram,
                                         ISchematicElementClass* elementClass,
                                         IMireloFeatureClass** featureClass) {
  if (!featureClass) return E_POINTER;
  *featureClass = nullptr;
  if (!diagram || !elementClass) return E_UNEXPECTED;
  BString name;
  HRESULT hr = MakeFeatureClassName(diagram, elementClass, name.Put());
  if (FAILED(hr)) return hr;
  // Looking up before making is what gives a second call for the same pair the class already
  // registered, without a second creation event.
  if (ITable* registered = FindRegisteredTable(name.View())) {
    registered->QueryInterface(IMireloFeatureClass::iid, reinterpret_cast<void**>(featureClass));
    return S_OK;
  }
  ComPtr<MireloFeatureClass> made;
  hr = Guarded([&] {
    // Attach takes over the construction reference, so each early return below releases the new
    // class.
    made.Attach(new MireloFeatureClass());
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // The workspace is passed on through its controlling unknown, not as this. When it is
  // aggregated, the class and the registry call therefore work with the outer object's interfaces.
  ComPtr<IWorkspace> self = ComPtr<IUnknown>(ControllingUnknown()).As<IWorkspace>();
  // A failure of any step lets go of the new class, which takes nothing with it.
  if (FAILED(hr = made->Initialize(name.Get(), self.Get(), diagram, elementClass))) return hr;
  ComPtr<IDataset> dataset(made->AsDataset());
  // The sinks are told after Initialize, so they see a class that has its name and workspace, but
  // before RegisterTable. A sink that looks the name up during the event does not find this class
  // in the registry yet.
  ComPtr<IWorkspaceEventsImpl> events = ComPtr<IUnknown>(ControllingUnknown()).As<IWorkspaceEventsImpl>();
  if (FAILED(hr = events->FireDatasetCreated(dataset.Get()))) return hr;
  ComPtr<IFeatureWorkspaceImpl> registry = self.As<IFeatureWorkspaceImpl>();
  // The out pointer is set after registration has succeeded and stays null on an earlier failure.
  // It gets a reference of its own, because made drops its one on return.
  if (FAILED(hr = registry->RegisterTable(name.Get(), made->AsTable()))) return hr;
  *featureClass = made->AsFeatureClass();
  (*featureClass)->AddRef();
  return S_OK;
}

// ---------------------------------------------------------------------------
// IWorkspace, IWorkspaceConnection, IFeatureWorkspace

HRESULT MireloWorkspace::get_ConnectionProperties(IPropertySet** properties) {
  if (!properties) return E_POINTER;
  *properties = nullptr;
  ComPtr<IWorkspace> storage = StorageWorkspace();
  return storage ? storage->get_ConnectionProperties(properties) : E_FAIL;
}

HRESULT MireloWorkspace::get_WorkspaceFactory(IWorkspaceFactory** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  ComPtr<IWorkspace> storage = StorageWorkspace();
  return storage ? storage->get_WorkspaceFactory(factory) : E_FAIL;
}

HRESULT MireloWorkspace::Reserved6(IUnknown* argument) {
  return argument ? S_OK : E_POINTER;
}

HRESULT MireloWorkspace::CreateTable(BSTR, IFields*, IUID*, IUID*, BSTR, ITable** table) {
  // The out pointer is cleared even though the call is refused, so a caller that ignores the code
  // is not left with a stale pointer. A null out pointer is tolerated.
  if (table) *table = nullptr;
  return E_NOTIMPL;
}

HRESULT MireloWorkspace::CreateFeatureClass(BSTR, IFields*, IUID*, IUID*, LONG, BSTR, BSTR,
                                            IFeatureClass** featureClass) {
  if (featureClass) *featureClass = nullptr;
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// IDataset

HRESULT MireloWorkspace::get_Name(BSTR* name) {
  return BString(u"MireloWorkspaceName").CopyTo(name);
}

HRESULT MireloWorkspace::get_FullName(IName** name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  // Goes through two queries, context to IWorkspace and then to IDataset; a miss at either one
  // ends in E_FAIL.
  ComPtr<IDataset> storage = StorageWorkspace().As<IDataset>();
  return storage ? storage->get_FullName(name) : E_FAIL;
}

HRESULT MireloWorkspace::get_BrowseName(BSTR* name) {
  return BString(u"MireloWorkspaceBrowseName").CopyTo(name);
}

// Accepts the new name and drops it; get_BrowseName goes on answering its fixed text.
HRESULT MireloWorkspace::put_BrowseName(BSTR) {
  return S_OK;
}

HRESULT MireloWorkspace::get_Category(BSTR* category) {
  return BString(u"Schematic Virtual Workspace").CopyTo(category);
}

// ---------------------------------------------------------------------------
// IPersistStream

HRESULT MireloWorkspace::Load(IStream* stream) {
  return stream ? S_OK : E_POINTER;
}

HRESULT MireloWorkspace::Save(IStream* stream, BOOL) {
  return stream ? S_OK : E_POINTER;
}

HRESULT MireloWorkspace::GetSizeMax(ULARGE_INTEGER* size) {
  return size ? S_OK : E_POINTER;
}

// ---------------------------------------------------------------------------
// IWorkspaceEdit

template <class Step, class Tell>
HRESULT MireloWorkspace::EditStep(Step step, Tell tell) {
  const HRESULT hr = step();
  if (hr != S_OK) return hr;
  FireEvent<IWorkspaceEditEvents>(ControllingUnknown(), tell);
  return S_OK;
}

HRESULT MireloWorkspace::StartEditing(VARIANT_BOOL withUndoRedo) {
  // The base is named explicitly; an unqualified call would come back to this override and recurse
  // without end.
  return EditStep([&] { return InMemoryWorkspaceBase::StartEditing(withUndoRedo); },
                  [&](IWorkspaceEditEvents* sink) { sink->OnStartEditing(withUndoRedo); });
}

HRESULT MireloWorkspace::StopEditing(VARIANT_BOOL saveEdits) {
  return EditStep([&] { return InMemoryWorkspaceBase::StopEditing(saveEdits); },
                  [&](IWorkspaceEditEvents* sink) { sink->OnStopEditing(saveEdits); });
}

HRESULT MireloWorkspace::StartEditOperation() {
  return EditStep([&] { return InMemoryWorkspaceBase::StartEditOperation(); },
                  [](IWorkspaceEditEvents* sink) { sink->OnStartEditOperation(); });
}

HRESULT MireloWorkspace::StopEditOperation() {
  return EditStep([&] { return InMemoryWorkspaceBase::StopEditOperation(); },
                  [](IWorkspaceEditEvents* sink) { sink->OnStopEditOperation(); });
}

HRESULT MireloWorkspace::AbortEditOperation() {
  return EditStep([&] { return InMemoryWorkspaceBase::AbortEditOperation(); },
                  [](IWorkspaceEditEvents* sink) { sink->OnAbortEditOperation(); });
}

HRESULT MireloWorkspace::UndoEditOperation() {
  return EditStep([&] { return InMemoryWorkspaceBase::UndoEditOperation(); },
                  [](IWorkspaceEditEvents* sink) { sink->OnUndoEditOperation(); });
}

HRESULT MireloWorkspace::RedoEditOperation() {
  return EditStep([&] { return InMemoryWorkspaceBase::RedoEditOperation(); },
                  [](IWorkspaceEditEvents* sink) { sink->OnRedoEditOperation(); });
}

// ---------------------------------------------------------------------------
// IWorkspaceEventsImpl

HRESULT MireloWorkspace::FireDatasetCreated(IDataset* dataset) {
  // Firing through the controlling unknown reaches the sinks by way of the outer object when the
  // workspace is aggregated.
  FireEvent<IWorkspaceDatasetEvents>(
      ControllingUnknown(), [&](IWorkspaceDatasetEvents* sink) { sink->OnDatasetCreated(dataset); });
  return S_OK;
}

HRESULT MireloWorkspace::Fire4(IUnknown* first, IUnknown* second, IUnknown* third) {
  FireEvent<IWorkspaceDatasetEvents>(ControllingUnknown(), [&](IWorkspaceDatasetEvents* sink) {
    sink->Reserved2(first, second, third);
  });
  return S_OK;
}

HRESULT MireloWorkspace::Fire5(IUnknown* argument) {
  FireEvent<IWorkspaceDatasetEvents>(
      ControllingUnknown(), [&](IWorkspaceDatasetEvents* sink) { sink->Reserved3(argument); });
  return S_OK;
}

// ---------------------------------------------------------------------------
// IWorkspaceProperties

HRESULT MireloWorkspace::get_Property(LONG group, LONG type, IUnknown** property) {
  if (!property) return E_POINTER;
  *property = nullptr;
  ComPtr<IWorkspaceProperty> made;
  HRESULT hr = QvCreateInstance(CLSID_WorkspaceProperty, &made);
  if (FAILED(hr)) return hr;
  const Support support = PropertySupport(group, type);
  // The integer value is -1 whatever the support; the answer itself is in the boolean put below.
  made->put_IntegerValue(-1);
  made->put_IsSupported(support == Support::kNone ? VARIANT_FALSE : VARIANT_TRUE);
  if (support != Support::kNone) {
    VARIANT value{};
    value.vt = VT_BOOL;
    value.boolVal = support == Support::kTrue ? VARIANT_TRUE : VARIANT_FALSE;
    made->put_Value(value);
  }
  *property = made.As<IUnknown>().Detach();
  return support == Support::kNone ? S_FALSE : S_OK;
}

// Stores nothing. S_FALSE is a success code, so a caller testing with FAILED sees no error.
HRESULT MireloWorkspace::put_Property(LONG, LONG, IUnknown*) {
  return S_FALSE;
}

// ---------------------------------------------------------------------------
// IDocumentVersionSupport

HRESULT MireloWorkspace::IsSupportedAtVersion(LONG version, VARIANT_BOOL* supported) {
  if (!supported) return E_POINTER;
  *supported = version >= kFirstSupportedVersion ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT MireloWorkspace::ConvertToSupportedObject(LONG, VARIANT* object) {
  if (!object) return E_POINTER;
  // VariantInit marks the variant empty without freeing earlier content, so the caller must not
  // pass one that still owns something. No replacement object is offered.
  VariantInit(object);
  return S_OK;
}

}  // namespace orvo
