// The diagram's in-memory feature classes, one per element class, and the root
// and end flags of its nodes, which it reaches through their features.
#include "classes/schematic_diagram_class.h"
#include "dataset/dataset_helpers.h"
#include "diagram/mirelo_diagram.h"
#include "frame/enumerators.h"
#include "framework/create_instance.h"
#include "interfaces/class_ids.h"

namespace orvo {
namespace {

constexpr LONG kRootFlag = 0;
constexpr LONG kEndFlag = 1;

// The manager's methods test the kind with this first, because ReadFlag and WriteFlag take any
// kind but 0 as the end flag: a kind of 7 would otherwise change it.
bool IsFlagKind(LONG kind) {
  return kind == kRootFlag || kind == kEndFlag;
}

HRESULT ReadFlag(IMireloFeatureNodeFlags* flags, LONG kind, VARIANT_BOOL* value) {
  return kind == kRootFlag ? flags->get_RootFlag(value) : flags->get_EndFlag(value);
}

HRESULT WriteFlag(IMireloFeatureNodeFlags* flags, LONG kind, VARIANT_BOOL value) {
  return kind == kRootFlag ? flags->put_RootFlag(value) : flags->put_EndFlag(value);
}

// The feature of a node element; null when it has none.
ComPtr<IMireloFeature> FeatureOf(IMireloElement* node) {
  ComPtr<IMireloElementImpl> impl;
  ComPtr<IMireloFeature> feature;
  // Each step may fail without an error: the caller just sees a null feature.
  if (SUCCEEDED(QueryInterfaceAs(node, &impl)) && impl) impl->get_Feature(feature.Put());
  return feature;
}

// Whether the node's flag of `kind` is set (not 0).
bool FlagIsSet(IMireloElement* node, LONG kind) {
  ComPtr<IMireloFeatureNodeFlags> flags;
  VARIANT_BOOL value = VARIANT_FALSE;
  // A node that cannot be asked counts as not set. The comparison with 0 also accepts a flag
  // stored as 1 instead of VARIANT_TRUE (-1).
  return SUCCEEDED(QueryInterfaceAs(node, &flags)) && flags &&
         SUCCEEDED(ReadFlag(flags.Get(), kind, &value)) && value != 0;
}

}  // namespace

ComPtr<IMireloFeatureNodeFlags> MireloDiagram::NodeFlagsOf(IUnknown* node) {
  ComPtr<IMireloFeatureNodeFlags> flags;
  QueryInterfaceAs(node, &flags);
  return flags;
}

// ---------------------------------------------------------------------------
// IMireloFeatureClassContainer

HRESULT MireloDiagram::CacheFeatureClass(ISchematicElementClass* elementClass,
                                         IMireloFeatureClass* featureClass) {
  return featureClasses_.Add(elementClass, featureClass);
}

HRESULT MireloDiagram::get_FeatureClasses(IEnumMireloFeatureClass** featureClasses) {
  if (!IsAttached()) return ReportDetached();
  // The classes are copied into the enumerator as it is filled, so only those cached so far
  // appear; nothing is created here.
  return MakeFilledEnumerator<EnumMireloFeatureClasses>(
      [&](EnumMireloFeatureClasses& made) {
        featureClasses_.ForEach([&](ISchematicElementClass*, IMireloFeatureClass* featureClass) {
          made.Add(featureClass);
        });
      },
      featureClasses);
}

HRESULT MireloDiagram::GetFeatureClass(ISchematicElementClass* elementClass,
                                       IMireloFeatureClass** featureClass) {
  if (!IsAttached()) return ReportDetached();
  if (!featureClass) return E_POINTER;
  *featureClass = nullptr;
  // Only looks in the cache: S_FALSE means that EnsureFeatureClass or CacheFeatureClass has not
  // yet put in a class for this key. The cache lends its pointer, hence the AddRef for the caller.
  IMireloFeatureClass* found = featureClasses_.Find(elementClass);
  if (!found) return S_FALSE;
  found->AddRef();
  *featureClass = found;
  return S_OK;
}

HRESULT MireloDiagram::EnsureFeatureClass(ISchematicElementClass* elementClass) {
  if (!IsAttached()) return ReportDetached();
  // No element class means nothing to ensure, and so success.
  if (!elementClass) return S_OK;
  ComPtr<IMireloWorkspaceImpl> workspace = MireloWorkspace();
  if (!workspace) return E_FAIL;
  return CacheNewFeatureClass(workspace.Get(), elementClass);
}

// Goes from the owner to its object class, then to the dataset and the workspace. The result is
// null when there is no owner or no dataset to ask, which EnsureFeatureClass reports as E_FAIL.
ComPtr<IMireloWorkspaceImpl> MireloDiagram::MireloWorkspace() const {
  if (!owner_) return nullptr;
  ComPtr<ISchematicDataset> dataset;
  owner_->AsObjectClass()->get_SchematicDataset(dataset.Put());
  ComPtr<ISchematicDatasetImpl> impl = dataset.As<ISchematicDatasetImpl>();
  ComPtr<IMireloWorkspaceImpl> workspace;
  if (impl) impl->get_MireloWorkspace(workspace.Put());
  return workspace;
}

HRESULT MireloDiagram::CacheNewFeatureClass(IMireloWorkspaceImpl* workspace,
                                            ISchematicElementClass* elementClass) {
  // A class already cached is kept, so repeated calls give the same feature class and do not ask
  // the workspace again.
  if (featureClasses_.Find(elementClass)) return S_OK;
  ComPtr<IMireloFeatureClass> made;
  HRESULT kept = workspace->GetFeatureClass(this, elementClass, made.Put());
  // The pointer decides whether there is something to cache. The workspace's own result is
  // returned unless the caching fails, in which case that failure takes its place.
  if (made) {
    const HRESULT cached = CacheFeatureClass(elementClass, made.Get());
    if (FAILED(cached)) kept = cached;
  }
  return kept;
}

// ---------------------------------------------------------------------------
// IMireloFlagManager: kind 0 is the root flag, 1 the end flag.

HRESULT MireloDiagram::ClearFlags(LONG kind) {
  if (!IsAttached()) return ReportDetached();
  if (!IsFlagKind(kind)) return S_OK;
  // The flag is read from the node element itself but written through its feature. Nodes whose
  // flag is not set are left alone, so they see no write.
  tables_[0].ForEach([kind](IMireloElement* node) {
    if (!FlagIsSet(node, kind)) return;
    // Cleared through the feature: a node without one keeps its flag.
    if (ComPtr<IMireloFeatureNodeFlags> flags = NodeFlagsOf(FeatureOf(node).Get())) {
      WriteFlag(flags.Get(), kind, VARIANT_FALSE);
    }
  });
  return S_OK;
}

HRESULT MireloDiagram::SetFlag(LONG kind, IUnknown* node, VARIANT_BOOL value) {
  if (!IsAttached()) return ReportDetached();
  if (!IsFlagKind(kind)) return S_OK;
  // The flags are asked of the object passed in, without going through its feature as ClearFlags
  // does; S_FALSE means that it does not offer them.
  ComPtr<IMireloFeatureNodeFlags> flags = NodeFlagsOf(node);
  if (!flags) return S_FALSE;
  WriteFlag(flags.Get(), kind, value);
  return S_OK;
}

HRESULT MireloDiagram::GetFlag(LONG kind, IUnknown* node, VARIANT_BOOL* value) {
  if (!IsAttached()) return ReportDetached();
  if (!value) return E_POINTER;
  *value = VARIANT_FALSE;
  // The value is already VARIANT_FALSE here, so an unknown kind reads as not set.
  if (!IsFlagKind(kind)) return S_OK;
  ComPtr<IMireloFeatureNodeFlags> flags = NodeFlagsOf(node);
  if (!flags) return S_FALSE;
  ReadFlag(flags.Get(), kind, value);
  return S_OK;
}

HRESULT MireloDiagram::GetFlaggedNodes(LONG kind, IEnumMireloFeature** nodes) {
  if (!IsAttached()) return ReportDetached();
  if (!nodes) return E_POINTER;
  *nodes = nullptr;
  ComPtr<IEnumMireloFeatureImpl> filling;
  if (FAILED(QvCreateInstance(CLSID_EnumMireloFeature, &filling, CLSCTX_INPROC_SERVER)) ||
      !filling) {
    return E_OUTOFMEMORY;
  }
  HRESULT added = S_OK;
  // An unknown kind skips the walk and gives an empty enumerator, not an error.
  if (IsFlagKind(kind)) {
    tables_[0].ForEach([&](IMireloElement* node) {
      // The walk has no early exit, so after a failed Add the remaining nodes are passed over and
      // the first failure is kept.
      if (FAILED(added) || !FlagIsSet(node, kind)) return;
      // A flagged node without a feature is left out, since the list is one of features.
      if (ComPtr<IMireloFeature> feature = FeatureOf(node)) added = filling->Add(feature.Get());
    });
  }
  if (FAILED(added)) return added;
  // Filling and walking are two interfaces of one object; the query gives the caller a reference
  // of its own, which outlives `filling`.
  return filling->QueryInterface(IEnumMireloFeature::iid, reinterpret_cast<void**>(nodes));
}

}  // namespace orvo
