// The identifiers an association names, read by their positions: the source
// object's data source, class and object, and its subtype.
#pragma once

#include "interfaces/features.h"

namespace orvo {

struct AssociationIds {
  LONG dataSource = 0;
  LONG objectClass = 0;
  LONG object = 0;
  LONG subtype = 0;

  static AssociationIds Of(IMireloFeatureAssociation* association) {
    AssociationIds ids;
    association->get_DataSourceID(&ids.dataSource);
    association->get_ClassID(&ids.objectClass);
    association->get_ObjectID(&ids.object);
    association->get_SubtypeID(&ids.subtype);
    return ids;
  }
  // One source object, whatever the subtypes.
  bool SameSource(const AssociationIds& other) const {
    return dataSource == other.dataSource && objectClass == other.objectClass &&
           object == other.object;
  }
};

}  // namespace orvo
