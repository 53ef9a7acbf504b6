// The replayable operations as objects and as streams: what each class
// answers, the stream versions each reads, streams cut short or of another
// shape, the parameters a set can stream, the dirty state, and the names
// given anew by a translator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/com_object.h"
#include "frame/module_lock.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "interfaces/class_ids.h"
#include "interfaces/operations.h"
#include "module/library_module.h"
#include "operations/name_list.h"
#include "support/components/name_translator_double.h"
#include "support/tracked_unknown.h"
#include "support/variant_values.h"
#include "operations/operation_fixture.h"

namespace orvo::testing {
namespace {

using host::geodatabase::MemoryBlobStream;
using test_support::Nested;
using test_support::Reference;
using test_support::VariantArray;

// Checks the replayable operations as COM objects and as streams, with no diagram involved. Most
// tests make an operation by its class id, save it to a stream in memory, sometimes change or cut
// the bytes, and load them into a second object of the same class. A stream is a version word
// followed by the parameter set, so what a test sets on the first object is what it looks for in
// the second. Parameter changes can make an operation dirty; a load, or a save that asks for it,
// makes it clean again. The module has to be attached before an operation is made, and the objects
// released before it is detached.
const CLSID* const kAllClasses[] = {&CLSID_MireloReplayableRemoveOperation,
                                    &CLSID_MireloReplayableReconnectOperation,
                                    &CLSID_MireloReplayableReduceOperation};

// Gives each test an attached module, and the helpers to make an operation, save it to bytes and
// load it from bytes.
class OperationStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(AttachLibraryModule(), S_OK); }
  void TearDown() override {
    // A test's objects are locals and are gone by now, so a lock count above zero points to a
    // reference that was never released.
    DetachLibraryModule();
    EXPECT_EQ(ModuleLockCount(), 0);
  }

  // Uses EXPECT because it returns a value, so a failed creation is reported here and the caller
  // gets an empty pointer.
  static ComPtr<IMireloReplayableOperation> New(const CLSID& clsid) {
    ComPtr<IMireloReplayableOperation> operation;
    EXPECT_EQ(QvCreateInstance(clsid, &operation, CLSCTX_INPROC_SERVER), S_OK);
    return operation;
  }
  // Takes a reference of its own on the raw pointer just to ask for the other interface; the
  // result keeps the operation alive by itself.
  static ComPtr<ISchematicStoredOperation> Stored(IMireloReplayableOperation* operation) {
    return ComPtr<IMireloReplayableOperation>(operation).As<ISchematicStoredOperation>();
  }
  // Saving clears the dirty state unless told otherwise, and some tests call this for that effect
  // alone and ignore the bytes.
  static std::vector<BYTE> SavedBytes(IMireloReplayableOperation* operation,
                                      BOOL clearDirty = TRUE) {
    ComPtr<MemoryBlobStream> stream;
    com::MakeObject(&stream);
    EXPECT_EQ(Stored(operation)->Save(static_cast<IStream*>(stream.Get()), clearDirty), S_OK);
    return stream->Bytes();
  }
  // Hands back the load's result instead of checking it, since many callers expect a failure.
  static HRESULT LoadBytes(IMireloReplayableOperation* operation, const std::vector<BYTE>& bytes) {
    ComPtr<MemoryBlobStream> stream;
    com::MakeObject(&stream, bytes);
    return Stored(operation)->Load(static_cast<IStream*>(stream.Get()));
  }
  // Overwrites the version word, low byte first, and leaves the parameter set alone: version 3
  // becomes the bytes 3 and 0. The bytes come by value, so the caller's copy stays as it was;
  // there must be at least two.
  static std::vector<BYTE> WithVersion(std::vector<BYTE> bytes, USHORT version) {
    bytes[0] = static_cast<BYTE>(version & 0xFF);
    bytes[1] = static_cast<BYTE>(version >> 8);
    return bytes;
  }
};

