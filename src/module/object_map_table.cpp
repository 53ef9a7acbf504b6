/*
 * Holds the one table that ties the library's creatable C++ classes to their class ids and names,
 * and hands it out as a read-only view. AttachLibraryModule passes that view to the ServerModule,
 * which answers requests for class objects and supplies the map that registration and
 * unregistration work from. The headers of attributes, classes, dataset, diagram, elements,
 * features and operations are gathered here because a binding takes its C++ class as a template
 * argument. The table is constant data, so it needs no setup call and may be asked for at any
 * time.
 */
#include "module/object_map_table.h"

#include "attributes/associated_object_helper.h"
#include "attributes/attribute_associated_field.h"
#include "attributes/attribute_dynamic.h"
#include "attributes/constant_attribute.h"
#include "attributes/field_attribute.h"
#include "attributes/geometry_attribute.h"
#include "attributes/property_attribute.h"
#include "attributes/schematic_attribute_formatted.h"
#include "attributes/schematic_attribute_function.h"
#include "attributes/schematic_attribute_query.h"
#include "attributes/schematic_attribute_script.h"
#include "attributes/static_attribute.h"
#include "classes/schematic_builder_rule.h"
#include "classes/schematic_diagram_class.h"
#include "classes/schematic_element_class.h"
#include "classes/schematic_query_parameter.h"
#include "dataset/schematic_data_source.h"
#include "dataset/schematic_dataset.h"
#include "dataset/schematic_diagram_class_entry.h"
#include "dataset/schematic_user_dispatch.h"
#include "diagram/mirelo_diagram.h"
#include "elements/mirelo_drawing.h"
#include "elements/mirelo_link.h"
#include "elements/mirelo_node.h"
#include "elements/mirelo_node_on_link.h"
#include "features/mirelo_feature_association.h"
#include "features/mirelo_feature_class.h"
#include "features/mirelo_feature_drawing.h"
#include "features/mirelo_feature_link.h"
#include "features/mirelo_feature_node.h"
#include "features/mirelo_feature_node_on_link.h"
#include "features/mirelo_feature_sub_link.h"
#include "features/mirelo_workspace.h"
#include "frame/creatable_enumerators.h"
#include "interfaces/class_ids.h"
#include "operations/replayable_reconnect_operation.h"
#include "operations/replayable_reduce_operation.h"
#include "operations/replayable_remove_operation.h"

