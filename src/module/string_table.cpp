/*
 * Supplies the texts that AttachLibraryModule hands to the ServerModule, each paired with its
 * string id.
 */
#include "module/string_table.h"

namespace orvo {

const std::vector<com::StringResource>& LibraryStrings() {
  // Built on the first call and shared by later ones; the language makes that first call safe
  // across threads. Building allocates and may throw, which the com::Guarded call around the
  // attach covers.
  static const std::vector<com::StringResource> strings = {
      {kIdsAttributeConstant, u"Schematic attribute constant"},
      {kIdsAttributeDynamic, u"Schematic attribute dynamic associated object field value"},
      {kIdsAttributeField, u"Schematic attribute field"},
      {kIdsAttributeFormatted, u"Schematic attribute formatted"},
      {kIdsAttributeFunction, u"Schematic attribute function"},
      {kIdsAttributeGeometry, u"Schematic attribute geometry"},
      {kIdsAttributeProperty, u"Schematic attribute property"},
      {kIdsAttributeQuery, u"Schematic attribute query"},
      {kIdsAttributeScript, u"Schematic attribute script"},
      {kIdsAttributeStatic, u"Schematic attribute static associated object field value"},
      {kIdsAttributeAssociatedField, u"Schematic attribute associated field"},
      {kIdsSearchUnusedDataSources, u"Search for datasources used by diagrams..."},
  };
  // A reference to the static vector, so callers share one copy.
  return strings;
}

}  // namespace orvo