// Compares interface pointers, class ids and names, and the answers of the methods that do
// nothing.
TEST_F(OperationStreamTest, EachClassAnswersItsInterfacesAndNamesItself) {
  struct Case {
    const CLSID* clsid;
    const char16_t* className;
    bool reconnect;
    bool versions;
    bool noPersist;
  };
  // The removal has none of the three optional interfaces, the reconnection its own one and the
  // versions, the reduction the versions and the mark against persisting.
  const Case cases[] = {
      {&CLSID_MireloReplayableRemoveOperation, u"MireloReplayableRemoveOperation", false, false,
       false},
      {&CLSID_MireloReplayableReconnectOperation, u"MireloReplayableReconnectOperation", true,
       true, false},
      {&CLSID_MireloReplayableReduceOperation, u"MireloReplayableReduceOperation", false, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.className));
    ComPtr<IMireloReplayableOperation> operation = New(*c.clsid);
    ASSERT_TRUE(operation);
    // The two operation interfaces are one, and so are the three persistence ones.
    EXPECT_TRUE(IsSameObject(operation.As<IMireloBasicOperation>().Get(), operation.Get()));
    ComPtr<ISchematicStoredOperation> stored = operation.As<ISchematicStoredOperation>();
    ASSERT_TRUE(stored);
    // Equal addresses show that a query for IPersistStream or IPersist leads to the very base that
    // ISchematicStoredOperation extends, not to a second implementation.
    EXPECT_EQ(static_cast<void*>(operation.As<IPersistStream>().Get()),
              static_cast<void*>(static_cast<IPersistStream*>(stored.Get())));
    EXPECT_EQ(static_cast<void*>(operation.As<IPersist>().Get()),
              static_cast<void*>(static_cast<IPersist*>(stored.Get())));
    // An interface the class lacks gives an empty pointer, which the cast turns into false.
    EXPECT_EQ(static_cast<bool>(operation.As<IMireloReplayableReconnectOperation>()), c.reconnect);
    EXPECT_EQ(static_cast<bool>(operation.As<IDocumentVersionSupport>()), c.versions);
    EXPECT_EQ(static_cast<bool>(operation.As<INoPersistInVardisDocument>()), c.noPersist);
    CLSID clsid{};
    EXPECT_EQ(stored->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, *c.clsid);
    EXPECT_EQ(stored->GetClassID(nullptr), E_POINTER);
    ComPtr<IORVOInternalUnknown> self;
    // Asks for IUnknown but stores it as the internal interface. PutVoid passes the pointer
    // without a type check, so this works only because these objects' identity pointer is of that
    // type.
    ASSERT_EQ(operation->QueryInterface(IUnknown::iid, self.PutVoid()), S_OK);
    EXPECT_EQ(std::u16string(self->GetClassName()), c.className);
    ULARGE_INTEGER size{};
    EXPECT_EQ(stored->GetSizeMax(&size), E_NOTIMPL);
    // The null check comes before the answer that the size is not implemented.
    EXPECT_EQ(stored->GetSizeMax(nullptr), E_POINTER);
    // Rollback succeeds even on an operation that has never been run.
    EXPECT_EQ(operation->Rollback(), S_OK);
  }
}

// The removal is not in the table because it does not offer this interface.
TEST_F(OperationStreamTest, DocumentVersionsAreSupportedFromTheClassesFirstVersionOn) {
  struct Case {
    const CLSID* clsid;
    LONG version;
    VARIANT_BOOL supported;
  };
  // The reconnection starts at document version 4 and the reduction at 3. The row with 9 shows
  // that later versions are accepted too.
  const Case cases[] = {
      {&CLSID_MireloReplayableReconnectOperation, 3, VARIANT_FALSE},
      {&CLSID_MireloReplayableReconnectOperation, 4, VARIANT_TRUE},
      {&CLSID_MireloReplayableReduceOperation, 2, VARIANT_FALSE},
      {&CLSID_MireloReplayableReduceOperation, 3, VARIANT_TRUE},
      {&CLSID_MireloReplayableReduceOperation, 9, VARIANT_TRUE},
  };
  for (const Case& c : cases) {
    ComPtr<IDocumentVersionSupport> versions = New(*c.clsid).As<IDocumentVersionSupport>();
    ASSERT_TRUE(versions);
    // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so the comparison fails if the method succeeds
    // without writing its answer.
    VARIANT_BOOL supported = 7;
    EXPECT_EQ(versions->IsSupportedAtVersion(c.version, &supported), S_OK);
    EXPECT_EQ(supported, c.supported) << c.version;
    EXPECT_EQ(versions->IsSupportedAtVersion(c.version, nullptr), E_POINTER);
    Variant converted(LONG{5});
    // No replacement is offered for an older document: the call succeeds and leaves the variant
    // empty, also for versions that are supported.
    EXPECT_EQ(versions->ConvertToSupportedObject(c.version, converted.Put()), S_OK);
    EXPECT_EQ(converted.Type(), VT_EMPTY);
  }
}

