// A template whose element classes are made from their queries on the
// dataset's own workspace ("CURRENTDS") at every load (query evaluation mode
// 2); each attribute a field attribute read from the query's row by every
// load and kept nowhere.
#pragma once

#include <span>
#include <vector>

#include "com/com_ptr.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_dataset.h"

namespace host::transit_diagram {

struct QueryFieldAttribute {
  const char16_t* name;
  const char16_t* field;
};

struct QueryClassDefinition {
  const char16_t* name;
  LONG elementType;
  // Its first column, NAME, names the elements.
  const char16_t* sql;
  QueryFieldAttribute attributes[2];
};

// A VT_ARRAY | VT_BSTR of the texts.
HRESULT TextList(const std::vector<BString>& texts, Variant* value);

// Makes the template with its classes, the first node class its default node
// class, and saves the schema.
HRESULT MakeQueryTemplate(ISchematicDataset* dataset, const char16_t* templateName,
                          std::span<const QueryClassDefinition> classes,
                          ComPtr<ISchematicDiagramClass>* made);

}  // namespace host::transit_diagram
