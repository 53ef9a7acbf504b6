// The feature-class import of the dataset, and the two imports as the dataset
// offers them.
#include "dataset/dataset_import.h"

#include <string>

#include "com/text.h"
#include "dataset/dataset_helpers.h"
#include "dataset/name_utilities.h"
#include "dataset/schematic_dataset.h"
#include "frame/installed_table.h"
#include "framework/bstring.h"
#include "helpers/design_mode.h"
#include "helpers/workspaces.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geometry/interfaces.h"

namespace orvo {

// The connection builder AddNewDataSource falls back on when no other table is installed.
const ImportConnections kHelperConnections = {&BuildSchematicConnectionFromWorkspace};

HRESULT SchematicDataset::ImportFeatureClass(IObjectClass* source,
                                             ISchematicDiagramClass* diagramClass,
                                             VARIANT_BOOL useGivenType, LONG elementType) {
  // The scope is a named object so that it lasts until the method returns; an unnamed temporary
  // would end on this line, before the import ran.
  const ActivateDesignMode scope(AsParent());
  return Guarded([&] {
    // The element class itself is dropped here. The caller learns from the result alone whether
    // one was made, or S_FALSE when a matching one was already associated.
    ComPtr<ISchematicElementClass> imported;
    return SchematicDatasetImport().ImportFeatureClass(source, diagramClass, useGivenType,
                                                       elementType, &imported);
  });
}

HRESULT SchematicDataset::ImportLayer(IUnknown* layer, ISchematicDiagramClass* diagramClass,
                                      VARIANT_BOOL withSymbology, VARIANT_BOOL replaceSymbology) {
  const ActivateDesignMode scope(AsParent());
  if (!layer || !diagramClass) return E_POINTER;
  ComPtr<IFeatureLayer> featureLayer;
  // A layer that is no feature layer is not turned away here; it reaches ImportLayer as null.
  QueryInterfaceAs(layer, &featureLayer);
  return Guarded([&] {
    return SchematicDatasetImport().ImportLayer(featureLayer.Get(), diagramClass, withSymbology,
                                                replaceSymbology);
  });
}

namespace {

// What the feature-class import reads of a source.
struct SourceFacts {
  // A negative ID marks a source that is not an object class of its workspace. It is matched by
  // name alone, and a class made from it keeps the full qualified name.
  LONG objectClassId = -1;
  bool networkAnalysis = false;
  ComPtr<IWorkspace> workspace;
  BString name;

