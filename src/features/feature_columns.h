// The standard columns of every feature record that the features read and
// write themselves.
#pragma once

#include "com/types.h"

namespace orvo::feature_columns {

inline constexpr LONG kIsInitial = 4;
inline constexpr LONG kIsDisplayed = 5;
inline constexpr LONG kDataSource = 8;
inline constexpr LONG kClass = 9;
inline constexpr LONG kObject = 10;
inline constexpr LONG kSubtypeId = 11;
inline constexpr LONG kUpdateStatus = 12;
inline constexpr LONG kSubtype = 13;

}  // namespace orvo::feature_columns
