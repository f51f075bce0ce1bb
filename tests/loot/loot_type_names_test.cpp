// The names by which wait labels and reply failures show the types the plugin awaits and the
// service results it reads: fixed texts, the same on every build.

#include <gtest/gtest.h>

#include "binding/failure/failure.h"
#include "binding/failure/maybe_type.h"
#include "binding/types/binding_registry.h"
#include "binding/types/static_type.h"
#include "loot/loot_service_types.h"
#include "loot/loot_type_registration.h"

namespace Ostrel::Client::Loot {
namespace {

using namespace VARN;

// Checks that a type's two static records, the full form and the id form, share one id while the
// full form carries a spelled-out name. Named pairs both records with the expected text, and the
// first test walks a table of such pairs. The second registers the service types and looks one up
// through its full form, which works only because the ids agree.
struct NameCase {
    const StaticTypeRecord* fullForm;
    const StaticTypeRecord* idForm;
    const char* expected;
};

template <typename T>
NameCase Named(const char* expected) {
    return {StaticType<T>::GetFullForm(), StaticType<T>::Get(), expected};
}

TEST(LootTypeNamesTest, AwaitedAndReadTypesHaveOneFullFormOnEveryBuild) {
    const NameCase cases[] = {
        Named<MaybeType<Failure, PlayerLootDefinitionsDTO>>(
            "Ostrel::MaybeType<Ostrel::Failure, "
            "Ostrel::Client::Loot::VARN::PlayerLootDefinitionsDTO>"),
        Named<MaybeType<Failure, PlayerLootResultDTO>>(
            "Ostrel::MaybeType<Ostrel::Failure, Ostrel::Client::Loot::VARN::PlayerLootResultDTO>"),
        Named<MaybeType<Failure, void>>("Ostrel::MaybeType<Ostrel::Failure, void>"),
        Named<PlayerLootDefinitionsDTO>("Ostrel::Client::Loot::VARN::PlayerLootDefinitionsDTO"),
        Named<PlayerLootResultDTO>("Ostrel::Client::Loot::VARN::PlayerLootResultDTO"),
        Named<ClientConfigurationDTO>("Ostrel::Client::Loot::VARN::ClientConfigurationDTO"),
    };
    for (const NameCase& c : cases) {
        // Compares the characters, so namespaces, the comma and the space after it must all match.
        EXPECT_STREQ(c.fullForm->name, c.expected);
        // The registry looks types up by this id, so a difference would break lookups made with
        // the full form.
        EXPECT_EQ(c.fullForm->id, c.idForm->id) << c.expected;
        EXPECT_EQ(c.idForm->name, c.idForm->text) << c.expected << " keeps its id form";
    }
}

TEST(LootTypeNamesTest, ServiceTypesAreRegisteredByTheirIdForm) {
    BindingRegistry registry;
    registry.Initialize();
    ServerClassNameMap serverClassNames;
    RegisterLootServiceTypes(registry, serverClassNames);
    const BindingTypeDescriptor* type =
        registry.LookupTypeById(StaticType<PlayerLootResultDTO>::GetFullForm());
    // Asserted because the pointer is read next.
    ASSERT_NE(type, nullptr) << "one id for both forms";
    EXPECT_EQ(type->name, "PlayerLootResultDTO");
    // The descriptor holds the id form even though the lookup was given the full form.
    EXPECT_EQ(type->staticType, StaticType<PlayerLootResultDTO>::Get());
}

}  // namespace
}  // namespace Ostrel::Client::Loot
