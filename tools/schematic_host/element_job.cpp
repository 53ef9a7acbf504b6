// Two stations and a line between them made in an open diagram by the
// dataset's element classes: the stations' points, the line's geometry with a
// vertex, and the vertex text the line keeps of it.
#include <cstdio>

#include "com/com_ptr.h"
#include "console.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geometry/interfaces.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_dataset.h"
#include "jobs.h"

namespace host {
namespace {

// The element of that name made by the dataset's element class of that name.
HRESULT MakeElement(ISchematicDataset* dataset, const char16_t* className, const char16_t* name,
                    IMireloDiagram* diagram, ComPtr<IMireloElement>* element) {
  // The dataset hands out the class by name through its container interface, and that class makes
  // the element through a second interface. A dataset or class without the interface it needs ends
  // in E_NOINTERFACE.
  ComPtr<ISchematicElementClass> elementClass;
  ComPtr<ISchematicElementClassContainer> classes =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicElementClassContainer>();
  HRESULT hr = classes ? classes->GetSchematicElementClass(BString(className).Get(),
                                                           elementClass.Put())
                       : E_NOINTERFACE;
  // S_FALSE counts as success for SUCCEEDED, so without this line a lookup that answers S_FALSE
  // would go on as if the class had been found.
  if (hr == S_FALSE) hr = E_FAIL;
  ComPtr<ISchematicElementClassImpl> maker = elementClass.As<ISchematicElementClassImpl>();
  if (SUCCEEDED(hr)) hr = maker ? maker->CreateMireloElement(BString(name).Get(), diagram,
                                                             element->Put())
                                : E_NOINTERFACE;
  return hr;
}

std::string Number(double value) {
  char text[32];
  // Six significant digits without trailing zeros: 4 gives "4" and 0.5 gives "0.5". The longest
  // results, such as "-1.23457e-308", fit well within the 32 characters.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string PointText(IPoint* point) {
  double x = 0, y = 0;
  // Callers build their success text before the result is checked, so a null point has to be
  // accepted here.
  if (!point || FAILED(point->QueryCoords(&x, &y))) return "(none)";
  return "(" + Number(x) + ", " + Number(y) + ")";
}

std::string GeometryText(IGeometry* geometry) {
  ComPtr<IPointCollection> points = ComPtr<IGeometry>(geometry).As<IPointCollection>();
  LONG count = 0;
  if (!points || FAILED(points->get_PointCount(&count))) return "no points";
  std::string text;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IPoint> point;
    // The result is not checked: each turn starts with an empty pointer, so a point that cannot be
    // read shows as "(none)" and the list keeps its length. Points (0, 0) and (4, 3) read "(0, 0)
    // (4, 3)".
    points->get_Point(i, point.Put());
    text += (i ? " " : "") + PointText(point.Get());
  }
  return text;
}

// Makes a station at (x, y) and tells its point.
bool PlaceStation(ISchematicDataset* dataset, IMireloDiagram* diagram, const char16_t* name,
                  double x, double y, ComPtr<IMireloElement>* station) {
  HRESULT hr = MakeElement(dataset, u"Stations", name, diagram, station);
  // A node made by its class stands nowhere until it is given a shape.
  ComPtr<IMireloNodeImpl> shape = station->As<IMireloNodeImpl>();
  if (SUCCEEDED(hr)) hr = shape ? shape->RebuildGeometry() : E_NOINTERFACE;
  ComPtr<IMireloFeatureNodeGeometry> geometry = station->As<IMireloFeatureNodeGeometry>();
  if (SUCCEEDED(hr)) hr = geometry ? geometry->MoveTo(x, y) : E_NOINTERFACE;
  ComPtr<IPoint> point;
  // A successful hr means the interface was found and the move worked, so geometry needs no second
  // null check. The point is read back from the node, so the message shows where the station
  // really stands and not the x and y passed in.
  if (SUCCEEDED(hr)) hr = geometry->get_Point(point.Put());
  return Tell(hr, "station " + Utf8(name) + " at " + PointText(point.Get()),
              "make the station " + Utf8(name));
}

}  // namespace

bool ShowElements(ISchematicDataset* dataset, IMireloDiagram* diagram) {
  ComPtr<IMireloElement> from, to, line;
  // The second station is not tried when the first fails, and the line below needs both as its
  // ends.
  if (!PlaceStation(dataset, diagram, u"Central", 0, 0, &from) ||
      !PlaceStation(dataset, diagram, u"Harbour", 4, 3, &to)) {
    return false;
  }
  HRESULT hr = MakeElement(dataset, u"Lines", u"Central-Harbour", diagram, &line);
  ComPtr<IMireloLinkBaseImpl> ends = line.As<IMireloLinkBaseImpl>();
  // The node pointers come from temporaries that live until the end of the statement, which covers
  // the call. Both ends are connected before the vertex is added and the geometry is read.
  if (SUCCEEDED(hr)) hr = ends ? ends->ConnectOrigin(from.As<IMireloNode>().Get(), 0) : E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = ends->ConnectExtremity(to.As<IMireloNode>().Get(), 0);
  ComPtr<IMireloFeatureLinkGeometry> vertices = line.As<IMireloFeatureLinkGeometry>();
  ComPtr<IPoint> bend;
  if (SUCCEEDED(hr)) hr = QvCreateInstance(CLSID_Point, &bend);
  // The straight line from (0, 0) to (4, 3) reaches y = 3 at x = 4, so a vertex at (4, 0.5) lies
  // off it and gives the line a visible corner.
  if (SUCCEEDED(hr)) hr = bend->PutCoords(4, 0.5);
  if (SUCCEEDED(hr)) hr = vertices ? vertices->AddVertex(bend.Get()) : E_NOINTERFACE;
  ComPtr<IGeometry> geometry;
  if (SUCCEEDED(hr)) hr = line.As<IMireloElementImpl>()->get_Geometry(nullptr, geometry.Put());
  if (!Tell(hr, "line Central-Harbour: " + GeometryText(geometry.Get()),
            "make the line Central-Harbour")) {
    return false;
  }
  // The earlier chain has succeeded here, so vertices is not null. The vertices are saved before
  // the property set is read, since the text shown below is the one kept from this geometry.
  hr = vertices->SaveInitialVertices(geometry.Get());
  ComPtr<IPropertySet> properties;
  Variant text;
  if (SUCCEEDED(hr)) hr = line->get_InitialProperties(properties.Put());
  // A success without a property set is accepted; the vertex text then stays empty.
  if (SUCCEEDED(hr) && properties) {
    hr = properties->GetProperty(BString(u"InitialListPoints").Get(), text.Put());
  }
  // bstrVal is the valid member of the variant only when its type is VT_BSTR, so any other type is
  // shown as an empty text.
  const std::string vertexText =
      text.Type() == VT_BSTR ? Utf8(BString(text.Get().bstrVal).View()) : "";
  return Tell(hr, "its vertex text: " + vertexText, "keep the line's vertex text");
}

}  // namespace host