// Looks at the raw bytes first and then loads them into a new object, so both the layout and the
// round trip are held fixed.
TEST_F(OperationStreamTest, AStreamIsTheVersionWordAndTheParameterSet) {
  for (const CLSID* clsid : kAllClasses) {
    ComPtr<IMireloReplayableOperation> operation = New(*clsid);
    ASSERT_EQ(operation->put_ElementNames(Names({u"A", u"B"}).GetAddress()), S_OK);
    const std::vector<BYTE> bytes = SavedBytes(operation.Get());
    // Two bytes of version and four of the set's opening letters. It has to stop the test, because
    // the lines below read those six bytes.
    ASSERT_GE(bytes.size(), 6u);
    // The word is stored low byte first, whatever the machine: the bytes 2 and 0 make version 2.
    const USHORT version = static_cast<USHORT>(bytes[0] | (bytes[1] << 8));
    EXPECT_EQ(version, *clsid == CLSID_MireloReplayableReduceOperation ? 2 : 1);
    EXPECT_EQ(std::string(bytes.begin() + 2, bytes.begin() + 6), "OPST");
    ComPtr<IMireloReplayableOperation> read = New(*clsid);
    ASSERT_EQ(LoadBytes(read.Get(), bytes), S_OK);
    EXPECT_EQ(ParameterText(read.Get(), u"ElementNames"), "A,B");
  }
}

