// Operations pinned to fixed slots.
//
// Some callers reach an operation by its slot number, so the declaration of its
// interface must keep it there. Inside such an interface:
//
//   ORVO_SLOTS_AFTER(Parent);          starts the count after Parent's operations;
//   ORVO_SLOT(n) virtual HRESULT ...   declares operation n, counted from 1 after
//                                      IUnknown's three, and does not compile
//                                      when the declaration is not the n-th;
//   ORVO_RESERVED_SLOT(n);             fills slot n with an operation no caller uses;
//   ORVO_SLOTS_END();                  records the count for interfaces extending it.
//
// Every operation of such an interface is declared with ORVO_SLOT, so the count
// is the interface's own table of operations. The count uses __COUNTER__, whose
// steps inside one interface body are exact because nothing is included there.
#pragma once

#include <type_traits>

#include "com/unknown.h"

namespace host::slots {

// Operations of I after IUnknown's three: 0 for IUnknown itself.
template <class I>
constexpr int OperationCount() {
  if constexpr (std::is_same_v<I, IUnknown>) {
    return 0;
  } else {
    return I::orvo_operation_count;
  }
}

}  // namespace host::slots

#define ORVO_SLOTS_AFTER(Parent) \
  static constexpr int orvo_slot_origin = __COUNTER__ - ::host::slots::OperationCount<Parent>()

#define ORVO_SLOT(n) \
  static_assert(__COUNTER__ - orvo_slot_origin == (n), "operation " #n " is out of its slot");

#define ORVO_RESERVED_SLOT(n) ORVO_SLOT(n) virtual HRESULT Reserved##n() = 0

#define ORVO_SLOTS_END() \
  static constexpr int orvo_operation_count = __COUNTER__ - orvo_slot_origin - 1

// In an implementation: answers a reserved slot with E_NOTIMPL.
#define ORVO_RESERVED_SLOT_IMPL(n) \
  HRESULT Reserved##n() override { \
    return E_NOTIMPL;              \
  }
