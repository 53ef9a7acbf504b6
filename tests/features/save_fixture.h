// The fixture of the save's tests: the fill's stored tables and diagram, with
// readers of what the stored element and association tables hold.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "features/fill_fixture.h"
#include "interfaces/element_changes.h"

namespace orvo::testing {

// Each helper is static and works on the stored class or element it is given, so the fixture adds
// no state of its own to FillTest. The readers turn cells into texts, which lets a test compare
// whole rows as plain strings.
class SaveTest : public FillTest {
 protected:
  // A stored row as texts: every column, then the shape's first x ("none").
  struct RowTexts {
    // Stays -1 when get_OID writes nothing.
    LONG oid = -1;
    std::vector<std::string> columns;
    // The index is not checked, so it must lie below columns.size(). The shape's text comes last,
    // at the index equal to the table's field count.
    std::string At(LONG index) const { return columns[static_cast<size_t>(index)]; }
  };

  // The source is converted into a second Variant and stays as it was: an integer 5 reads "5", a
  // null or empty value "null", and a value that cannot become a string "?".
  static std::string Text(const Variant& value) {
    if (value.Type() == VT_NULL || value.Type() == VT_EMPTY) return "null";
    if (value.Type() == VT_UNKNOWN) return "object";
    Variant text;
    return SUCCEEDED(text.ChangeType(VT_BSTR, &value.Get())) ? com::Utf16ToUtf8(text.Get().bstrVal)
                                                             : "?";
  }

  // The rows of the class's element table by name.
  static std::map<std::u16string, RowTexts> StoredRows(IStoredElementClass* storedClass) {
    ComPtr<ITable> table;
    storedClass->get_ElementTable(table.Put());
    ComPtr<ICursor> cursor;
    EXPECT_EQ(table->Search(nullptr, VARIANT_FALSE, cursor.Put()), S_OK);
    std::map<std::u16string, RowTexts> rows;
    ComPtr<IRow> row;
    // The loop ends at the first answer other than S_OK. The test of the cursor keeps a failed
    // Search from crashing here, and the map is then empty.
    while (cursor && cursor->NextRow(row.Put()) == S_OK && row) {
      RowTexts texts;
      row->get_OID(&texts.oid);
      ComPtr<IFields> fields;
      row->get_Fields(fields.Put());
      LONG count = 0;
      fields->get_FieldCount(&count);
      for (LONG index = 0; index < count; ++index) {
        Variant value;
        row->get_Value(index, value.Put());
        texts.columns.push_back(Text(value));
      }
      ComPtr<IGeometry> shape;
      row.As<IFeature>()->get_ShapeCopy(shape.Put());
      double x = 0;
      double y = 0;
      ComPtr<IPoint> point = shape.As<IPoint>();
      if (point) point->QueryCoords(&x, &y);
      // A point gives its x with the six decimals of std::to_string, so 12.5 reads "12.500000".
      // Another kind of geometry reads "shape", and only a missing one "none".
      texts.columns.push_back(!shape ? "none" : point ? std::to_string(x) : "shape");
      Variant name;
      row->get_Value(element_row::kSchematicTid, name.Put());
      // Rows whose name is not a string share the empty key, and a later row replaces an earlier
      // one of the same name. The map can therefore be smaller than the table.
      rows[name.Type() == VT_BSTR ? std::u16string(name.Get().bstrVal) : u""] = texts;
    }
    return rows;
  }

  // The association rows of the class: SCHEMATICID and DATASOURCEID, UCID, UOID.
  static std::vector<std::vector<std::string>> AssociationRows(IStoredElementClass* storedClass) {
    ComPtr<ITable> table;
    storedClass->get_AssociationTable(table.Put());
    ComPtr<ICursor> cursor;
    EXPECT_EQ(table->Search(nullptr, VARIANT_FALSE, cursor.Put()), S_OK);
    std::vector<std::vector<std::string>> rows;
    ComPtr<IRow> row;
    while (cursor && cursor->NextRow(row.Put()) == S_OK && row) {
      std::vector<std::string> texts;
      // Column 0 is skipped, so texts[0] holds column 1.
      for (LONG index = 1; index <= 4; ++index) {
        Variant value;
        row->get_Value(index, value.Put());
        texts.push_back(Text(value));
      }
      rows.push_back(texts);
    }
    return rows;
  }
  // Sets columns 1 and 2 only. A failed ASSERT leaves just this helper, and the calling test goes
  // on.
  static void WriteAssociationRow(IStoredElementClass* storedClass, LONG schematicId,
                                  LONG dataSource) {
    ComPtr<ITable> table;
    storedClass->get_AssociationTable(table.Put());
    ComPtr<IRowBuffer> buffer;
    ASSERT_EQ(table->CreateRowBuffer(buffer.Put()), S_OK);
    buffer->put_Value(1, Variant(schematicId).Get());
    buffer->put_Value(2, Variant(dataSource).Get());
    ComPtr<ICursor> cursor;
    ASSERT_EQ(table->Insert(VARIANT_FALSE, cursor.Put()), S_OK);
    LONG oid = 0;
    ASSERT_EQ(cursor->InsertRow(buffer.Get(), &oid), S_OK);
  }

  // The cast is unchecked: the element must really be a MireloElement.
  static ULONG BitsOf(IMireloElement* element) {
    return static_cast<MireloElement*>(element)->ChangeBits();
  }
  static void SetBits(IMireloElement* element, ULONG bits) {
    // Clearing has to come first, as it could otherwise take away the bits just added.
    ComPtr<IMireloElement>(element).As<IMireloElementImpl>()->ClearChangeFlags(0);
    ComPtr<IMireloElement>(element).As<IMireloElementEditImpl>()->AddChangeFlags(bits);
  }
  static ComPtr<IMireloFeatureImpl> RecordOf(IMireloElement* element) {
    ComPtr<IMireloFeature> feature;
    ComPtr<IMireloElement>(element).As<IMireloElementImpl>()->get_Feature(feature.Put());
    return feature.As<IMireloFeatureImpl>();
  }
  static void PutGeometry(IMireloElement* element, IGeometry* geometry) {
    ASSERT_EQ(static_cast<MireloElement*>(element)->SetGeometry(geometry), S_OK);
  }
};

}  // namespace orvo::testing