namespace orvo {

namespace {

// One row per creatable class: the template argument picks the implementation, the first argument
// is the id clients ask for, and the second is the class name as UTF-16 text. The three must be
// kept in step by hand, since nothing in a row checks that they belong together: an id copied from
// the row above would still compile and bind that id to the wrong class. Being constexpr, the rows
// are computed at compile time and exist before the load-time attach runs.
// SchematicAssociatedObjectHelper is the exception in kind, bound through BindSingletonClass where
// the other rows use BindClass.
constexpr ClassBinding kClasses[] = {
    BindClass<SchematicDataset>(CLSID_SchematicDataset, u"SchematicDataset"),
    BindClass<SchematicDataSource>(CLSID_SchematicDataSource, u"SchematicDataSource"),
    BindClass<SchematicBuilderRule>(CLSID_SchematicBuilderRule, u"SchematicBuilderRule"),
    BindClass<SchematicUserDispatch>(CLSID_SchematicUserDispatch, u"SchematicUserDispatch"),
    BindClass<SchematicDiagramClass>(CLSID_SchematicDiagramClass, u"SchematicDiagramClass"),
    BindClass<SchematicElementClass>(CLSID_SchematicElementClass, u"SchematicElementClass"),
    BindClass<SchematicQueryParameter>(CLSID_SchematicQueryParameter, u"SchematicQueryParameter"),
    BindClass<SchematicDiagramClassEntry>(CLSID_SchematicDiagramClassEntry,
                                          u"SchematicDiagramClassEntry"),
    BindClass<SchematicAttributeField>(CLSID_SchematicAttributeField, u"SchematicAttributeField"),
    BindClass<SchematicAttributeQuery>(CLSID_SchematicAttributeQuery, u"SchematicAttributeQuery"),
    BindClass<SchematicAttributeStatic>(CLSID_SchematicAttributeStatic, u"SchematicAttributeStatic"),
    BindClass<SchematicAttributeScript>(CLSID_SchematicAttributeScript,
                                        u"SchematicAttributeScript"),
    BindClass<SchematicAttributeDynamic>(CLSID_SchematicAttributeDynamic,
                                         u"SchematicAttributeDynamic"),
    BindClass<SchematicAttributeAssociatedField>(CLSID_SchematicAttributeAssociatedField,
                                                 u"SchematicAttributeAssociatedField"),
    BindClass<SchematicAttributeConstant>(CLSID_SchematicAttributeConstant,
                                          u"SchematicAttributeConstant"),
    BindClass<SchematicAttributeProperty>(CLSID_SchematicAttributeProperty,
                                          u"SchematicAttributeProperty"),
    BindClass<SchematicAttributeGeometry>(CLSID_SchematicAttributeGeometry,
                                          u"SchematicAttributeGeometry"),
    BindClass<SchematicAttributeFunction>(CLSID_SchematicAttributeFunction,
                                          u"SchematicAttributeFunction"),
    BindClass<SchematicAttributeFormatted>(CLSID_SchematicAttributeFormatted,
                                           u"SchematicAttributeFormatted"),
    BindClass<MireloWorkspace>(CLSID_MireloWorkspace, u"MireloWorkspace"),
    BindClass<MireloFeatureClass>(CLSID_MireloFeatureClass, u"MireloFeatureClass"),
    BindClass<MireloFeatureNode>(CLSID_MireloFeatureNode, u"MireloFeatureNode"),
    BindClass<MireloFeatureLink>(CLSID_MireloFeatureLink, u"MireloFeatureLink"),
    BindClass<MireloFeatureDrawing>(CLSID_MireloFeatureDrawing, u"MireloFeatureDrawing"),
    BindClass<MireloFeatureSubLink>(CLSID_MireloFeatureSubLink, u"MireloFeatureSubLink"),
    BindClass<MireloFeatureNodeOnLink>(CLSID_MireloFeatureNodeOnLink, u"MireloFeatureNodeOnLink"),
    BindClass<MireloFeatureAssociation>(CLSID_MireloFeatureAssociation,
                                        u"MireloFeatureAssociation"),
    BindClass<MireloDiagram>(CLSID_MireloDiagram, u"MireloDiagram"),
    BindClass<MireloNode>(CLSID_MireloNode, u"MireloNode"),
    BindClass<MireloLink>(CLSID_MireloLink, u"MireloLink"),
    BindClass<MireloDrawing>(CLSID_MireloDrawing, u"MireloDrawing"),
    BindClass<MireloNodeOnLink>(CLSID_MireloNodeOnLink, u"MireloNodeOnLink"),
    BindClass<MireloReplayableRemoveOperation>(CLSID_MireloReplayableRemoveOperation,
                                               u"MireloReplayableRemoveOperation"),
    BindClass<MireloReplayableReduceOperation>(CLSID_MireloReplayableReduceOperation,
                                               u"MireloReplayableReduceOperation"),
    BindClass<MireloReplayableReconnectOperation>(CLSID_MireloReplayableReconnectOperation,
                                                  u"MireloReplayableReconnectOperation"),
    BindClass<EnumSchematicQueryParameter>(CLSID_EnumSchematicQueryParameter,
                                           u"EnumSchematicQueryParameter"),
    BindClass<EnumMireloFeature>(CLSID_EnumMireloFeature, u"EnumMireloFeature"),
    BindClass<EnumMireloFeatureAssociation>(CLSID_EnumMireloFeatureAssociation,
                                            u"EnumMireloFeatureAssociation"),
    BindSingletonClass<SchematicAssociatedObjectHelper>(CLSID_SchematicAssociatedObjectHelper,
                                                        u"SchematicAssociatedObjectHelper"),
};

}  // namespace

// Gives the whole table to the attach step without copying a row. The array is private to this
// source file, so this function is the way in for other code, and a new class needs only its
// header and a row above, with no count to adjust. The rows are const, so a caller can read them
// but not alter a binding.
std::span<const ClassBinding> LibraryClasses() {
  // The span takes its length from the array type, so it follows the rows as they are added or
  // removed. It owns nothing, yet stays valid as long as the library is loaded, because the array
  // has static storage.
  return kClasses;
}

}  // namespace orvo
