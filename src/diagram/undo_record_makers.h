// The makers of the library's undo records, one per kind of record, each
// initialising its record from the request as the diagram's record operation
// received it. A record whose initialisation fails is still handed over: its
// Undo, Redo and Rollback act on what it kept. A maker fails only when no
// record can be made.
#pragma once

#include "diagram/undo_records.h"

namespace orvo {

// The element's own values (undo_element_values.cpp).
HRESULT MakeRotationRecord(const UndoRecordRequest& request, IMireloBasicOperation** made);
HRESULT MakeAssociationsRecord(const UndoRecordRequest& request, IMireloBasicOperation** made);
HRESULT MakeRelationsRecord(const UndoRecordRequest& request, IMireloBasicOperation** made);
HRESULT MakeUserDataRecord(const UndoRecordRequest& request, IMireloBasicOperation** made);

// The values of one kind of element (undo_kind_values.cpp).
HRESULT MakeDistanceRecord(const UndoRecordRequest& request, IMireloBasicOperation** made);
HRESULT MakeConnectionRecord(const UndoRecordRequest& request, IMireloBasicOperation** made);
HRESULT MakeNodeFlagRecord(const UndoRecordRequest& request, IMireloBasicOperation** made);

// What the element's feature record holds (undo_feature_values.cpp).
HRESULT MakeShapeRecord(const UndoRecordRequest& request, IMireloBasicOperation** made);
HRESULT MakeFieldRecord(const UndoRecordRequest& request, IMireloBasicOperation** made);

// The element's creation and removal (undo_feature_records.cpp).
HRESULT MakeCreateRecord(const UndoRecordRequest& request, IMireloBasicOperation** made);
HRESULT MakeRemoveRecord(const UndoRecordRequest& request, IMireloBasicOperation** made);

}  // namespace orvo
