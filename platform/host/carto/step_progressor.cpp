/*
 * Keeps the message, range, step, position and visibility of a progress display. The setters store
 * their values unchecked, so the range and position can be set in any order; only Step brings the
 * position into the range. Visibility has no effect on stepping.
 */
#include "host/carto/step_progressor.h"

#include <algorithm>
#include <cstdint>

#include "host/geodatabase/arguments.h"

namespace host::carto {

namespace {

const com::ClassRegistration<StepProgressor> kRegistration(CLSID_StepProgressor);

HRESULT GiveInteger(LONG value, LONG* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

}  // namespace

HRESULT StepProgressor::get_Message(BSTR* message) {
  return geodatabase::GiveText(message_, message);
}
HRESULT StepProgressor::put_Message(BSTR message) {
  return geodatabase::TakeText(message, &message_);
}
HRESULT StepProgressor::get_MinRange(LONG* minimum) {
  return GiveInteger(minimum_, minimum);
}
HRESULT StepProgressor::put_MinRange(LONG minimum) {
  minimum_ = minimum;
  return S_OK;
}
HRESULT StepProgressor::get_StepValue(LONG* step) {
  return GiveInteger(step_, step);
}
HRESULT StepProgressor::put_StepValue(LONG step) {
  step_ = step;
  return S_OK;
}
HRESULT StepProgressor::get_Position(LONG* position) {
  return GiveInteger(position_, position);
}
HRESULT StepProgressor::put_Position(LONG position) {
  // Not clamped here: with a range of 0 to 100, 250 is kept and read back as 250 until the next
  // Step.
  position_ = position;
  return S_OK;
}
HRESULT StepProgressor::get_MaxRange(LONG* maximum) {
  return GiveInteger(maximum_, maximum);
}
HRESULT StepProgressor::put_MaxRange(LONG maximum) {
  maximum_ = maximum;
  return S_OK;
}

HRESULT StepProgressor::Show() {
  visible_ = true;
  return S_OK;
}

HRESULT StepProgressor::Step() {
  // In 64 bits, so that no step overflows; a range given upside down counts
  // from its lower end.
  const int64_t low = std::min(minimum_, maximum_);
  const int64_t high = std::max(minimum_, maximum_);
  const int64_t moved = static_cast<int64_t>(position_) + step_;
  // With a range of 0 to 100, position 95 and step 10 give 105, which is held at 100; a step of
  // -10 from 5 stops at 0. Both bounds came from LONG values, so the cast back loses nothing.
  position_ = static_cast<LONG>(std::clamp(moved, low, high));
  return S_OK;
}

HRESULT StepProgressor::Hide() {
  visible_ = false;
  return S_OK;
}

HRESULT StepProgressor::get_Visible(VARIANT_BOOL* visible) {
  return geodatabase::GiveFlag(visible_, visible);
}

}  // namespace host::carto
