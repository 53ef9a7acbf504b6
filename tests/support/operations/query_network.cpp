/*
 * Builds the station-and-line network in two separate calls. CreateNetworkTables makes the empty
 * tables through the workspace's SQL interface, and MakeNetworkTemplate makes a template from a
 * constant list of class queries, then its stored diagram. The two share no state but must agree
 * on table and column names, since the queries select what the tables declare.
 */
#include "support/operations/query_network.h"

#include "framework/bstring.h"
#include "host/geodatabase/sql_interfaces.h"
#include "interfaces/element_types.h"
#include "query_template.h"
#include "transit_diagram.h"

namespace orvo::testing {
namespace {

using host::transit_diagram::QueryClassDefinition;

// Each pair ties an element attribute to a column, which the SELECT beside it must therefore name.
constexpr QueryClassDefinition kClasses[] = {
    {u"Stations", orvoSchematicNodeType, u"SELECT NAME, X, Y FROM stations",
     {{u"InitialXPosition", u"X"}, {u"InitialYPosition", u"Y"}}},
    {u"Lines", orvoSchematicLinkType, u"SELECT NAME, FROM_STATION, TO_STATION FROM lines",
     {{u"OriginNode", u"FROM_STATION"}, {u"ExtremityNode", u"TO_STATION"}}},
};

}  // namespace

// Neither statement says IF NOT EXISTS, so SQL rejects a second run on the same workspace.
HRESULT CreateNetworkTables(IWorkspace* workspace) {
  ComPtr<IWorkspaceSql> sql = ComPtr<IWorkspace>(workspace).As<IWorkspaceSql>();
  if (!sql) return E_NOINTERFACE;
  VARIANT none;
  VariantInit(&none);
  LONG changes = 0;
  HRESULT hr = sql->Execute(BString(u"CREATE TABLE stations (NAME TEXT, X REAL, Y REAL)").Get(),
                            none, &changes);
  if (SUCCEEDED(hr)) {
    hr = sql->Execute(
        BString(u"CREATE TABLE lines (NAME TEXT, FROM_STATION TEXT, TO_STATION TEXT)").Get(), none,
        &changes);
  }
  return hr;
}

HRESULT MakeNetworkTemplate(ISchematicDataset* dataset) {
  ComPtr<ISchematicDiagramClass> network;
  HRESULT hr = host::transit_diagram::MakeQueryTemplate(dataset, kNetworkTemplate, kClasses, &network);
  if (SUCCEEDED(hr)) hr = host::transit_diagram::EnsureStoredDiagram(network.Get(), kNetworkDiagram);
  return hr;
}

}  // namespace orvo::testing
