// The class identifiers of the library's creatable classes, and the identifier
// of its type library. They are public and never change.
#pragma once

#include "com/guid.h"

// `inline` makes each identifier one object shared by all units that include it, and `constexpr`
// fixes its value at compile time, so static initializers elsewhere can read it without depending
// on initialization order.
inline constexpr CLSID CLSID_SchematicDataset = "{60378AEF-EB5F-49CA-9021-EAC6E8BE3363}"_guid;
inline constexpr CLSID CLSID_SchematicDataSource = "{59B893D1-65F4-4A1B-A20C-1854D49A7B63}"_guid;
inline constexpr CLSID CLSID_SchematicBuilderRule = "{EC1B78CA-C7F6-42AF-B247-621DC3A5BA42}"_guid;
inline constexpr CLSID CLSID_SchematicUserDispatch = "{F24E6A6B-1BC8-48BD-B949-9255BF3250EB}"_guid;
inline constexpr CLSID CLSID_SchematicDiagramClass = "{081EFD63-FF95-46E7-A8FA-B476483D7E29}"_guid;
inline constexpr CLSID CLSID_SchematicElementClass = "{58348032-89F6-4FC7-83B1-16A7BA48BA96}"_guid;
// Identifies a single query parameter; the enumerator that get_QueryParameters hands out has a
// separate identifier further down.
inline constexpr CLSID CLSID_SchematicQueryParameter =
    "{900D3CC8-1D6F-4164-AEDD-E5BFD8EFE221}"_guid;
inline constexpr CLSID CLSID_SchematicDiagramClassEntry =
    "{5DEFB224-C457-44DA-AAE4-76C4828853A8}"_guid;
// First of the eleven attribute kinds, which run down to the formatted one. A kind's identifier is
// what get_ClassUID wraps in a UID object, and it differs from the IID of the kind's interface:
// here {E1902BB0-...} names the class, while {DA348C8F-...} names ISchematicAttributeField.
inline constexpr CLSID CLSID_SchematicAttributeField =
    "{E1902BB0-6070-4EE2-995A-DB86FAC5EEB0}"_guid;
// One of the four composite kinds, with script, function and formatted. They are not adjacent in
// this list, so position says nothing about being composite; the object classes tell them by their
// interfaces.
inline constexpr CLSID CLSID_SchematicAttributeQuery =
    "{9EB161BE-31BB-43E6-93ED-12BC62E6369D}"_guid;
// A static attribute also answers ISchematicAttributeProperty, so a successful query for that
// interface does not prove the property kind; comparing this identifier does.
inline constexpr CLSID CLSID_SchematicAttributeStatic =
    "{B5BA82E4-3FF0-4BEA-B0D9-F8DF95A60ECA}"_guid;
inline constexpr CLSID CLSID_SchematicAttributeScript =
    "{DF83E3AD-4448-483C-86C3-1E7E247B5D04}"_guid;
inline constexpr CLSID CLSID_SchematicAttributeDynamic =
    "{13F10A91-6468-460D-B6DE-77A21A2AEB0E}"_guid;
// Like the dynamic kind, this one gives a field of the feature the object was made from, but the
// two have separate interfaces and identifiers and cannot stand in for each other.
inline constexpr CLSID CLSID_SchematicAttributeAssociatedField =
    "{7DE3A19D-32D0-41CD-B896-37CA3AFBD88A}"_guid;
inline constexpr CLSID CLSID_SchematicAttributeConstant =
    "{3AD9D8B8-0A1D-4F32-ABB5-54B848A46F85}"_guid;
inline constexpr CLSID CLSID_SchematicAttributeProperty =
    "{E70BD51A-FCC4-4465-9ABC-BA17602F9E72}"_guid;
inline constexpr CLSID CLSID_SchematicAttributeGeometry =
    "{815DA067-4730-4C63-89A3-87BC0E29801F}"_guid;
inline constexpr CLSID CLSID_SchematicAttributeFunction =
    "{F5379E0E-1081-4CB0-931A-FE9248463E35}"_guid;
