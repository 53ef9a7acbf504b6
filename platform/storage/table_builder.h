// Tables made from the stored layouts: their fields, their indexes and their
// creation through the host's workspace.
#pragma once

#include <string_view>
#include <vector>

#include "com/com_ptr.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/table_layouts.h"

namespace storage {

// A new field of the column's name, type and nullability; a string column takes
// its size as length, a double column its size as precision and its scale.
HRESULT MakeLayoutField(const orvo::ColumnDescriptor& column, ComPtr<IField>* field);

// True when `name` is one of the layout's column names, letter case ignored.
bool IsLayoutColumn(const orvo::TableDescriptor& layout, std::u16string_view name);

// Creates the table `name` with the layout's columns in their positions, then
// `extraFields` in their order, then the layout's indexes (those on the names
// and creation names of templates and element classes ignore letter case). A
// layout with a geometry column makes a feature class whose shape field takes
// the geometry definition of `shapeField`. An extra field named like a layout
// column, or of the object-ID or geometry type, is refused with E_INVALIDARG.
HRESULT CreateLayoutTable(IFeatureWorkspace* workspace, std::u16string_view name,
                          const orvo::TableDescriptor& layout, IField* shapeField,
                          const std::vector<ComPtr<IField>>& extraFields, ComPtr<ITable>* table);

}  // namespace storage
