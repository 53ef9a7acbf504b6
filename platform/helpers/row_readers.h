// The readers of the stored rows of a schematic dataset: data sources
// ("SCH%d_DATASRC"), templates ("SCH%d_DIACLASS"), element classes
// ("SCH%d_ELTCLASS") and builder rules ("SCH%dR_"), and of the "BLOBS" property
// set of a template or element class, in the forms the storage layer writes
// (interfaces/table_layouts.h).
//
// Fields are found by name, so a row of any cursor over these tables will do.
// A NULL number leaves the value as the caller preset it (IDs to -2); a NULL
// text gives a null BSTR; a NULL class identifier, a missing key of the blob
// or a NULL blob gives a null object. Every reader answers S_OK then. A value of
// another form fails (SCHSTG_E_CORRUPT with a description), as does a row
// without the field (GDB_E_FIELD_NOT_FOUND).
#pragma once

#include "com/types.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geometry/interfaces.h"

// "SCH%d_DATASRC"
HRESULT GetDataSourceID(IRow* row, LONG* id);
HRESULT GetDataSourceName(IRow* row, BSTR* name);
HRESULT GetDataSourceLabel(IRow* row, BSTR* label);
HRESULT GetDataSourceCLSID(IRow* row, IUID** clsid);
HRESULT GetDataSourceBlobConnection(IRow* row, IMemoryBlobStream** connection);

// "SCH%d_DIACLASS"
HRESULT GetDiagramClassName(IRow* row, BSTR* name);
HRESULT GetDiagramClassCreationName(IRow* row, BSTR* name);
HRESULT GetDiagramClassID(IRow* row, LONG* id);
HRESULT GetDiagramClassParentID(IRow* row, LONG* id);
HRESULT GetDiagramClassDataSourceID(IRow* row, LONG* id);
HRESULT GetDiagramClassBuilderCLSID(IRow* row, IUID** clsid);
HRESULT GetDiagramClassAlgorithmCLSID(IRow* row, IUID** clsid);
// The row's "BLOBS" property set (an empty one for a NULL column).
HRESULT GetDiagramClassBlobPropertySet(IRow* row, IPropertySet** blobs);
// From the "BLOBS" property set of a template.
HRESULT GetDiagramClassQueryPropertySet(IPropertySet* blobs, IPropertySet** query);
HRESULT GetDiagramClassBuilderPropertySet(IPropertySet* blobs, IPropertySet** builder);
HRESULT GetDiagramClassAttributesPropertySet(IPropertySet* blobs, IPropertySet** attributes);
HRESULT GetDiagramClassAlgorithmPropertySet(IPropertySet* blobs, IPropertySet** algorithm);
HRESULT GetDiagramClassAlgorithmParametersPropertySet(IPropertySet* blobs,
                                                      IPropertySet** parameters);
HRESULT GetDiagramClassLayerTemplate(IPropertySet* blobs, IUnknown** layerTemplate);
// VARIANT_FALSE when the key is absent.
HRESULT GetDiagramClassAlwaysLoadDiagrams(IPropertySet* blobs, VARIANT_BOOL* alwaysLoad);
HRESULT GetDiagramClassDefaultNodeClassName(IPropertySet* blobs, BSTR* name);
HRESULT GetDiagramClassSpatialReference(IPropertySet* blobs, ISpatialReference** reference);

// "SCH%d_ELTCLASS"
HRESULT GetElementClassName(IRow* row, BSTR* name);
HRESULT GetElementClassCreationName(IRow* row, BSTR* name);
HRESULT GetElementClassID(IRow* row, LONG* id);
HRESULT GetElementClassType(IRow* row, LONG* elementType);
HRESULT GetElementClassParentID(IRow* row, LONG* id);
HRESULT GetElementClassDataSourceID(IRow* row, LONG* id);
HRESULT GetElementClassAssociatedObjectClassID(IRow* row, LONG* id);
HRESULT GetElementClassAssociatedDataSourceID(IRow* row, LONG* id);
HRESULT GetElementClassRelationManagerCLSID(IRow* row, IUID** clsid);
HRESULT GetElementClassBlobPropertySet(IRow* row, IPropertySet** blobs);
// From the "BLOBS" property set of an element class.
HRESULT GetElementClassQueryPropertySet(IPropertySet* blobs, IPropertySet** query);
HRESULT GetElementClassBuilderPropertySet(IPropertySet* blobs, IPropertySet** builder);
HRESULT GetElementClassAttributesPropertySet(IPropertySet* blobs, IPropertySet** attributes);
HRESULT GetElementClassDisconnectedAssociatedClassName(IPropertySet* blobs, BSTR* name);

// "SCH%dR_"
HRESULT GetBuilderRuleID(IRow* row, LONG* id);
HRESULT GetBuilderRuleOrderNumber(IRow* row, LONG* order);
HRESULT GetBuilderRuleActiveState(IRow* row, bool* active);
HRESULT GetBuilderRuleCLSID(IRow* row, IUID** clsid);
// The rule component's stored properties (a host property set), or null.
HRESULT GetBuilderRulePropertySet(IRow* row, IPropertySet** properties);
