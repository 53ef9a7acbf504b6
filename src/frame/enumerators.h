// The enumerators of the library: each enumerator interface with the page size
// its item counts call for (pages of 16, 256 or 1024 items).
#pragma once

#include "frame/enum_interface.h"
#include "interfaces/enumerators.h"

namespace orvo {

template <class IEnum, unsigned N>
using EnumOf = EnumInterface<IEnum, typename IEnum::item_interface, N>;

using EnumSchematicAttributes = EnumOf<IEnumSchematicAttribute, 4>;
using EnumSchematicBuilderRules = EnumOf<IEnumSchematicBuilderRule, 4>;
using EnumSchematicDataSources = EnumOf<IEnumSchematicDataSource, 4>;
using EnumSchematicDiagramClasses = EnumOf<IEnumSchematicDiagramClass, 4>;
using EnumSchematicDiagramClassEntries = EnumOf<IEnumSchematicDiagramClassEntry, 4>;
using EnumSchematicElementClasses = EnumOf<IEnumSchematicElementClass, 8>;
using EnumSchematicObjectClasses = EnumOf<IEnumSchematicObjectClass, 4>;
using EnumSchematicUserDispatches = EnumOf<IEnumSchematicUserDispatch, 4>;
// The diagrams of a whole dataset, and the open diagrams of one template.
using EnumDatasetDiagrams = EnumOf<IEnumMireloDiagram, 10>;
using EnumOpenDiagrams = EnumOf<IEnumMireloDiagram, 4>;
using EnumMireloElements = EnumOf<IEnumMireloElement, 10>;
using EnumMireloFeatureClasses = EnumOf<IEnumMireloFeatureClass, 4>;
using EnumMireloLinks = EnumOf<IEnumMireloLink, 10>;
using EnumMireloNodesOnLink = EnumOf<IEnumMireloNodeOnLink, 10>;
using EnumMireloSubLinks = EnumOf<IEnumMireloSubLink, 10>;
using EnumMireloFeatureLinks = EnumOf<IEnumMireloFeatureLink, 8>;
using EnumMireloFeatureNodesOnLink = EnumOf<IEnumMireloFeatureNodeOnLink, 8>;
using EnumMireloFeatureSubLinks = EnumOf<IEnumMireloFeatureSubLink, 8>;

}  // namespace orvo
