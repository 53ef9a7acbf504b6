// The design services of the dataset: imports and the unused data-source
// search. They come with the importer.
#include "dataset/schematic_dataset.h"

namespace orvo {

HRESULT SchematicDataset::ImportFeatureClass(IObjectClass*, ISchematicDiagramClass*, VARIANT_BOOL,
                                             LONG) {
  return E_NOTIMPL;
}

HRESULT SchematicDataset::ImportLayer(IUnknown*, ISchematicDiagramClass*, VARIANT_BOOL,
                                      VARIANT_BOOL) {
  return E_NOTIMPL;
}

}  // namespace orvo
