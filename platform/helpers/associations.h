// Copies of the lists of source objects that elements keep.
#pragma once

#include "interfaces/enumerators.h"

// An independent copy of the list: a new list (CLSID_EnumMireloFeatureAssociation)
// holding, in the order of the given one, a new association
// (CLSID_MireloFeatureAssociation) for each, with its five values (data source,
// class, object and subtype identifiers, and global identifier text). The given
// list is walked from its start and left at its end. No list gives no copy (S_OK).
// A failure to read an association, or to make or fill the copy, is answered with
// no copy.
HRESULT CloneAssociations(IEnumMireloFeatureAssociation* associations,
                          IEnumMireloFeatureAssociation** copy);
