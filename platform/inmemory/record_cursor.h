// Cursors over the records of an in-memory class.
//
// A search or update cursor gives the row objects of the records its choice
// selects (record_choice.h): the very rows that stand for the records, so a row
// a cursor gave stays the record's row after the next step, recycling or not.
// A choice of every record walks the record list as it goes, so records linked
// meanwhile after the cursor's place come in it; a choice of object IDs passes
// the records deleted meanwhile. An insert cursor links each row it takes at
// once: the class's next search sees it, and Flush has nothing to do.
//
// A cursor holds its class, and answers IFeatureCursor as well as ICursor.
#pragma once

#include "com/com_ptr.h"
#include "host/geodatabase/table_interfaces.h"
#include "inmemory/record_choice.h"
#include "inmemory/record_owner.h"

namespace inmemory {

enum class CursorKind { kSearch, kUpdate, kInsert };

HRESULT MakeRecordCursor(RecordOwner& owner, CursorKind kind, RecordChoice choice,
                         ComPtr<ICursor>* cursor);

}  // namespace inmemory
