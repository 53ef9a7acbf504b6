// The schematic dataset of a network file and the diagram of its whole network,
// built through class queries: the main job and the load benchmark open it.
//
// The dataset "Transit" lives in the network file itself, so the element
// classes query the file's "stations" and "lines" through the dataset's own
// data source: the template "Subway" holds the node class "Station"
// (placed by its LON and LAT through the field attributes "InitialXPosition"
// and "InitialYPosition") and the link class "Line" (whose ends the
// field attributes "OriginNode" and "ExtremityNode" take from FROM_STATION and
// TO_STATION). Both are made from their queries whenever a diagram opens in
// load mode 1, or once and then saved (TransitElements). The stations name their source rows (the class's associated
// data source is the dataset's own), and give the attributes below.
#pragma once

#include "com/com_ptr.h"
#include "framework/bstring.h"
#include "host/geodatabase/uid.h"
#include "interfaces/attributes.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/diagram.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_dataset.h"

namespace host::transit_diagram {

inline constexpr const char16_t* kDatasetName = u"Transit";
inline constexpr const char16_t* kTemplateName = u"Subway";
inline constexpr const char16_t* kStationClassName = u"Station";
inline constexpr const char16_t* kLineClassName = u"Line";

// What the stations give beside their place, none of it kept or computed by a
// load: the name people read from the station's source row, a label made of
// it and the station's name, the count of lines at the station and the
// network it belongs to.
inline constexpr const char16_t* kStationNameAttribute = u"StationName";
inline constexpr const char16_t* kStationLabelAttribute = u"Label";
inline constexpr const char16_t* kStationLinesAttribute = u"LinesAtStation";
inline constexpr const char16_t* kStationNetworkAttribute = u"Network";
// The X of the point of the station's SHAPE, a geometry attribute.
inline constexpr const char16_t* kStationXAttribute = u"X";
// The colour of a line's route, taken from its row's COLOR by every load and
// kept in the field of that name of the lines' element table, which the
// lines' feature class then gives.
inline constexpr const char16_t* kLineColorAttribute = u"RouteColor";

// How the diagram's elements come to be, chosen when the template is made.
enum class TransitElements {
  // Made from the class queries by every load (query evaluation mode 2).
  kBuiltAtEveryLoad,
  // Made from the class queries by a load of mode 4 and read back from their
  // saved rows by a load of mode 1 (query evaluation mode 1). The template
  // has a spatial reference of its own, which the element tables take, so
  // that elements can be moved and made through the feature side.
  kSavedOnceBuilt,
};

// What the template gives beyond the classes the load benchmark measures.
struct TransitOptions {
  // The stations' query also gives their SHAPE, read by kStationXAttribute.
  bool stationX = false;
  // The lines keep their route's colour (kLineColorAttribute).
  bool lineColor = false;
  // How the elements come to be.
  TransitElements elements = TransitElements::kBuiltAtEveryLoad;
};

// A new attribute of `kind` in the class, as its kind interface I.
template <class I>
HRESULT CreateAttribute(ISchematicObjectClass* objectClass, const char16_t* name, const CLSID& kind,
                        ComPtr<I>* made) {
  ComPtr<IUID> uid;
  HRESULT hr = geodatabase::MakeUid(kind, &uid);
  ComPtr<ISchematicAttribute> attribute;
  if (SUCCEEDED(hr)) {
    hr = objectClass->CreateSchematicAttribute(BString(name).Get(), uid.Get(), attribute.Put());
  }
  if (SUCCEEDED(hr)) *made = attribute.As<I>();
  if (SUCCEEDED(hr) && !*made) hr = E_NOINTERFACE;
  return hr;
}

// The dataset "Transit" of the network file's workspace with its template,
// element classes and a stored diagram of `diagramName`, made where they are
// missing; `created` tells whether the template was made now. The options
// shape a template made now, not one found.
HRESULT PrepareTransitDataset(IWorkspace* network, const char16_t* diagramName,
                              ComPtr<ISchematicDataset>* dataset,
                              ComPtr<ISchematicDiagramClass>* diagramClass, bool* created,
                              TransitOptions options = {});

// The stored diagram of that name in the template's table, made when missing.
HRESULT EnsureStoredDiagram(ISchematicDiagramClass* diagramClass, const char16_t* diagramName);

// The diagram of that name opened through its template in `loadMode`.
HRESULT OpenTransitDiagram(ISchematicDiagramClass* diagramClass, const char16_t* diagramName,
                           ComPtr<IMireloDiagram>* diagram, LONG loadMode = 1);

}  // namespace host::transit_diagram
