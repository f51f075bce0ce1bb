/*
 * Exercises copying, moving and comparing of BindingProperty trees. Most tests start from one
 * sample tree, copy or move all or part of it, then compare values, allocator pointers and
 * interned string records to tell a real copy from a transfer. A copied root ends up with its own
 * allocator and records, while moving one root into another hands the allocator over. Reference
 * counts, string counts and the page count of the global pool show whether releases balance. Those
 * page counts are process-wide, so trees have to be destroyed before they are checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "binding/value/binding_pool.h"
#include "binding/value/binding_property.h"

namespace Ostrel {
namespace {

// Two separate enum types are needed because equality compares the type of an enum value as well
// as its number.
enum class LootType { Chest };
enum class Rarity { Common };

// A tree with every kind in it.
BindingProperty SampleTree() {
    BindingProperty root;
    root["b"].SetBool(1);
    root["a"].SetSigned(-3);
    root["u"].SetUnsigned(7);
    root["f"].SetDouble(2.5);
    root["s"].SetString("text");
    root["blob"].SetBlob(std::vector<uint8_t>{1, 2});
    // The number is stored as given; 4 matches no enumerator of LootType.
    root["e"].SetEnum({4, StaticType<LootType>::Get()});
    // Same text as "s", so both values share one record with two references. The reference count
    // test below relies on this.
    root["list"][0].SetString("text");
    // Index 2 on a new list creates elements 0 to 2, and element 1 stays empty. A later test uses
    // that gap as an assignment target.
    root["list"][2]["inner"].SetSigned(1);
    // Naming a member is enough to create it, here with an empty value.
    root["empty"];
    return root;
}

TEST(BindingPropertyCopyTest, ACopyIsANewTreeEqualToItsSource) {
    BindingProperty source = SampleTree();
    BindingProperty copy(source);
    EXPECT_EQ(copy, source);
    EXPECT_NE(copy.Allocator(), source.Allocator());
    EXPECT_TRUE(copy.OwnsAllocator());
    // Records are interned per tree, so equal texts in two trees have different addresses.
    EXPECT_NE(copy["s"].GetStringRecord(), source["s"].GetStringRecord());
    // A change deep inside the copy must not show in the source, which a shared subtree would let
    // through.
    copy["list"][2]["inner"].SetSigned(2);
    EXPECT_NE(copy, source);
    EXPECT_EQ(source["list"][2]["inner"].GetSigned(), 1);

    BindingProperty assigned;
    // The target already owns a text and an allocator, so assignment has to replace old content
    // instead of filling an empty value.
    assigned.SetString("old");
    assigned = source;
    EXPECT_EQ(assigned, source);
    // Self-assignment must not release the content before it has been read.
    assigned = assigned;
    EXPECT_EQ(assigned, source);
}

TEST(BindingPropertyCopyTest, EqualityByKind) {
    // Builds a root value by running the given setter on it, so that each table row can state both
    // operands inline.
    auto make = [](auto set) {
        BindingProperty value;
        set(value);
        return value;
    };
    struct Case {
        const char* name;
        BindingProperty a;
        BindingProperty b;
        bool equal;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Case> cases;
    cases.push_back({"empty", BindingProperty(), BindingProperty(), true});
    cases.push_back({"kinds differ", make([](auto& v) { v.SetSigned(1); }),
                     make([](auto& v) { v.SetUnsigned(1); }), false});
    // NaN differs from itself under IEEE rules, so a value holding NaN is unequal even to its own
    // copy.
    cases.push_back({"nan", make([&](auto& v) { v.SetDouble(nan); }),
                     make([&](auto& v) { v.SetDouble(nan); }), false});
    // The two zeros differ in their sign bit yet compare equal, which rules out comparing doubles
    // by their bytes.
    cases.push_back({"signed zeros", make([](auto& v) { v.SetDouble(0.0); }),
                     make([](auto& v) { v.SetDouble(-0.0); }), true});
    cases.push_back({"texts", make([](auto& v) { v.SetString("x"); }),
                     make([](auto& v) { v.SetString("y"); }), false});
    cases.push_back({"blobs", make([](auto& v) {
                         v.SetBlob(std::vector<uint8_t>{1, 2});
                     }),
                     make([](auto& v) {
                         v.SetBlob(std::vector<uint8_t>{1, 2});
                     }),
                     true});
    // The shorter blob is a prefix of the longer one, so comparing just the common bytes would
    // wrongly report equality.
    cases.push_back({"blob lengths", make([](auto& v) { v.SetBlob(std::vector<uint8_t>{1}); }),
                     make([](auto& v) {
                         v.SetBlob(std::vector<uint8_t>{1, 0});
                     }),
                     false});
    cases.push_back({"enum types", make([](auto& v) {
                         v.SetEnum({1, StaticType<LootType>::Get()});
                     }),
                     make([](auto& v) {
                         v.SetEnum({1, StaticType<Rarity>::Get()});
                     }),
                     false});
    cases.push_back({"enum values", make([](auto& v) {
                         v.SetEnum({1, StaticType<Rarity>::Get()});
                     }),
                     make([](auto& v) {
                         v.SetEnum({2, StaticType<Rarity>::Get()});
                     }),
                     false});
    // Indexing with 1 gives two empty elements and indexing with 2 gives three, so the element
    // count alone decides.
    cases.push_back({"counts", make([](auto& v) { v[1]; }), make([](auto& v) { v[2]; }), false});
    cases.push_back({"keys", make([](auto& v) { v["a"]; }), make([](auto& v) { v["b"]; }), false});
    // Members are kept in key order, so the order of insertion leaves no trace in the comparison.
    cases.push_back({"member order", make([](auto& v) {
                         v["b"].SetSigned(2);
                         v["a"].SetSigned(1);
                     }),
                     make([](auto& v) {
                         v["a"].SetSigned(1);
                         v["b"].SetSigned(2);
                     }),
                     true});
    cases.push_back(
        {"bools", make([](auto& v) { v.SetBool(1); }), make([](auto& v) { v.SetBool(0); }), false});
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        // Swapping the operands catches a comparison that looks at the size or members of just one
        // side.
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
    }
}

TEST(BindingPropertyCopyTest, MovingARootIntoARootExchangesTheTrees) {
    BindingProperty source = SampleTree();
    // Both pointers are taken before the move so that they can be matched against the target
    // afterwards.
    const BindingAllocator* allocator = source.Allocator();
    const InternedString* text = source["s"].GetStringRecord();
    BindingProperty target;
    target.SetString("old");
    const BindingAllocator* oldAllocator = target.Allocator();
    target = std::move(source);
    EXPECT_EQ(target.Allocator(), allocator);
    EXPECT_EQ(target["s"].GetStringRecord(), text);
    EXPECT_TRUE(source.IsEmpty());
    // The source receives the allocator the target had before, already cleared of the text "old",
    // and stays usable as an empty root.
    EXPECT_EQ(source.Allocator(), oldAllocator);
    EXPECT_EQ(source.Allocator()->StringCount(), 0u);
    BindingProperty constructed(std::move(target));
    EXPECT_EQ(constructed, SampleTree());
    EXPECT_TRUE(target.IsEmpty());
}

TEST(BindingPropertyCopyTest, MovingAMemberOutCopiesItAndLeavesItEmptyInPlace) {
    BindingProperty tree = SampleTree();
    // A member shares its allocator with the rest of the tree and cannot give it away, so the new
    // root gets copies in an allocator of its own.
    BindingProperty out(std::move(tree["list"]));
    EXPECT_TRUE(tree.HasMember("list"));
    EXPECT_TRUE(tree["list"].IsEmpty());
    EXPECT_EQ(out.Size(), 3u);
    EXPECT_EQ(out.GetElement(0).GetString(), "text");
    EXPECT_NE(out.Allocator(), tree.Allocator());

    BindingProperty other;
    // The reverse direction, a root moved into a member, must also leave the source empty.
    other["slot"] = std::move(out);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(other["slot"].GetElement(2).FindMember("inner").GetSigned(), 1);
}

// Within one tree the source may hold the target or the other way round.
TEST(BindingPropertyCopyTest, CopiesAndMovesWithinOneTreeStaySound) {
    {
        BindingProperty tree = SampleTree();
        // The source lives inside the target, so clearing the target first would free the list
        // before it was read.
        tree = tree["list"];
        EXPECT_EQ(tree.Size(), 3u);
        EXPECT_EQ(tree.GetElement(0).GetString(), "text");
    }
    {
        BindingProperty tree = SampleTree();
        BindingProperty expected = SampleTree();
        // The target lies inside the source. The copy must show the tree as it was before the
        // assignment, with element 1 still empty, or it would contain itself.
        tree["list"][1] = tree;
        EXPECT_EQ(tree["list"][1], expected);
        EXPECT_EQ(tree["list"][1]["list"][2]["inner"].GetSigned(), 1);
    }
    {
        BindingProperty tree = SampleTree();
        tree["copy"] = std::move(tree["list"]);
        EXPECT_TRUE(tree["list"].IsEmpty());
        EXPECT_EQ(tree["copy"].Size(), 3u);
    }
    {
        BindingProperty tree = SampleTree();
        // The tree is replaced by its own grandchild {inner: 1}, hence one member is left.
        tree.MoveFrom(tree["list"][2]);
        EXPECT_EQ(tree.Size(), 1u);
        EXPECT_EQ(tree.FindMember("inner").GetSigned(), 1);
    }
    {
        BindingProperty tree = SampleTree();
        // Emptying the source also removes the list that holds the target, so the moved value does
        // not survive and "list" ends up empty.
        tree["list"][2].MoveFrom(tree["list"]);
        EXPECT_TRUE(tree["list"].IsEmpty());
    }
    // Expects zero instead of a baseline, so no tree that holds pool pages may be alive in the
    // process here.
    EXPECT_EQ(BindingPool::Global().PagesOut(), 0u);
}

TEST(BindingPropertyCopyTest, CopyingKeepsEveryTextAndKeyCountRight) {
    BindingProperty tree = SampleTree();
    tree["again"] = tree["list"];
    // Keys, texts and the copied keys all share the tree's records.
    EXPECT_EQ(tree["again"][0].GetStringRecord(), tree["s"].GetStringRecord());
    // The three references are "s", "list"[0] and "again"[0]. Destroying "again" returns one of
    // them.
    EXPECT_EQ(tree["s"].GetStringRecord()->refCount, 3u);
    tree["again"].Destroy();
    EXPECT_EQ(tree["s"].GetStringRecord()->refCount, 2u);
}

// More distinct texts than a copy remembers at once, each used several times as key and value.
TEST(BindingPropertyCopyTest, ACopyIntoAnotherTreeCountsEveryUseOfEachText) {
    BindingProperty source;
    // Each text gets four references: one in "values", one in "again", and two in "keyed" as key
    // and value. With the three top-level keys the source holds 703 distinct strings.
    for (int i = 0; i < 700; ++i) {
        std::string text = "text " + std::to_string(i);
        source["values"][i].SetString(text);
        // Filled from the back, so text i sits at index 699 - i and the texts are met in the
        // opposite order to "values".
        source["again"][699 - i].SetString(text);
        source["keyed"][i % 7][text].SetString(text);
    }
    BindingProperty copy(source);
    ASSERT_EQ(copy, source);
    EXPECT_EQ(copy.Allocator()->StringCount(), source.Allocator()->StringCount());
    for (int i = 0; i < 700; i += 37) {
        const InternedString* mine = copy["values"][i].GetStringRecord();
        EXPECT_EQ(mine, copy["again"][699 - i].GetStringRecord());
        EXPECT_EQ(mine->refCount, source["values"][i].GetStringRecord()->refCount);
        EXPECT_NE(mine, source["values"][i].GetStringRecord());
    }
    copy["keyed"].Destroy();
    copy["again"].Destroy();
    // With "keyed" and "again" gone, the element in "values" holds the last of the four
    // references.
    EXPECT_EQ(copy["values"][5].GetStringRecord()->refCount, 1u);
    copy.Destroy();
    EXPECT_EQ(copy.Allocator()->StringCount(), 0u);
}

}  // namespace
}  // namespace Ostrel

namespace Ostrel {
namespace {

TEST(BindingPropertyCopyTest, AStandardVectorOfValuesMovesRootsWithoutCopying) {
    std::vector<BindingProperty> values(1);
    values[0]["name"].SetString("kept");
    const BindingAllocator* allocator = values[0].Allocator();
    // Growing past the capacity relocates the elements. std::vector copies them if their move
    // constructor may throw, which would change the allocator compared below.
    for (int i = 0; i < 20; ++i) {
        values.emplace_back();
    }
    EXPECT_EQ(values[0].Allocator(), allocator);
    EXPECT_EQ(values[0]["name"].GetString(), "kept");
}

// Trees on different threads share only the locked page supply.
TEST(BindingPropertyCopyTest, TreesOnSeveralThreadsGiveEveryPageBack) {
    // A baseline is used because the pool is shared by the whole process.
    uint32_t pages = BindingPool::Global().PagesOut();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // threads run.
        threads.emplace_back([t] {
            for (int round = 0; round < 20; ++round) {
                BindingProperty tree;
                for (int i = 0; i < 200; ++i) {
                    tree[std::to_string(i)][0].SetSigned(i * t);
                }
                BindingProperty copy(tree);
                EXPECT_EQ(copy, tree);
            }
        });
    }
    // Joining first ensures that all trees of the threads are destroyed before the pages are
    // counted.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(BindingPool::Global().PagesOut(), pages);
}

}  // namespace
}  // namespace Ostrel