  // The result speaks only for the dataset interface and the name. The ID and the workspace are
  // filled when the source gives them, so a caller must test `workspace` even after a success.
  HRESULT Read(IObjectClass* source) {
    source->get_ObjectClassID(&objectClassId);
    ComPtr<INetworkAnalysisClass> marker;
    networkAnalysis = SUCCEEDED(QueryInterfaceAs(source, &marker)) && marker;
    ComPtr<IDataset> dataset;
    if (FAILED(QueryInterfaceAs(source, &dataset)) || !dataset) return E_FAIL;
    dataset->get_Workspace(workspace.Put());
    return dataset->get_Name(name.Put());
  }
};

// The element class's name cut to the length of a network-analysis name
// equals the source's name, for one of the names.
bool MatchesNetworkAnalysisName(std::u16string_view className, std::u16string_view sourceName) {
  for (std::u16string_view known : kNetworkAnalysisClassNames) {
    // With a known name of length 5, the class "Stops1" is cut to "Stops" and matches the source
    // "Stops", so a number added by UniqueName does not hide the match. A class name shorter than
    // the cut is compared whole.
    if (com::EqualsNoCase(className.substr(0, known.size()), sourceName)) return true;
  }
  return false;
}

// Whether `dataSource`'s workspace is `workspace`: the same object or database.
bool LeadsTo(ISchematicDataSource* dataSource, IUnknown* workspace) {
  ComPtr<IUnknown> own;
  // A missing data source, or one whose workspace cannot be had, leads nowhere; this is an answer,
  // not a failure.
  if (!dataSource || FAILED(dataSource->get_Workspace(own.Put())) || !own) return false;
  // The identity test comes first; the physical comparison then covers two separate workspace
  // objects open on one database.
  return IsSameObject(own.Get(), workspace) || ComparePhysicalWorkspace(own.Get(), workspace);
}

ComPtr<ISchematicDataSource> DefaultDataSourceOf(ISchematicDataset* dataset) {
  ComPtr<ISchematicDataSource> dataSource;
  // A null dataset gives a null data source, so the result of DatasetOf can be passed in untested.
  if (dataset) dataset->get_DefaultSchematicDataSource(dataSource.Put());
  return dataSource;
}

ComPtr<ISchematicDataset> DatasetOf(ISchematicDiagramClass* diagramClass) {
  ComPtr<ISchematicDataset> dataset;
  diagramClass->get_SchematicDataset(dataset.Put());
  return dataset;
}

// `base`, or the first of "%s%d" from 1 on that `taken` refuses.
template <class Taken>
std::u16string UniqueName(const std::u16string& base, Taken taken) {
  std::u16string candidate = base;
  // The number is added to the base each time, not to the last candidate: with "Roads" and
  // "Roads1" taken the answer is "Roads2", not "Roads12". The loop ends only when `taken` answers
  // false, so the predicate must do so for some candidate.
  for (int counter = 1; taken(candidate); ++counter) {
    candidate = base + com::Utf8ToUtf16(std::to_string(counter));
  }
  return candidate;
}

// The feature type decides first, and the shape type is read only for feature type 1. A source
// that is no feature class, or whose types cannot be read, answers false, which makes
// CreateElementClass choose type 1.
bool IsLinkSource(IObjectClass* source) {
  ComPtr<IFeatureClass> features;
  if (FAILED(QueryInterfaceAs(source, &features)) || !features) return false;
  LONG featureType = 0, shapeType = 0;
  features->get_FeatureType(&featureType);
  if (featureType == 8 || featureType == 10) return true;
  if (featureType != 1) return false;
  features->get_ShapeType(&shapeType);
  switch (shapeType) {
    case 3:
    case 6:
    case 13:
    case 14:
    case 15:
    case 16:
      return true;
    default:
      return false;
  }
}

// The template takes the source's spatial reference while its own is unset.
void TakeSpatialReference(IObjectClass* source, ISchematicDiagramClass* diagramClass) {
  // Best effort: nothing is reported back, and the import goes on whether or not the reference
  // could be taken.
  ComPtr<IGeoDataset> target;
  if (FAILED(QueryInterfaceAs(diagramClass, &target)) || !target) return;
  ComPtr<ISpatialReference> present;
  target->get_SpatialReference(present.Put());
  // A reference with a real coordinate system is never replaced, so the first import that brings
  // one settles it for those that follow. An unknown coordinate system counts as unset.
  if (present && !present.As<IUnknownCoordinateSystem>()) return;
  ComPtr<IFeatureClass> features;
  ComPtr<IGeoDataset> sourceGeography;
  ComPtr<ISpatialReference> reference;
  // Only a feature class with a known coordinate system may give its reference; an unknown one
  // would leave the template no better off.
  if (FAILED(QueryInterfaceAs(source, &features)) || !features ||
      FAILED(QueryInterfaceAs(source, &sourceGeography)) || !sourceGeography ||
      FAILED(sourceGeography->get_SpatialReference(reference.Put())) || !reference ||
      reference.As<IUnknownCoordinateSystem>()) {
    return;
  }
  if (ComPtr<IGeoDatasetSchemaEdit> edit = target.As<IGeoDatasetSchemaEdit>()) {
    edit->AlterSpatialReference(reference.Get());
  }
}

ComPtr<IField> ShapeFieldOf(IObjectClass* source) {
  ComPtr<IFeatureClassImpl> shapes;
  ComPtr<IFields> fields;
  ComPtr<IField> field;
  LONG index = -1;
  // The index starts at -1 and must come back as 0 or more, so a source without a shape field
  // gives null, which CreateElementClass hands on as it is.
  if (SUCCEEDED(QueryInterfaceAs(source, &shapes)) && shapes &&
      SUCCEEDED(shapes->get_ShapeFieldIndex(&index)) && index >= 0 &&
      SUCCEEDED(source->get_Fields(fields.Put())) && fields) {
    fields->get_Field(index, field.Put());
  }
  return field;
}

// A new element class's name: the source's, without its qualification when
// the source is an object class of its workspace.
std::u16string ElementClassNameOf(const SourceFacts& facts) {
  std::u16string name(facts.name.View());
  const size_t dot = name.rfind(u'.');
  // With an object class ID of 0 or more, "db.owner.Roads" becomes "Roads", cut after the last
  // dot. With a negative ID the name stays whole, as FindMatchingElementClass later compares it
  // with the source's full name.
  if (facts.objectClassId >= 0 && dot != std::u16string::npos) name.erase(0, dot + 1);
  return name;
}

// A new data source's name: the workspace's (or its database's), with "_" and
// its second name when it has one; "Unknown" when that leaves nothing.
std::u16string DataSourceNameOf(IWorkspace* workspace) {
  BString name;
  ComPtr<IDataset> dataset;
  if (SUCCEEDED(QueryInterfaceAs(workspace, &dataset)) && dataset) dataset->get_Name(name.Put());
  // The database is asked only when the workspace has no name of its own, or could not tell it.
  if (name.Length() == 0) GetRemoteDatabase(workspace, name.Put());
  std::u16string text(name.View());
  ComPtr<IWorkspaceSecondName> second;
  BString secondName;
  if (SUCCEEDED(QueryInterfaceAs(workspace, &second)) && second &&
      SUCCEEDED(second->get_SecondName(secondName.Put())) && secondName.Length() > 0) {
    // "Parcels" with the second name "Edit" gives "Parcels_Edit". With no first name the result is
    // "_Edit", so "Unknown" is left for the case where both are missing.
    text += u'_';
    text += secondName.View();
  }
  return text.empty() ? std::u16string(u"Unknown") : text;
}

}  // namespace

// Looks for a class the template already has before making one, so importing a source twice does
// not add a second class as long as the first still matches.
HRESULT SchematicDatasetImport::ImportFeatureClass(IObjectClass* source,
                                                   ISchematicDiagramClass* diagramClass,
                                                   VARIANT_BOOL useGivenType, LONG elementType,
                                                   ComPtr<ISchematicElementClass>* imported) {
  if (!imported) return E_POINTER;
  imported->Reset();
  if (!source || !diagramClass) return E_INVALIDARG;
  HRESULT hr = FindMatchingElementClass(diagramClass, source, imported);
  if (FAILED(hr)) return hr;
  // S_FALSE is a success code: the caller gets the existing class and can tell it from a new one
  // only by comparing with S_OK.
  if (*imported) return S_FALSE;
  hr = CreateElementClass(source, diagramClass, useGivenType, elementType, imported);
  // CreateElementClass fills `imported` only after all its steps succeeded, so a class that failed
  // part of the way is not associated.
  if (*imported) diagramClass->AssociateSchematicElementClass(imported->Get());
  return hr;
}

// The kind of source picks the rule: a network-analysis class goes by its shortened name even when
// it has an ID, a source with a negative ID by its full name, and the others by object class ID
// and workspace. Finding nothing is S_OK with a null `match`.
HRESULT SchematicDatasetImport::FindMatchingElementClass(ISchematicDiagramClass* diagramClass,
                                                         IObjectClass* source,
                                                         ComPtr<ISchematicElementClass>* match) {
  if (!diagramClass || !source) return E_INVALIDARG;
  if (!match) return E_POINTER;
  match->Reset();
  SourceFacts facts;
  HRESULT hr = facts.Read(source);
  if (FAILED(hr)) return hr;
  ComPtr<IEnumSchematicElementClass> classes;
  hr = diagramClass->get_AssociatedSchematicElementClasses(classes.Put());
  if (FAILED(hr) || !classes) return hr;
  classes->Reset();
  ComPtr<ISchematicElementClass> candidate;
  while (classes->Next(candidate.Put()) == S_OK && candidate) {
    const BString name = NameOf(candidate.Get());
    bool matches = false;
    if (facts.networkAnalysis) {
      matches = MatchesNetworkAnalysisName(name.View(), facts.name.View());
    } else if (facts.objectClassId < 0) {
      matches = com::EqualsNoCase(name.View(), facts.name.View());
    } else {
      // This branch holds only source IDs of 0 or more, so the initial -2 cannot match when the
      // candidate fails to give its ID.
      LONG associated = -2;
      candidate->get_AssociatedObjectClassID(&associated);
      // The ID alone is not enough, as classes in two workspaces may carry the same one; the data
      // source must also lead to the source's workspace.
      if (associated == facts.objectClassId) {
        ComPtr<ISchematicDataSource> dataSource;
        candidate->get_AssociatedDataSource(dataSource.Put());
        // A class without a data source of its own stands on the default one: AssociateDataSource
        // stores null in that case, and this reads it back.
        if (!dataSource) dataSource = DefaultDataSourceOf(DatasetOf(diagramClass).Get());
        matches = facts.workspace && LeadsTo(dataSource.Get(), facts.workspace.Get());
      }
    }
    if (matches) {
      *match = std::move(candidate);
      return S_OK;
    }
  }
  return S_OK;
}

HRESULT SchematicDatasetImport::CreateElementClass(IObjectClass* source,
                                                   ISchematicDiagramClass* diagramClass,
                                                   VARIANT_BOOL useGivenType, LONG elementType,
                                                   ComPtr<ISchematicElementClass>* created) {
  if (!diagramClass || !source) return E_INVALIDARG;
  if (!created) return E_POINTER;
  created->Reset();
  TakeSpatialReference(source, diagramClass);
  const ComPtr<IField> shapeField = ShapeFieldOf(source);
  // The caller's type is taken unchecked when useGivenType is set; otherwise link sources get 2
  // and all others 1.
  const LONG type = useGivenType ? elementType : (IsLinkSource(source) ? 2 : 1);
  SourceFacts facts;
  if (FAILED(facts.Read(source))) return E_FAIL;
  const ComPtr<ISchematicDataset> dataset = DatasetOf(diagramClass);
  ComPtr<ISchematicElementClassContainer> existing;
  if (!dataset || FAILED(QueryInterfaceAs(dataset.Get(), &existing)) || !existing) return E_FAIL;
  const std::u16string name =
      UniqueName(ElementClassNameOf(facts), [&](const std::u16string& candidate) {
        BString text(candidate);
        ComPtr<ISchematicElementClass> taken;
        existing->GetSchematicElementClass(text.Get(), taken.Put());
        return taken != nullptr;
      });
  ComPtr<ISchematicElementClass> elementClass;
  BString text(name);
  HRESULT hr = dataset->CreateSchematicElementClass(text.Get(), type, elementClass.Put());
  if (FAILED(hr)) return hr;
  if (!elementClass) return E_FAIL;
  elementClass->putref_ShapeField(shapeField.Get());
  const ComPtr<ISchematicDataSource> defaultDataSource = DefaultDataSourceOf(dataset.Get());
  // The query data source is the dataset's default, whatever the source's workspace. The data
  // source the class is associated with is settled separately in the next step.
  elementClass->putref_QueryDataSource(defaultDataSource.Get());
  hr = AssociateDataSource(source, dataset.Get(), defaultDataSource.Get(), elementClass.Get());
  if (FAILED(hr)) return hr;
  *created = std::move(elementClass);
  return S_OK;
}

// Picks the data source that reaches the source's workspace: the default one where allowed, else
// another the dataset already has, else a new one. The object class ID is stored along with it,
// since FindMatchingElementClass needs both to recognise the source later.
HRESULT SchematicDatasetImport::AssociateDataSource(IObjectClass* source,
                                                    ISchematicDataset* dataset,
                                                    ISchematicDataSource* defaultDataSource,
                                                    ISchematicElementClass* elementClass) {
  SourceFacts facts;
  // The result is not needed, as only the workspace and the ID are used here and the workspace is
  // tested next.
  facts.Read(source);
  if (!facts.workspace) return E_FAIL;
  // A workspace that cannot tell its type is treated as one that is not a remote database.
  LONG workspaceType = kWorkspaceFileSystem;
  facts.workspace->get_Type(&workspaceType);
  ComPtr<ISchematicDataSource> found;
  HRESULT hr = S_OK;
  if (workspaceType == kWorkspaceRemoteDatabase) {
    // The default data source is passed over: a remote database is reached
    // through a data source of its own.
    BString passOver;
    if (defaultDataSource) passOver = NameOf(defaultDataSource);
    hr = FindDataSourceOnWorkspace(facts.workspace.Get(), dataset, passOver.Get(), &found);
  } else {
    ComPtr<IUnknown> own;
    if (defaultDataSource && SUCCEEDED(defaultDataSource->get_Workspace(own.Put())) &&
        IsSameObject(own.Get(), facts.workspace.Get())) {
      // Null stands for the default data source, given only when its workspace is the very same
      // object as the source's.
      elementClass->putref_AssociatedDataSource(nullptr, facts.objectClassId);
      return S_OK;
    }
    // Nothing is passed over here, so the default data source can still be found when its
    // workspace is a different object on the same database. It is then stored by reference instead
    // of as null.
    hr = FindDataSourceOnWorkspace(facts.workspace.Get(), dataset, nullptr, &found);
  }
  if (FAILED(hr)) return hr;
  // The search answers S_FALSE when it finds nothing, which is no failure, so the pointer decides
  // whether a new data source is needed.
  if (found) {
    elementClass->putref_AssociatedDataSource(found.Get(), facts.objectClassId);
    return S_OK;
  }
  return AddNewDataSource(facts.workspace.Get(), dataset, facts.objectClassId, elementClass);
}

// Success does not mean that the class got a data source: S_OK also covers a connection that could
// not be built and a data source the dataset would not create. Only a dataset without the
// container interface fails.
HRESULT SchematicDatasetImport::AddNewDataSource(IWorkspace* workspace, ISchematicDataset* dataset,
                                                 LONG objectClassId,
                                                 ISchematicElementClass* elementClass) {
  ComPtr<ISchematicConnection> connection;
  // A workspace no connection can be built for leaves the class without one.
  const ImportConnections& connections = InstalledTable<ImportConnections>::Or(kHelperConnections);
  if (FAILED(connections.build(workspace, connection.Put())) || !connection) {
    return S_OK;
  }
  ComPtr<ISchematicDataSourceContainer> existing;
  if (FAILED(QueryInterfaceAs(dataset, &existing)) || !existing) return E_FAIL;
  // The name is made free among the dataset's data sources before the creation, so two workspaces
  // called "Parcels" become "Parcels" and "Parcels1".
  const std::u16string name =
      UniqueName(DataSourceNameOf(workspace), [&](const std::u16string& candidate) {
        BString text(candidate);
        ComPtr<ISchematicDataSource> taken;
        existing->GetSchematicDataSource(text.Get(), taken.Put());
        return taken != nullptr;
      });
  BString text(name);
  ComPtr<ISchematicDataSource> made;
  // A data source that could not be made is never given to the class: it
  // would hold one the dataset does not know and never saves.
  if (SUCCEEDED(dataset->CreateSchematicDataSource(text.Get(), connection.Get(), made.Put())) &&
      made) {
    elementClass->putref_AssociatedDataSource(made.Get(), objectClassId);
  }
  return S_OK;
}

// The first data source in enumeration order that leads to the workspace wins. S_OK comes with a
// result and S_FALSE without one; both pass a SUCCEEDED test.
HRESULT SchematicDatasetImport::FindDataSourceOnWorkspace(IWorkspace* workspace,
                                                          ISchematicDataset* dataset, BSTR passOver,
                                                          ComPtr<ISchematicDataSource>* found) {
  if (!found) return E_POINTER;
  found->Reset();
  if (!workspace || !dataset) return E_INVALIDARG;
  ComPtr<ISchematicDataSourceContainer> container;
  ComPtr<IEnumSchematicDataSource> dataSources;
  if (FAILED(QueryInterfaceAs(dataset, &container)) || !container ||
      FAILED(container->get_SchematicDataSources(dataSources.Put())) || !dataSources) {
    return E_FAIL;
  }
  const std::u16string_view skipped = com::View(passOver);
  dataSources->Reset();
  ComPtr<ISchematicDataSource> dataSource;
  while (dataSources->Next(dataSource.Put()) == S_OK && dataSource) {
    // The name must match exactly, letter case included, and an empty text skips nothing. The test
    // comes before LeadsTo, so the skipped data source is not asked for its workspace.
    if (!skipped.empty() && NameOf(dataSource.Get()).View() == skipped) continue;
    if (LeadsTo(dataSource.Get(), workspace)) {
      *found = std::move(dataSource);
      return S_OK;
    }
  }
  return S_FALSE;
}

}  // namespace orvo