// Loads streams that differ from a good one in the version word alone, so a refusal can come only
// from the version.
TEST_F(OperationStreamTest, AVersionAboveTheClassesHighestIsRefusedBeforeTheSetIsRead) {
  struct Case {
    const CLSID* clsid;
    USHORT version;
    HRESULT loaded;
  };
  // The highest version read is 1 for the removal and the reconnection and 2 for the reduction;
  // lower ones, 0 included, are accepted. 0xFFFF must count as 65535: taken as a signed word it
  // would be -1 and pass below the limit.
  const Case cases[] = {
      {&CLSID_MireloReplayableRemoveOperation, 0, S_OK},
      {&CLSID_MireloReplayableRemoveOperation, 1, S_OK},
      {&CLSID_MireloReplayableRemoveOperation, 2, E_FAIL},
      {&CLSID_MireloReplayableReconnectOperation, 1, S_OK},
      {&CLSID_MireloReplayableReconnectOperation, 2, E_FAIL},
      {&CLSID_MireloReplayableReduceOperation, 1, S_OK},
      {&CLSID_MireloReplayableReduceOperation, 2, S_OK},
      {&CLSID_MireloReplayableReduceOperation, 3, E_FAIL},
      {&CLSID_MireloReplayableReduceOperation, 0xFFFF, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ComPtr<IMireloReplayableOperation> written = New(*c.clsid);
    ASSERT_EQ(written->put_ElementNames(Names({u"New"}).GetAddress()), S_OK);
    const std::vector<BYTE> bytes = WithVersion(SavedBytes(written.Get()), c.version);
    ComPtr<IMireloReplayableOperation> read = New(*c.clsid);
    // A name of its own for the reading object, so that a refused load can be seen to leave the
    // old parameters in place while a good one replaces them.
    ASSERT_EQ(read->put_ElementNames(Names({u"Old"}).GetAddress()), S_OK);
    EXPECT_EQ(LoadBytes(read.Get(), bytes), c.loaded);
    EXPECT_EQ(ParameterText(read.Get(), u"ElementNames"), c.loaded == S_OK ? "New" : "Old");
  }
}

// Reduce streams below version 2 carry no link names, so the load adds a list with as many empty
// names as there are element names.
TEST_F(OperationStreamTest, AnOldReduceStreamGainsAnEmptyLinkNameForEachNode) {
  struct Case {
    std::initializer_list<const char16_t*> names;
    USHORT version;
    const char* linkNames;
  };
  // Two nodes give two empty names, which read as one comma. One node gives one empty name, which
  // reads as an empty text, just like the list without any elements. "(none)" means that the
  // parameter is not there at all.
  const Case cases[] = {
      {{u"A", u"B"}, 1, ","},
      {{u"A"}, 0, ""},
      {{}, 1, ""},
      // A stream of the current version is taken as it is.
      {{u"A", u"B"}, 2, "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ComPtr<IMireloReplayableOperation> written = New(CLSID_MireloReplayableReduceOperation);
    // A list without elements needs its own helper; the parameter is then set but empty, which
    // differs from never being set.
    Variant names = c.names.size() ? Names(c.names) : EmptyNameArray();
    ASSERT_EQ(written->put_ElementNames(names.GetAddress()), S_OK);
    ComPtr<IMireloReplayableOperation> read = New(CLSID_MireloReplayableReduceOperation);
    // The stream is written in the current version and only relabelled, which makes a faithful old
    // one because ReducedLinkNames was never set on the writer.
    ASSERT_EQ(LoadBytes(read.Get(), WithVersion(SavedBytes(written.Get()), c.version)), S_OK);
    EXPECT_EQ(ParameterText(read.Get(), u"ReducedLinkNames"), c.linkNames);
    // Saved again, it is a stream of the current version.
    const std::vector<BYTE> again = SavedBytes(read.Get());
    // The version word is 2 again, so the upgrade happens once and the added link names are saved
    // with the rest.
    EXPECT_EQ(again[0], 2);
    EXPECT_EQ(again[1], 0);
  }
}

// Tries each proper beginning of a stream, so a read that ends inside the version word, a name, a
// length or a number has to be noticed by the load.
TEST_F(OperationStreamTest, AStreamCutShortIsRefusedWhereverItEnds) {
  for (const CLSID* clsid : kAllClasses) {
    ComPtr<IMireloReplayableOperation> written = New(*clsid);
    ASSERT_EQ(written->put_ElementNames(Names({u"A", u"Bee"}).GetAddress()), S_OK);
    // A number after the texts gives the stream values of two kinds to be cut in. SetParameter
    // takes it on classes that have no port as well.
    ASSERT_EQ(written->SetParameter(BString(u"PortNumber").Get(), Variant(LONG{3}).Get()), S_OK);
    const std::vector<BYTE> bytes = SavedBytes(written.Get());
    // Runs from the empty stream up to one byte less than the whole; the full stream is left out
    // because it must load.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      ComPtr<IMireloReplayableOperation> read = New(*clsid);
      // Any failure code will do, since it depends on where the bytes run out.
      EXPECT_TRUE(FAILED(LoadBytes(read.Get(), {bytes.begin(), bytes.begin() + cut})))
          << "cut at " << cut;
    }
  }
}

// Sends a hundred thousand names through a save and a load for each class, then puts a plain
// number under the same parameter name.
TEST_F(OperationStreamTest, ManyNamesAndNamesOfAnotherTypeStreamAsTheyCame) {
  NameList many;
  for (int i = 0; i < 100000; ++i) {
    const std::string number = std::to_string(i);
    many.emplace_back(u"N" + std::u16string(number.begin(), number.end()));
  }
  Variant manyNames;
  ASSERT_EQ(NameListToVariant(many, manyNames.Put()), S_OK);
  for (const CLSID* clsid : kAllClasses) {
    ComPtr<IMireloReplayableOperation> written = New(*clsid);
    ASSERT_EQ(written->put_ElementNames(manyNames.GetAddress()), S_OK);
    ComPtr<IMireloReplayableOperation> read = New(*clsid);
    ASSERT_EQ(LoadBytes(read.Get(), SavedBytes(written.Get())), S_OK);
    Variant names;
    ASSERT_EQ(read->get_ElementNames(names.Put()), S_OK);
    // Compares the whole list, so the order and the count must survive as well as each text.
    EXPECT_EQ(ReadNameList(names.Get()), many);

    // A number under "ElementNames" is a parameter like any other.
    ASSERT_EQ(written->SetParameter(BString(u"ElementNames").Get(), Variant(LONG{42}).Get()),
              S_OK);
    // Loads into the object that still holds the long list, so the number has to replace it. The
    // getter then hands back what is there without insisting on an array.
    ASSERT_EQ(LoadBytes(read.Get(), SavedBytes(written.Get())), S_OK);
    ASSERT_EQ(read->get_ElementNames(names.Put()), S_OK);
    EXPECT_EQ(names.Type(), VT_I4);
  }
}

// Offers SetParameter one value of each kind and checks four things: the answer, what is kept, the
// dirty state, and that the result still saves and loads. Refusing a value when it is set keeps a
// later save from failing on it.
TEST_F(OperationStreamTest, TheParameterSetTakesOnlyValuesItsStreamCanWrite) {
  LONG referred = 9;
  // Points at the local above, so both must live as long as the table that uses them.
  const VARIANT reference = Reference(VT_I4, &referred);
  // Kinds of values that the streams do not list: counted vectors and records.
  VARIANT vector;
  VariantInit(&vector);
  // Only the type is set here, and the same goes for the record below. The value behind it is not
  // valid, so the refusal has to come from the type alone.
  vector.vt = static_cast<VARTYPE>(0x1000 | VT_I4);
  VARIANT record;
  VariantInit(&record);
  record.vt = 36;
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  Variant square;
  square.Put()->vt = VT_ARRAY | VT_I4;
  // The variant owns the array from here on and destroys it when it goes.
  square.GetAddress()->parray = SafeArrayCreate(VT_I4, 2, bounds);
  const Variant number(LONG{4});
  const Variant text(u"x");
  const Variant none;
  // An object the stream writes (a property set) and one it cannot. Arrays of
  // VARIANTs can hold neither records nor vectors: the copy refuses them.
  ComPtr<IUnknown> persistable;
  ASSERT_EQ(QvCreateInstance(CLSID_PropertySet, &persistable, CLSCTX_INPROC_SERVER), S_OK);
  const Variant writable(persistable.Get());
  // Lives on the stack, and is declared before the variants that refer to it so that it is
  // destroyed after them.
  TrackedUnknown bare;
  const Variant unwritable(static_cast<IUnknown*>(&bare));
  Variant objects;
  objects.Put()->vt = VT_ARRAY | VT_UNKNOWN;
  objects.GetAddress()->parray = SafeArrayCreateVector(VT_UNKNOWN, 0, 2);
  // Only the second element is filled; the first stays null. The check therefore has to go past a
  // null object to find the one that does not stream.
  LONG at = 1;
  ASSERT_EQ(SafeArrayPutElement(objects.Get().parray, &at, static_cast<IUnknown*>(&bare)), S_OK);

  const Variant storables = VariantArray({number.Get(), text.Get(), none.Get(), writable.Get()});
  // An array inside an array, to show that the check goes down into storable values without
  // refusing them.
  const Variant nestedStorables = VariantArray({text.Get(), storables.Get()});
  const Variant withObject = VariantArray({number.Get(), unwritable.Get()});
  const Variant withSquare = VariantArray({square.Get()});
  // The refused object sits three arrays down, so a check of the outer elements alone would let it
  // through.
  const Variant deepObject = VariantArray({text.Get(), VariantArray({withObject.Get()}).Get()});
  const Variant deepSquare = VariantArray({VariantArray({number.Get(), withSquare.Get()}).Get()});
  // A load reads values nested 64 deep, the outermost and the number included.
  const Variant deepestRead = Nested(number.Get(), 63);
  // 64 arrays around a number make 65 levels, one more than a load reads; the 63 above make
  // exactly 64.
  const Variant tooDeep = Nested(number.Get(), 64);
  // References held in arrays, to a number and to an object that does not
  // stream: each is looked at as what it refers to.
  IUnknown* bareObject = &bare;
  const Variant withReference = VariantArray({text.Get(), reference});
  // The reference points to a pointer to the object, so the check has to follow it before it can
  // ask whether the object streams.
  const Variant withObjectReference =
      VariantArray({number.Get(), Reference(VT_UNKNOWN, &bareObject)});
  struct Case {
    const char* what;
    // A plain copy of the variant's bits with no ownership, valid only while the variants declared
    // above are alive.
    VARIANT value;
    HRESULT answer;
    // The type found under the parameter afterwards. For a refused value it is that of the number
    // set before.
    VARTYPE kept;
  };
  const Case cases[] = {
      {"a number", number.Get(), S_OK, VT_I4},
      {"a text", text.Get(), S_OK, VT_BSTR},
      {"no value", none.Get(), S_OK, VT_EMPTY},
      {"a reference, kept as what it refers to", reference, S_OK, VT_I4},
      {"an object that streams", writable.Get(), S_OK, VT_UNKNOWN},
      {"values of each storable kind", storables.Get(), S_OK, VT_ARRAY | VT_VARIANT},
      {"storable values nested", nestedStorables.Get(), S_OK, VT_ARRAY | VT_VARIANT},
      {"values with a reference to a number", withReference.Get(), S_OK,
       VT_ARRAY | VT_VARIANT},
      {"values nested as deep as a load reads", deepestRead.Get(), S_OK, VT_ARRAY | VT_VARIANT},
      {"a vector", vector, E_INVALIDARG, VT_I4},
      {"a record", record, E_INVALIDARG, VT_I4},
      {"an array of two dimensions", square.Get(), E_INVALIDARG, VT_I4},
      {"an object that does not stream", unwritable.Get(), E_INVALIDARG, VT_I4},
      {"an array of objects, one that does not stream", objects.Get(), E_INVALIDARG, VT_I4},
      {"values with an object that does not stream", withObject.Get(), E_INVALIDARG, VT_I4},
      {"values with an array of two dimensions", withSquare.Get(), E_INVALIDARG, VT_I4},
      {"nested values with an object that does not stream", deepObject.Get(), E_INVALIDARG,
       VT_I4},
      {"nested values with an array of two dimensions", deepSquare.Get(), E_INVALIDARG, VT_I4},
      {"values with a reference to an object that does not stream", withObjectReference.Get(),
       E_INVALIDARG, VT_I4},
      {"values nested deeper than a load reads", tooDeep.Get(), E_INVALIDARG, VT_I4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<IMireloReplayableOperation> operation = New(CLSID_MireloReplayableRemoveOperation);
    ASSERT_EQ(operation->SetParameter(BString(u"P").Get(), Variant(LONG{7}).Get()), S_OK);
    // Called for its effect: the first SetParameter made the operation dirty, and this save clears
    // that, so the state checked below comes from the value under test alone.
    SavedBytes(operation.Get());
    EXPECT_EQ(operation->SetParameter(BString(u"P").Get(), c.value), c.answer);
    Variant kept;
    ASSERT_EQ(operation->GetParameter(BString(u"P").Get(), kept.Put()), S_OK);
    EXPECT_EQ(kept.Type(), c.kept);
    // A refused value must leave the earlier 7 in place, not an empty or half-written parameter.
    if (c.answer != S_OK) {
      EXPECT_EQ(kept.Get().lVal, 7);
    }
    // S_OK means dirty and S_FALSE clean. A refused value is no change, so the operation stays
    // clean.
    EXPECT_EQ(Stored(operation.Get())->IsDirty(), c.answer == S_OK ? S_OK : S_FALSE);
    // Whatever the set took, it saves and loads back.
    ComPtr<IMireloReplayableOperation> read = New(CLSID_MireloReplayableRemoveOperation);
    // Loading is part of the rule too: a set must not accept something that it could write but not
    // read back.
    EXPECT_EQ(LoadBytes(read.Get(), SavedBytes(operation.Get())), S_OK);
  }
  // Element names are an array of texts and nothing else.
  ComPtr<IMireloReplayableOperation> operation = New(CLSID_MireloReplayableRemoveOperation);
  // A null pointer and a single text are refused by the setter; with no names ever stored, the
  // getter fails instead of giving an empty value.
  EXPECT_EQ(operation->put_ElementNames(nullptr), E_INVALIDARG);
  Variant oneName(u"A");
  EXPECT_EQ(operation->put_ElementNames(oneName.GetAddress()), E_INVALIDARG);
  Variant missing;
  EXPECT_EQ(operation->get_ElementNames(missing.Put()), E_FAIL);
}

// The element at `at` of an array of VARIANTs.
Variant ElementOf(const VARIANT& array, LONG at) {
  Variant element;
  // SafeArrayGetElement copies the element, so the result stays valid after the array is gone.
  EXPECT_EQ(SafeArrayGetElement(array.parray, &at, element.Put()), S_OK);
  return element;
}

// A reference is taken as a copy of what it refers to at any depth, so the
// set never reads the caller's memory after SetParameter has returned.
TEST_F(OperationStreamTest, AReferenceInAnArrayIsKeptAsWhatItRefersTo) {
  LONG referred = 9;
  const VARIANT reference = Reference(VT_I4, &referred);
  // The same reference appears once directly in the array and once in an array inside it, at
  // indexes 1 and 2 of the outer one.
  const Variant values = VariantArray({Variant(u"x").Get(), reference,
                                       VariantArray({reference}).Get()});
  ComPtr<IMireloReplayableOperation> operation = New(CLSID_MireloReplayableRemoveOperation);
  ASSERT_EQ(operation->SetParameter(BString(u"P").Get(), values.Get()), S_OK);
  // Changed after the set has taken the value: a kept reference would read 10, a copy still reads
  // 9.
  referred = 10;

  Variant kept;
  ASSERT_EQ(operation->GetParameter(BString(u"P").Get(), kept.Put()), S_OK);
  ASSERT_EQ(kept.Type(), VT_ARRAY | VT_VARIANT);
  const Variant inArray = ElementOf(kept.Get(), 1);
  const Variant nested = ElementOf(kept.Get(), 2);
  ASSERT_EQ(nested.Type(), VT_ARRAY | VT_VARIANT);
  const Variant inNested = ElementOf(nested.Get(), 0);
  for (const Variant* element : {&inArray, &inNested}) {
    EXPECT_EQ(element->Type(), VT_I4);
    EXPECT_EQ(element->Get().lVal, 9);
  }
}

// Walks one reconnection through its setters, both kinds of save, and a load, checking the dirty
// state after the steps.
TEST_F(OperationStreamTest, DirtyFollowsParameterChangesSavesAndLoads) {
  ComPtr<IMireloReplayableOperation> operation = New(CLSID_MireloReplayableReconnectOperation);
  ComPtr<ISchematicStoredOperation> stored = Stored(operation.Get());
  ComPtr<IMireloReplayableReconnectOperation> reconnect =
      operation.As<IMireloReplayableReconnectOperation>();
  // Both answers are success codes, so the state has to be compared with S_OK or S_FALSE; a plain
  // success test would accept either.
  EXPECT_EQ(stored->IsDirty(), S_FALSE);
  EXPECT_EQ(reconnect->put_FromOperation(VARIANT_TRUE), S_OK);
  EXPECT_EQ(reconnect->put_PortNumber(2), S_OK);
  // The reconnection's own two setters leave a clean operation clean, although their values are
  // stored and streamed. Only the element names below make it dirty.
  EXPECT_EQ(stored->IsDirty(), S_FALSE);
  EXPECT_EQ(operation->put_ElementNames(Names({u"L", u"A", u"B"}).GetAddress()), S_OK);
  EXPECT_EQ(stored->IsDirty(), S_OK);
  EXPECT_EQ(reconnect->put_FromOperation(VARIANT_FALSE), S_OK);
  EXPECT_EQ(stored->IsDirty(), S_OK);
  // Saved without clearing, so the operation stays dirty. These bytes hold the port 2 and the end
  // set just before, and are loaded again further down.
  const std::vector<BYTE> kept = SavedBytes(operation.Get(), FALSE);
  EXPECT_EQ(stored->IsDirty(), S_OK);
  SavedBytes(operation.Get(), TRUE);
  EXPECT_EQ(stored->IsDirty(), S_FALSE);
  EXPECT_EQ(operation->SetParameter(BString(u"X").Get(), Variant(LONG{1}).Get()), S_OK);
  EXPECT_EQ(stored->IsDirty(), S_OK);
  // Loading replaces the parameters and leaves the operation clean, even though a change was
  // waiting to be saved.
  EXPECT_EQ(LoadBytes(operation.Get(), kept), S_OK);
  EXPECT_EQ(stored->IsDirty(), S_FALSE);
  // The reconnection's own setters keep their value kinds.
  Variant from, port;
  ASSERT_EQ(operation->GetParameter(BString(u"FromOperation").Get(), from.Put()), S_OK);
  ASSERT_EQ(operation->GetParameter(BString(u"PortNumber").Get(), port.Put()), S_OK);
  // The flag is kept as a 16-bit integer, not as a VT_BOOL, and false is 0. Code that reads the
  // parameter by its type relies on this.
  EXPECT_EQ(from.Type(), VT_I2);
  EXPECT_EQ(from.Get().iVal, 0);
  EXPECT_EQ(port.Type(), VT_I4);
  EXPECT_EQ(port.Get().lVal, 2);
  EXPECT_EQ(stored->Load(nullptr), E_POINTER);
  EXPECT_EQ(stored->Save(nullptr, TRUE), E_POINTER);
}

// Names are translated in place, and one that the translator fails on does not stop the others or
// fail the call.
TEST_F(OperationStreamTest, MappingGivesEachKeptNameTheTranslatorsName) {
  struct Case {
    const CLSID* clsid;
    bool withLinks;
    const char* names;
    const char* links;
  };
  // N1 becomes "Node 1"; N2, for which nothing is given, and N3, on which the translator fails,
  // become empty; N4 has no rule and keeps its name. That reads "Node 1,,,N4". Likewise L1 and N2
  // become "Link 1,".
  const Case cases[] = {
      {&CLSID_MireloReplayableRemoveOperation, false, "Node 1,,,N4", "(none)"},
      {&CLSID_MireloReplayableReconnectOperation, false, "Node 1,,,N4", "(none)"},
      {&CLSID_MireloReplayableReduceOperation, true, "Node 1,,,N4", "Link 1,"},
  };
  for (const Case& c : cases) {
    ComPtr<components_test::NameTranslatorDouble> translator;
    com::MakeObject(&translator);
    translator->Map(u"N1", u"Node 1");
    translator->Map(u"L1", u"Link 1");
    translator->GiveNothingFor(u"N2");
    translator->FailOn(u"N3", E_ACCESSDENIED);
    ComPtr<IMireloReplayableOperation> operation = New(*c.clsid);
    ComPtr<ISchematicStoredOperation> stored = Stored(operation.Get());
    // A missing translator is refused even when there are no names to translate.
    EXPECT_EQ(stored->MapElementNames(nullptr, nullptr), E_INVALIDARG);
    // Nothing to translate yet.
    EXPECT_EQ(stored->MapElementNames(translator.Get(), nullptr), S_OK);
    EXPECT_TRUE(translator->Asked().empty());
    ASSERT_EQ(operation->put_ElementNames(Names({u"N1", u"N2", u"N3", u"N4"}).GetAddress()), S_OK);
    // Set on all three classes although only the reduction translates it. For the other two, the
    // list of names asked below shows that they left it alone.
    ASSERT_EQ(operation->SetParameter(BString(u"ReducedLinkNames").Get(),
                                      Names({u"L1", u"N2"}).Get()),
              S_OK);
    // Clears the dirty state that setting the names raised, so that the last check sees only the
    // effect of the mapping.
    SavedBytes(operation.Get());
    int context = 0;
    // An address used as a mere token. There is no object behind it, so the operation must pass it
    // on without calling anything on it, AddRef included.
    IUnknown* const contextObject = reinterpret_cast<IUnknown*>(&context);
    EXPECT_EQ(stored->MapElementNames(translator.Get(), contextObject), S_OK);
    EXPECT_EQ(ParameterText(operation.Get(), u"ElementNames"), c.names);
    if (c.withLinks) {
      EXPECT_EQ(ParameterText(operation.Get(), u"ReducedLinkNames"), c.links);
    }
    // Names are asked for in their order, element names before link names. N2 occurs in both lists
    // and is asked for twice, so answers are not remembered between the lists.
    std::vector<std::u16string> asked = {u"N1", u"N2", u"N3", u"N4"};
    if (c.withLinks) asked.insert(asked.end(), {u"L1", u"N2"});
    EXPECT_EQ(translator->Asked(), asked);
    for (const components_test::TranslationCall& call : translator->Calls())
      EXPECT_EQ(call.context, contextObject);
    // The new names are a change to be saved.
    EXPECT_EQ(stored->IsDirty(), S_OK);
  }
}

}  // namespace
}  // namespace orvo::testing
