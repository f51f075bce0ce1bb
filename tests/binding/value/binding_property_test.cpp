#include "binding/value/binding_property.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "binding/value/binding_pool.h"
#include "common/hash.h"
#include "common/memory.h"
#include "tests/binding/heap_counters.h"

namespace Ostrel {
namespace {

enum class Rarity { Common, Epic };

// Pairs a number with the type of Rarity. The number is not checked, and one test passes 3, which
// names no enumerator.
BindingEnumValue EnumOf(int32_t value) { return {value, StaticType<Rarity>::Get()}; }

// The allocator is created on demand: a new value counts as a root that owns its allocator
// although the pointer is still null.
TEST(BindingPropertyTest, ADefaultValueIsAnEmptyRootWithoutAllocator) {
    BindingProperty value;
    EXPECT_EQ(value.GetType(), BindingPropertyType::Empty);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(value.Size(), 0u);
    EXPECT_EQ(value.ToString(), "");
    EXPECT_EQ(value, BindingProperty());
    EXPECT_TRUE(value.OwnsAllocator());
    EXPECT_EQ(value.Allocator(), nullptr);
}

TEST(BindingPropertyTest, KindNamesAndUnknownNumbers) {
    // The position in this array is the numeric value of the kind, so reordering the kinds changes
    // which name is expected.
    const char* expected[] = {"empty",  "bool", "signed", "unsigned",   "float",
                              "string", "blob", "enum",   "collection", "structure"};
    for (uint8_t kind = 0; kind < 10; ++kind) {
        EXPECT_STREQ(BindingPropertyTypeName(kind), expected[kind]);
    }
    // 10 is the first number past the known kinds and 255 the largest a byte can hold. Both give
    // an empty name, not a null pointer.
    EXPECT_STREQ(BindingPropertyTypeName(10), "");
    EXPECT_STREQ(BindingPropertyTypeName(255), "");
}

TEST(BindingPropertyTest, ScalarsLiveInlineAndTouchNoAllocator) {
    BindingProperty value;
    // Any nonzero input is stored as 1, so 2 reads back as 1.
    value.SetBool(2);
    EXPECT_EQ(value.GetBool(), 1u);
    value.SetSigned(-7);
    EXPECT_EQ(value.GetSigned(), -7);
    value.SetUnsigned(UINT64_MAX);
    EXPECT_EQ(value.GetUnsigned(), UINT64_MAX);
    value.SetDouble(1.25);
    EXPECT_EQ(value.GetDouble(), 1.25);
    // Copying a scalar must not create an allocator in the copy either.
    BindingProperty copy(value);
    EXPECT_EQ(copy.GetDouble(), 1.25);
    EXPECT_EQ(value.Allocator(), nullptr);
    EXPECT_EQ(copy.Allocator(), nullptr);
}

// Getters never convert between kinds.
TEST(BindingPropertyTest, GettersOfAnotherKindGiveTheDefault) {
    BindingProperty text;
    text.SetString("12");
    BindingProperty number;
    number.SetSigned(12);
    std::string fallback = "none";
    std::vector<uint8_t> bytes = {1};
    BindingEnumValue enumFallback = EnumOf(3);

    EXPECT_EQ(text.GetSigned(-1), -1);
    EXPECT_EQ(text.GetUnsigned(9), 9u);
    EXPECT_EQ(text.GetBool(1), 1u);
    EXPECT_EQ(text.GetDouble(0.5), 0.5);
    // Comparing addresses shows that the caller's own object is returned by reference, so the
    // fallback has to outlive the use of the result.
    EXPECT_EQ(&number.GetString(fallback), &fallback);
    EXPECT_EQ(number.GetString(), "");
    EXPECT_EQ(number.GetBlob(&bytes), &bytes);
    EXPECT_EQ(number.GetEnum(&enumFallback), &enumFallback);
    EXPECT_EQ(number.GetBlob(), nullptr);
    EXPECT_EQ(number.GetStringRecord(), nullptr);
    // Even signed and unsigned do not mix: the value holds a signed 12, yet the unsigned getter
    // returns the fallback 4.
    EXPECT_EQ(number.GetUnsigned(4), 4u);
}

// Size means characters for a string, bytes for a blob, elements or members for containers, and 1
// for an enum or a scalar, even one that holds zero.
TEST(BindingPropertyTest, SizeByKind) {
    BindingProperty value;
    value.SetString("four");
    EXPECT_EQ(value.Size(), 4u);
    value.SetBlob(std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(value.Size(), 3u);
    value.SetEnum(EnumOf(1));
    EXPECT_EQ(value.Size(), 1u);
    value.SetBool(0);
    EXPECT_EQ(value.Size(), 1u);
    value.SetSigned(0);
    EXPECT_EQ(value.Size(), 1u);
    value.SetUnsigned(0);
    EXPECT_EQ(value.Size(), 1u);
    value.SetDouble(0);
    EXPECT_EQ(value.Size(), 1u);
    // Indexing by number turns the double into a collection of elements 0 to 2. The string index
    // below then replaces that collection with a structure, so its three elements are not counted.
    value[2];
    EXPECT_EQ(value.Size(), 3u);
    value["a"];
    value["b"];
    EXPECT_EQ(value.Size(), 2u);
}

TEST(BindingPropertyTest, StringsAreInternedPerTree) {
    BindingProperty root;
    root["a"].SetString("same");
    root["b"].SetString(std::string("same"));
    // The temporary string is gone after this statement, so the tree has to keep its own copy of
    // the characters.
    root["c"].SetString(std::string("same").c_str());
    EXPECT_EQ(root["a"].GetStringRecord(), root["b"].GetStringRecord());
    EXPECT_EQ(root["a"].GetStringRecord(), root["c"].GetStringRecord());
    EXPECT_EQ(root["a"].GetStringRecord()->refCount, 3u);
    // Changing the kind gives back the reference the text held, taking the count from 3 to 2.
    root["b"].SetSigned(1);
    EXPECT_EQ(root["a"].GetStringRecord()->refCount, 2u);
    // Keys a, b, c and the text.
    EXPECT_EQ(root.Allocator()->StringCount(), 4u);
}

TEST(BindingPropertyTest, AnEmptyTextIsTheSharedRecordAndNeedsNoAllocator) {
    BindingProperty value;
    value.SetString("");
    EXPECT_TRUE(value.IsString());
    EXPECT_EQ(value.GetStringRecord(), BindingAllocator::EmptyString());
    EXPECT_EQ(value.Allocator(), nullptr);
    // A null pointer is accepted and treated as the empty text.
    value.SetString(static_cast<const char*>(nullptr));
    EXPECT_EQ(value.GetStringRecord(), BindingAllocator::EmptyString());
    BindingProperty copy(value);
    EXPECT_EQ(copy, value);
    EXPECT_EQ(copy.Size(), 0u);
}

// One rule for texts with a zero byte: they end there, however they are set.
TEST(BindingPropertyTest, TextsEndAtTheirFirstZeroByteEverywhere) {
    // The length is passed explicitly, since building from the literal alone would stop at the
    // zero byte and leave nothing to test.
    const std::string withZero("ab\0cd", 5);
    BindingProperty root;
    root["moved"].SetString(std::string(withZero));
    root["copied"].SetString(withZero);
    root["short"].SetString("ab");
    root["counted"].SetString(withZero.data(), withZero.size());
    // Here the given length cuts the text, not a zero byte, and the result must still be the same
    // interned "ab".
    root["prefix"].SetString("abcd", 2);
    for (const char* name : {"moved", "copied", "short", "counted", "prefix"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(root[name].Size(), 2u);
        EXPECT_EQ(root[name].GetString(), "ab");
        EXPECT_EQ(root[name].ToString(), "ab");
        EXPECT_EQ(root[name].GetStringRecord(), root["short"].GetStringRecord());
    }
    // Moved in first, before the short text exists.
    BindingProperty other;
    // If the full five bytes were stored by this first call, the later "ab" would get a different
    // record and the two values would differ.
    other["x"].SetString(std::string(withZero));
    other["y"].SetString("ab");
    EXPECT_EQ(other["x"].GetString(), "ab");
    EXPECT_EQ(other["x"], other["y"]);
    BindingProperty leadingZero;
    // Starts at the zero byte itself, so the three bytes reduce to the empty text and need no
    // allocator.
    leadingZero.SetString(withZero.data() + 2, 3);
    EXPECT_EQ(leadingZero.GetStringRecord(), BindingAllocator::EmptyString());
    EXPECT_EQ(leadingZero.Allocator(), nullptr);
    // Member names follow the same rule.
    BindingProperty keyed;
    keyed[withZero].SetSigned(1);
    EXPECT_TRUE(keyed.HasMember("ab"));
    EXPECT_EQ(keyed.Size(), 1u);
}

TEST(BindingPropertyTest, ASetterMayTakeTheValuesOwnTextOrBytes) {
    BindingProperty value;
    value.SetString("keep me");
    // The argument refers to the record the value is about to release, so the new text must be
    // secured before the old one is dropped.
    value.SetString(value.GetString());
    EXPECT_EQ(value.GetString(), "keep me");
    value.SetBlob(std::vector<uint8_t>{4, 5, 6});
    // Same hazard for bytes: the source vector belongs to the value that is being overwritten.
    value.SetBlob(*value.GetBlob());
    EXPECT_EQ(*value.GetBlob(), (std::vector<uint8_t>{4, 5, 6}));
}

TEST(BindingPropertyTest, BlobsCopyOrTakeTheirBytes) {
    std::vector<uint8_t> bytes = {0, 255, 7};
    BindingProperty copied;
    copied.SetBlob(bytes);
    EXPECT_EQ(bytes.size(), 3u);
    BindingProperty moved;
    // Remembered before the move; finding the same address afterwards proves that the buffer was
    // taken over and not copied.
    const uint8_t* storage = bytes.data();
    moved.SetBlob(std::move(bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(moved.GetBlob()->data(), storage);
    EXPECT_EQ(copied, moved);
}

TEST(BindingPropertyTest, SettingAStringOverACollectionDestroysTheCollection) {
    BindingProperty value;
    // Creates six elements, the last one a structure with the key "deep" and the text "text". Both
    // strings must disappear when the collection is destroyed.
    value[5]["deep"].SetString("text");
    value.SetString("now a string");
    EXPECT_TRUE(value.IsString());
    EXPECT_EQ(value.Size(), 12u);
    // Only the new text is left in the tree.
    EXPECT_EQ(value.Allocator()->StringCount(), 1u);
}

// Becoming a structure frees the text the name may point into.
TEST(BindingPropertyTest, MemberAccessMayBeNamedByTheValuesOwnText) {
    // The length puts the characters on the heap, not inside the string object, so a read after
    // release would touch freed memory.
    const std::string name = "a member name longer than any short-string buffer holds";
    BindingProperty value;
    value.SetString(name);
    value[value.GetString()].SetSigned(1);
    ASSERT_TRUE(value.IsStructure());
    EXPECT_EQ(value.FindMember(name).GetSigned(), 1);
    EXPECT_EQ(value.Size(), 1u);
    EXPECT_EQ(value.Allocator()->StringCount(), 1u);
    // One reference remains, the one held by the key; the reference of the former text value has
    // been given back.
    EXPECT_EQ(value.MemberBegin()->first->refCount, 1u);
}

TEST(BindingPropertyTest, EachMemberHoldsOneReferenceToItsKey) {
    BindingProperty value;
    value["k"].SetSigned(1);
    // Finding an existing key must not add a second reference to it.
    value["k"].SetSigned(2);
    value["other"]["k"];
    value["other"]["k"].SetString("k");
    ASSERT_EQ(value.Size(), 2u);
    EXPECT_EQ(value.FindMember("k").GetSigned(), 2);
    // The key of both members and the text.
    EXPECT_EQ(value.MemberBegin()->first->refCount, 3u);
    EXPECT_EQ(value.Allocator()->StringCount(), 2u);
    value["other"].Destroy();
    // Destroying "other" drops the inner key and the text together, leaving the outer key's
    // reference.
    EXPECT_EQ(value.MemberBegin()->first->refCount, 1u);
    value.Destroy();
    // Destroy empties the strings but the allocator itself stays reachable.
    EXPECT_EQ(value.Allocator()->StringCount(), 0u);
}

// A tree's own record stands for its text: the value or member takes a reference of its own,
// also when the record is the one the value holds and is about to drop.
TEST(BindingPropertyTest, RecordsOfTheTreeStandForTheirTexts) {
    BindingProperty root;
    root["a"].SetString("text");
    const InternedString* text = root["a"].GetStringRecord();
    root["b"].SetStringRecord(text);
    EXPECT_EQ(root["b"].GetStringRecord(), text);
    EXPECT_EQ(text->refCount, 2u);
    root["a"].SetStringRecord(text);
    EXPECT_EQ(text->refCount, 2u);

    const InternedString* key = root.MemberBegin()->first;  // "a"
    BindingProperty& inner = root["c"];
    inner.MemberByKey(key).SetSigned(1);
    inner.MemberByKey(key).SetSigned(2);
    EXPECT_EQ(inner.Size(), 1u);
    EXPECT_EQ(inner.FindMember("a").GetSigned(), 2);
    EXPECT_EQ(key->refCount, 2u);

    // The string's own record as the key of the structure it becomes.
    root["d"].SetStringRecord(text);
    root["d"].MemberByKey(root["d"].GetStringRecord()).SetBool(1);
    EXPECT_EQ(root["d"].FindMember("text").GetBool(), 1u);
    // Values a and b and the key of d, whose own string went when it became a structure.
    EXPECT_EQ(text->refCount, 3u);
    EXPECT_EQ(root["b"].GetString(), "text");

    BindingProperty fresh;
    fresh.SetStringRecord(BindingAllocator::EmptyString());
    EXPECT_TRUE(fresh.IsString());
    EXPECT_EQ(fresh.Allocator(), nullptr);
}

TEST(BindingPropertyTest, ElementAccessGrowsTheCollectionOnlyForward) {
    BindingProperty value;
    value.SetString("dropped");
    // Writing index 3 drops the string and creates elements 0 to 3. The reference is used just
    // until the append below, because growth may relocate the elements.
    BindingProperty& fourth = value[3];
    EXPECT_TRUE(value.IsCollection());
    EXPECT_EQ(value.Size(), 4u);
    EXPECT_TRUE(fourth.IsEmpty());
    EXPECT_FALSE(fourth.OwnsAllocator());
    EXPECT_EQ(fourth.Allocator(), value.Allocator());
    // An index inside the current size must reach the existing element without shrinking or
    // extending the collection.
    value[1].SetSigned(8);
    EXPECT_EQ(value.Size(), 4u);
    EXPECT_EQ(value.GetElement(1).GetSigned(), 8);
    value.AppendElement().SetSigned(9);
    EXPECT_EQ(value.Size(), 5u);
    EXPECT_EQ(value.GetElement(4).GetSigned(), 9);
}

TEST(BindingPropertyTest, AppendingManyElementsKeepsEveryValue) {
    BindingProperty value;
    for (int i = 0; i < 1000; ++i) {
        // The reference is valid for this round at least; the next append may move the array.
        BindingProperty& element = value.AppendElement();
        if (i % 2 == 0) {
            element.SetSigned(i);
        } else {
            // Mixing nested structures with inline numbers checks that both survive when the array
            // is relocated.
            element["n"].SetString(std::to_string(i));
        }
    }
    ASSERT_EQ(value.Size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        if (i % 2 == 0) {
            EXPECT_EQ(value.GetElement(i).GetSigned(), i);
        } else {
            EXPECT_EQ(value.GetElement(i).FindMember("n").GetString(), std::to_string(i));
        }
    }
}

TEST(BindingPropertyTest, ReserveGrowsCollectionsOnlyAndRefusesTheImpossible) {
    BindingProperty scalar;
    scalar.SetSigned(1);
    // On a value that is not a collection, Reserve reports success and changes nothing, so it does
    // not convert the kind.
    EXPECT_TRUE(scalar.Reserve(100));
    EXPECT_EQ(scalar.GetSigned(), 1);

    BindingProperty list;
    list.MakeCollection();
    EXPECT_TRUE(list.Reserve(100));
    list.AppendElement();
    // With room for 100 elements reserved, the following 99 appends must not move the array.
    const BindingProperty* data = list.ElementData();
    for (int i = 1; i < 100; ++i) {
        list.AppendElement();
    }
    EXPECT_EQ(list.ElementData(), data);
    // The sum is formed in 64 bits so that it cannot wrap to a small number. A refused request
    // leaves the collection as it was.
    EXPECT_FALSE(list.Reserve(uint64_t{BindingProperty::kMaxElementCount} + 1));
    EXPECT_EQ(list.Size(), 100u);
}

TEST(BindingPropertyTest, TheElementLimitFitsThe32BitByteSizes) {
    // The product is computed in 64 bits, as a 32-bit product could wrap and pass by accident.
    EXPECT_LE(uint64_t{BindingProperty::kMaxElementCount} * sizeof(BindingProperty),
              uint64_t{0xFFFFFFFFu});
#if UINTPTR_MAX == 0xFFFFFFFFu
    // At this limit a value may take at most 16 bytes: 268435455 times 16 is 4294967280, just
    // under the 32-bit maximum of 4294967295.
    EXPECT_EQ(BindingProperty::kMaxElementCount, 268435455u);
#endif
}

// The limit is a count, so the index equal to it is the first one refused. A negative index must
// end in the same message and not wrap into a valid position. Each statement runs in a child
// process, so the test itself survives.
TEST(BindingPropertyDeathTest, ElementAccessBeyondTheLimitStopsTheProcess) {
    BindingProperty value;
    EXPECT_DEATH(value[BindingProperty::kMaxElementCount], "collection limit");
    EXPECT_DEATH(value[-1], "collection limit");
}

TEST(BindingPropertyTest, MembersAreOrderedByKeyBytes) {
    BindingProperty value;
    // Inserted out of order on purpose. The empty name is a valid key, and the last but two starts
    // with byte 0xC3, which sorts after the ASCII letters only if bytes are compared as unsigned.
    for (const char* name : {"b", "a", "B", "\xC3\xA9", "ab", ""}) {
        value[name].SetString(name);
    }
    std::vector<std::string> keys;
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
        keys.push_back(it->first->text);
        EXPECT_EQ(it->second.GetString(), it->first->text);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "ab", "b", "\xC3\xA9"}));
    value["a"].SetSigned(1);
    EXPECT_EQ(value.Size(), 6u);
}

// Members added in key order take the shortcut after the last member; any other order, a name
// already there and a text the tree interned before must come out as operator[] makes them.
TEST(BindingPropertyTest, MembersInOrderMatchMemberAccessInAnyOrder) {
    const std::vector<std::vector<std::string>> orders = {
        {"", "B", "a", "ab", "b", "\xC3\xA9"},    // in key order
        {"\xC3\xA9", "b", "ab", "a", "B", ""},    // reversed: every name searches
        {"a", "b", "a", "ab", "\xC3\xA9", "b"},   // repeated names replace nothing
        {"b", "a", "c", "B", "", "\xC3\xA9", ""}  // a name before the last, then after it
    };
    for (const std::vector<std::string>& order : orders) {
        SCOPED_TRACE(order.size());
        BindingProperty expected;
        BindingProperty actual;
        // A text the tree holds already shares its record with the key.
        expected["held"].SetString("a");
        actual["held"].SetString("a");
        for (const std::string& name : order) {
            expected["set"][name].SetString(name);
            actual["set"]
                .MemberInOrder(name.data(), name.size(), HashName(name.c_str()))
                .SetString(name);
        }
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(actual.Allocator()->StringCount(), expected.Allocator()->StringCount());
        const BindingProperty& set = actual.FindMember("set");
        for (auto member = set.MemberBegin(); member != set.MemberEnd(); ++member) {
            const InternedString* key = member->first;
            // The key, the member's own text and, for "a", the text held beside it.
            EXPECT_EQ(key->refCount, key->text.empty()  ? 0u
                                     : key->text == "a" ? 3u
                                                        : 2u)
                << key->text;
        }
        actual.Destroy();
        EXPECT_EQ(actual.Allocator()->StringCount(), 0u);
    }
}

// A record no tree owns is one per text, never counted, and a key every tree may hold: trees
// holding it copy, compare and end as others do, and leave it as it was.
TEST(BindingPropertyTest, AnEternalRecordIsOnePerTextAndNeverCounted) {
    const std::string name = "an eternal member name, longer than a short string";
    const InternedString* record =
        BindingAllocator::EternalString(name.data(), name.size(), HashName(name.c_str()));
    EXPECT_EQ(BindingAllocator::EternalString(name.data(), name.size(), HashName(name.c_str())),
              record);
    EXPECT_EQ(BindingAllocator::EternalString("", 0, HashName("")),
              BindingAllocator::EmptyString());
    EXPECT_EQ(record->refCount, kEternalRefCount);
    {
        BindingProperty tree;
        tree.MemberByKey(record).SetSigned(1);
        tree[name].SetSigned(2);  // the member already there, found by its text
        EXPECT_EQ(tree.Size(), 1u);
        EXPECT_EQ(tree.Allocator()->StringCount(), 0u);
        BindingProperty copy = tree;
        EXPECT_EQ(copy.MemberBegin()->first, record);
        EXPECT_EQ(copy, tree);
        copy.Destroy();
        EXPECT_EQ(copy.Allocator()->StringCount(), 0u);
    }
    EXPECT_EQ(record->refCount, kEternalRefCount);
    EXPECT_EQ(record->text, name);
}

TEST(BindingPropertyTest, ReadOnlyAccessFindsNothingOnTheWrongKind) {
    BindingProperty list;
    list[1];
    BindingProperty text;
    text.SetString("x");
    BindingProperty structure;
    structure["present"].SetBool(1);

    EXPECT_EQ(&list.GetElement(5), &BindingProperty::EmptyValue());
    // The list has two elements, so 2 is the first index past the end.
    EXPECT_EQ(&list.GetElement(2), &BindingProperty::EmptyValue());
    EXPECT_EQ(&text.GetElement(0), &BindingProperty::EmptyValue());
    EXPECT_EQ(&text.FindMember("x"), &BindingProperty::EmptyValue());
    // A miss returns the shared empty value by reference, which is why addresses are compared; the
    // size check at the end shows that no member was added.
    EXPECT_EQ(&structure.FindMember("absent"), &BindingProperty::EmptyValue());
    EXPECT_EQ(structure.FindMember(std::string("present")).GetBool(), 1u);
    EXPECT_TRUE(structure.HasMember("present"));
    EXPECT_FALSE(structure.HasMember("absent"));
    EXPECT_FALSE(text.HasMember("x"));
    // Equal iterators on a value that is no structure let callers loop over members without
    // checking the kind first.
    EXPECT_EQ(text.MemberBegin(), text.MemberEnd());
    EXPECT_EQ(BeginMembers(static_cast<const BindingProperty&>(text)),
              EndMembers(static_cast<const BindingProperty&>(text)));
    EXPECT_EQ(structure.Size(), 1u);
    EXPECT_TRUE(text.IsString());
}

TEST(BindingPropertyTest, MakeKindKeepsAValueOfThatKind) {
    BindingProperty value;
    value[0].SetSigned(3);
    value.MakeCollection();
    EXPECT_EQ(value.Size(), 1u);
    // Asking for another kind discards the element; the size of 1 checked at the end counts the
    // member "k" alone.
    value.MakeStructure();
    EXPECT_TRUE(value.IsStructure());
    value["k"].SetSigned(1);
    value.MakeStructure();
    EXPECT_EQ(value.Size(), 1u);
}

// A tree this small must not take a page from the global pool, neither while it is alive nor after
// it is gone.
TEST(BindingPropertyTest, ASmallTreeStaysInTheInlinePages) {
    uint32_t pages = BindingPool::Global().PagesOut();
    {
        BindingProperty value;
        value[0].SetEnum(EnumOf(1));
        value[1].SetString("Annie");
        EXPECT_EQ(BindingPool::Global().PagesOut(), pages);
    }
    EXPECT_EQ(BindingPool::Global().PagesOut(), pages);
}

TEST(BindingPropertyTest, ABigTreeGivesEveryPageBack) {
    uint32_t pages = BindingPool::Global().PagesOut();
    uint32_t regions = BindingPool::Global().RegionsInUse();
    {
        BindingProperty value;
        for (int i = 0; i < 2000; ++i) {
            BindingProperty& entry = value[std::to_string(i)];
            entry["count"].SetSigned(i);
            entry["rarity"].SetEnum(EnumOf(i % 2));
            entry["tags"][1].SetString("tag" + std::to_string(i % 7));
        }
        // Proves that the tree really outgrew its inline pages; without this the two checks after
        // the scope would pass for a tree that borrowed nothing.
        EXPECT_GT(BindingPool::Global().PagesOut(), pages);
        EXPECT_EQ(value.Size(), 2000u);
        EXPECT_EQ(value["1999"]["count"].GetSigned(), 1999);
    }
    EXPECT_EQ(BindingPool::Global().PagesOut(), pages);
    EXPECT_EQ(BindingPool::Global().RegionsInUse(), regions);
}

// A root's end counts no text down one by one: its allocator frees the records together, those
// whose texts live on the heap included, as it does for a tree emptied first. A page held here
// keeps a region mapped, so that the supply's own records are not counted.
TEST(BindingPropertyTest, ADestroyedRootReturnsEveryHeapBlockOfItsTexts) {
    void* held = BindingPool::Global().AcquirePage();
    const std::string longText(64, 'x');
    for (bool emptiedFirst : {false, true}) {
        SCOPED_TRACE(emptiedFirst);
        const uint64_t live = Testing::HeapCounter(kAllocations) - Testing::HeapCounter(kFrees);
        {
            BindingProperty value;
            for (int i = 0; i < 100; ++i) {
                value[longText + std::to_string(i)].SetString(longText + std::to_string(i % 10));
            }
            value["copy"].CopyFrom(value);
            if (emptiedFirst) {
                value.Destroy();
                EXPECT_EQ(value.Allocator()->StringCount(), 0u);
            }
        }
        EXPECT_EQ(Testing::HeapCounter(kAllocations) - Testing::HeapCounter(kFrees), live);
    }
    BindingPool::Global().ReleasePage(held);
}

}  // namespace
}  // namespace Ostrel

namespace Ostrel {
namespace {

// Structure nodes and string-set nodes are pool blocks: once the tree exists, adding members
// and texts takes nothing from the heap until the string set outgrows its buckets. A page held
// here keeps a region mapped, so that the supply's own records are not counted either.
TEST(BindingPropertyTest, MembersAndTextsComeFromThePoolNotTheHeap) {
    // Must be paired with the release at the end, or the pool keeps counting one page as out.
    void* held = BindingPool::Global().AcquirePage();
    BindingProperty value;
    // The first member creates the allocator and its initial string storage, so that cost falls
    // before the counter is read.
    value["first"].SetSigned(1);
    uint64_t before = Testing::HeapCounter(kAllocations);
    value["second"].SetString("two");
    value["third"][0].SetBool(1);
    EXPECT_EQ(Testing::HeapCounter(kAllocations) - before, 1u);  // the element array of "third"
    EXPECT_EQ(value.Size(), 3u);
    BindingPool::Global().ReleasePage(held);
}

// A root's end visits only what holds heap storage, the pooled records going with their pages:
// element arrays and blob bytes at every depth, under structures and collections, must still
// come back, in a tree of pooled blocks as in one of heap blocks. The tree fits in the region of
// the page held here, so that the supply's own records are not counted.
TEST(BindingPropertyTest, ADestroyedRootReturnsItsElementArraysBlobsAndPages) {
    void* held = BindingPool::Global().AcquirePage();
    for (bool heapBlocks : {false, true}) {
        SCOPED_TRACE(heapBlocks);
        const uint64_t live = Testing::HeapCounter(kAllocations) - Testing::HeapCounter(kFrees);
        const uint32_t pages = BindingPool::Global().PagesOut();
        {
            BindingProperty value;
            if (heapBlocks) {
                value.UseHeapBlocks();
            }
            for (int i = 0; i < 40; ++i) {
                BindingProperty& entry = value["entries"][i];
                entry["bytes"].SetBlob(std::vector<uint8_t>(40, static_cast<uint8_t>(i)));
                entry["list"][3]["deeper"][1].SetBlob(std::vector<uint8_t>(8, 1));
                entry["list"][0].SetUnsigned(static_cast<uint64_t>(i));
                entry["name"].SetString(std::string(40, 'n') + std::to_string(i));
            }
            value["blob"].SetBlob(std::vector<uint8_t>(100, 7));
        }
        EXPECT_EQ(Testing::HeapCounter(kAllocations) - Testing::HeapCounter(kFrees), live);
        EXPECT_EQ(BindingPool::Global().PagesOut(), pages);
    }
    BindingPool::Global().ReleasePage(held);
}

}  // namespace
}  // namespace Ostrel
