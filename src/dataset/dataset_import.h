// SchematicDatasetImport: puts an ordinary feature class of the host, or a
// feature layer with its attributes and symbology, into a diagram template.
//
// The feature-class import finds the element class of the template that
// already stands for the source, or makes one: named after the source, of the
// element type its geometry suits, with its shape field, the dataset's
// default data source as query data source and a data source of the dataset
// on the source's workspace (made when there is none) as associated data
// source. The layer import (layer_import.cpp) imports the layer's feature
// class so and adds attributes from the fields its renderer uses and a
// sublayer of the template's layer template with a copy of its symbology.
//
// Each call of ISchematicDatasetImport runs on an object of its own, made for
// the call inside a design-mode scope, so that the schema changes only mark
// the dataset modified. What an import made stays made when a later step fails.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "com/com_ptr.h"
#include "components/data_source_provider_interfaces.h"
#include "host/carto/interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/dataset.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_dataset.h"

namespace orvo {

// The class names of the host's network analysis; the first also decides the
// "RootFlag" attribute of a layer import.
inline constexpr std::array<std::u16string_view, 12> kNetworkAnalysisClassNames = {
    u"Facilities", u"Stops",   u"Incidents",    u"Lines",  u"Routes",      u"Barriers",
    u"Polygons",   u"Origins", u"Destinations", u"Orders", u"DepotVisits", u"RouteRenewals"};

// How an import builds a connection to a source's workspace for a new data
// source: the helper library's BuildSchematicConnectionFromWorkspace, unless
// a test puts a table of its own in place (InstalledTable<ImportConnections>).
struct ImportConnections {
  HRESULT (*build)(IWorkspace* workspace, ISchematicConnection** connection);
};
extern const ImportConnections kHelperConnections;

class SchematicDatasetImport {
 public:
  // The element class standing for `source` in `diagramClass`, found (S_FALSE)
  // or made and associated with the template (S_OK).
  HRESULT ImportFeatureClass(IObjectClass* source, ISchematicDiagramClass* diagramClass,
                             VARIANT_BOOL useGivenType, LONG elementType,
                             ComPtr<ISchematicElementClass>* imported);
  HRESULT FindMatchingElementClass(ISchematicDiagramClass* diagramClass, IObjectClass* source,
                                   ComPtr<ISchematicElementClass>* match);
  HRESULT CreateElementClass(IObjectClass* source, ISchematicDiagramClass* diagramClass,
                             VARIANT_BOOL useGivenType, LONG elementType,
                             ComPtr<ISchematicElementClass>* created);
  // The first data source of the dataset on `workspace` (the same object or
  // the same database), passing over the one named `passOver` (exact name;
  // null or empty: none). S_FALSE when there is none.
  HRESULT FindDataSourceOnWorkspace(IWorkspace* workspace, ISchematicDataset* dataset,
                                    BSTR passOver, ComPtr<ISchematicDataSource>* found);

  // The layer import (layer_import.cpp).
  HRESULT ImportLayer(IUnknown* layer, ISchematicDiagramClass* diagramClass,
                      VARIANT_BOOL withSymbology, VARIANT_BOOL replaceSymbology);
  HRESULT AddRendererAttributes(IFeatureRenderer* renderer, IUID* companion, IObjectClass* source,
                                ISchematicDiagramClass* diagramClass,
                                ISchematicElementClass* elementClass, VARIANT_BOOL replace);
  HRESULT AddNetworkAnalysisSymbology(IFields* fields, IUnknown* renderer,
                                      ISchematicDiagramClass* diagramClass,
                                      ISchematicElementClass* elementClass, VARIANT_BOOL replace);
  HRESULT CopyLayerSymbology(IFeatureRenderer* renderer, IUID* companion,
                             ISchematicDiagramClass* diagramClass,
                             ISchematicElementClass* elementClass, VARIANT_BOOL replace);
  HRESULT AddRootFlagAttribute(ISchematicElementClass* elementClass);
  HRESULT AddPropertyAttributes(ISchematicElementClass* elementClass, IFields* fields);
  HRESULT AddConstantAttribute(ISchematicElementClass* elementClass, std::u16string_view name,
                               const VARIANT& value);
  HRESULT AddFieldAttribute(ISchematicElementClass* elementClass, std::u16string_view name,
                            const std::vector<std::u16string>& fieldNames);
  HRESULT AddSingleFieldAttribute(ISchematicElementClass* elementClass, BSTR name, BSTR fieldName);
  HRESULT AddAssociatedFieldAttribute(IFields* fields, ISchematicElementClass* elementClass,
                                      BSTR name, BSTR fieldName);

 private:
  HRESULT AssociateDataSource(IObjectClass* source, ISchematicDataset* dataset,
                              ISchematicDataSource* defaultDataSource,
                              ISchematicElementClass* elementClass);
  HRESULT AddNewDataSource(IWorkspace* workspace, ISchematicDataset* dataset, LONG objectClassId,
                           ISchematicElementClass* elementClass);
};

}  // namespace orvo