inline constexpr CLSID CLSID_SchematicAttributeFormatted =
    "{1DE95A2A-B750-446A-8D3A-3C67660E8B59}"_guid;
inline constexpr CLSID CLSID_MireloWorkspace = "{1B180C2D-BC6D-454F-936A-DD0DAAA74E4D}"_guid;
inline constexpr CLSID CLSID_MireloFeatureClass = "{45777F31-518A-4D59-A557-A9D671F1593C}"_guid;
// This is not the identifier of CLSID_MireloNode below: {22A8CF31-...} here, {C68484B1-...} there.
// Both constants have the type CLSID, so using one for the other compiles without complaint.
inline constexpr CLSID CLSID_MireloFeatureNode = "{22A8CF31-F71A-4274-8FB8-74EABBB58791}"_guid;
inline constexpr CLSID CLSID_MireloFeatureLink = "{7C44794B-91F2-415E-B194-6FA7E9FBD00E}"_guid;
inline constexpr CLSID CLSID_MireloFeatureDrawing = "{869C8C0E-A030-4FAB-BFB9-B21637EBE79F}"_guid;
inline constexpr CLSID CLSID_MireloFeatureSubLink = "{2336A883-0A1F-4B6E-BDD1-FD7A07BFCE9B}"_guid;
inline constexpr CLSID CLSID_MireloFeatureNodeOnLink =
    "{11D33E25-A15E-4803-B4F7-B104C8C95A93}"_guid;
inline constexpr CLSID CLSID_MireloFeatureAssociation =
    "{645AFDCC-DEBB-4A1E-BF5F-7CDD264BBF2C}"_guid;
inline constexpr CLSID CLSID_MireloDiagram = "{A67D8140-5851-4902-8748-35627CC375EA}"_guid;
inline constexpr CLSID CLSID_MireloNode = "{C68484B1-F18C-479A-A07C-B9B12A6ED7AF}"_guid;
inline constexpr CLSID CLSID_MireloLink = "{AC9DD5AC-6E52-478D-A92B-1213CBB6ACBF}"_guid;
inline constexpr CLSID CLSID_MireloDrawing = "{60FAEAEB-AF46-47DC-963F-6BFFCDE0EF3A}"_guid;
inline constexpr CLSID CLSID_MireloNodeOnLink = "{F99A3AA0-A4CF-472D-86E1-3DB288EAB0ED}"_guid;
// Made only by its element class: no entry of the object map.
inline constexpr CLSID CLSID_MireloSubLink = "{18B4B555-4825-4053-948A-9E58895C192E}"_guid;
inline constexpr CLSID CLSID_MireloReplayableRemoveOperation =
    "{9561555B-55EB-4000-A17D-3335DC368052}"_guid;
inline constexpr CLSID CLSID_MireloReplayableReduceOperation =
    "{E403B5B1-A299-4625-B8A9-02D8F6B6D0A5}"_guid;
inline constexpr CLSID CLSID_MireloReplayableReconnectOperation =
    "{70DB57C5-678C-47C7-90B8-B6DFEA5C1493}"_guid;
inline constexpr CLSID CLSID_EnumSchematicQueryParameter =
    "{6468C720-E47F-4B09-A673-BCC21BD1276F}"_guid;
inline constexpr CLSID CLSID_EnumMireloFeature = "{D151990C-A430-4300-B1C1-71816A8A5ACC}"_guid;
inline constexpr CLSID CLSID_EnumMireloFeatureAssociation =
    "{B1612776-857C-4A33-8B6C-225502482B30}"_guid;
// The helper is kept as one instance per thread and caches the last source row, so its state is
// shared by the callers on that thread.
inline constexpr CLSID CLSID_SchematicAssociatedObjectHelper =
    "{E9A94852-8129-4D5B-9D40-401800650DB7}"_guid;

// The type library every class key refers to (the library does not register it).
inline constexpr GUID TypeLibraryId = "{9B334CD1-D75F-11D4-8262-00500487CC1A}"_guid;
