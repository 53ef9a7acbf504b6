// The library's own status codes, shared by every part of it.
#pragma once

#include "com/guid.h"
#include "com/types.h"

inline constexpr HRESULT SCH_E_STORAGE_RELEASE_TOO_NEW = MakeHResult(0x8004021Bu);
inline constexpr HRESULT SCH_E_QUERY_FAILED = MakeHResult(0x80040A08u);
inline constexpr HRESULT SCH_E_QUERY_PARAMETER_MISSING = MakeHResult(0x80040A09u);
inline constexpr HRESULT SCH_E_DATASOURCE_EXISTS = MakeHResult(0x80040A16u);
inline constexpr HRESULT SCH_E_ELEMENTCLASS_EXISTS = MakeHResult(0x80040A17u);
inline constexpr HRESULT SCH_E_DIAGRAMCLASS_EXISTS = MakeHResult(0x80040A18u);
inline constexpr HRESULT SCH_E_CLASSENTRY_EXISTS = MakeHResult(0x80040A19u);
inline constexpr HRESULT SCH_E_NAME_ALREADY_USED = MakeHResult(0x80040A1Cu);
inline constexpr HRESULT SCH_E_INVALID_PARENT = MakeHResult(0x80040A1Du);
inline constexpr HRESULT SCH_E_OBJECT_DELETED = MakeHResult(0x80040A1Eu);
inline constexpr HRESULT SCH_E_INVALID_MODE_PAIR = MakeHResult(0x80040A1Fu);
inline constexpr HRESULT SCH_E_READ_ONLY = MakeHResult(0x80040A23u);
inline constexpr HRESULT SCH_E_ATTRIBUTE_KIND_NOT_ALLOWED = MakeHResult(0x80040A24u);
inline constexpr HRESULT SCH_E_RESERVED_FIELD_NAME = MakeHResult(0x80040A28u);
inline constexpr HRESULT SCH_E_NAME_TOO_LONG = MakeHResult(0x80040A2Fu);
inline constexpr HRESULT SCH_E_ELEMENT_EXISTS = MakeHResult(0x80040A30u);
inline constexpr HRESULT SCH_E_SPATIAL_REFERENCE = MakeHResult(0x80041204u);

// The interface a save refused with SCH_E_READ_ONLY is reported for: a
// dataset of an older release, a read-only diagram.
inline constexpr IID kReadOnlyReportInterface = "{C2A9683C-7773-46AD-A2DC-0AB64A744A40}"_guid;
