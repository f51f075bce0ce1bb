#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace Ostrel {

// The identity of one native type inside the binding layer, without run-time type information.
// The registry indexes types by id; enum values, fields and failure texts point to the record.
// Records are built once on first use and never change or go away.
struct StaticTypeRecord {
    uint32_t id;
    // Either text ("#" + the id as 8 upper-case hex digits) or the type's qualified name.
    const char* name;
    char text[10];
};

namespace Internal {

// The compiler's spelling of T, namespaces and template arguments included.
template <typename T>
constexpr std::string_view TypeSignature() {
#if defined(_MSC_VER)
    return __FUNCSIG__;
#else
    return __PRETTY_FUNCTION__;
#endif
}

template <typename T>
constexpr std::string_view QualifiedTypeName() {
    std::string_view signature = TypeSignature<T>();
#if defined(_MSC_VER)
    constexpr std::string_view kOpen = "TypeSignature<";
    size_t start = signature.find(kOpen) + kOpen.size();
    size_t end = signature.rfind(">(void)");
    for (std::string_view tag : {"class ", "struct ", "enum ", "union "}) {
        if (signature.substr(start, tag.size()) == tag) {
            start += tag.size();
            break;
        }
    }
#elif defined(__clang__)
    constexpr std::string_view kOpen = "[T = ";
    size_t start = signature.find(kOpen) + kOpen.size();
    size_t end = signature.rfind(']');
#else
    constexpr std::string_view kOpen = "[with T = ";
    size_t start = signature.find(kOpen) + kOpen.size();
    size_t end = signature.find(';', start);
    if (end == std::string_view::npos) {
        end = signature.rfind(']');
    }
#endif
    return signature.substr(start, end - start);
}

constexpr uint32_t HashText(std::string_view text) {
    uint32_t hash = 0x811C9DC5u;
    for (char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

template <typename T>
struct QualifiedTypeNameText {
    static constexpr std::string_view kView = QualifiedTypeName<T>();
    static constexpr std::array<char, kView.size() + 1> kText = [] {
        std::array<char, kView.size() + 1> text{};
        for (size_t i = 0; i < kView.size(); ++i) {
            text[i] = kView[i];
        }
        return text;
    }();
};

// Settles the id of a type, once per type: the hash of its qualified name unless another type
// already holds that id, in which case the next free one. The name is kept for diagnostics.
uint32_t ClaimStaticTypeId(uint32_t proposed, const char* qualifiedName);

// Frees the claims, for the library's unload only: the records holding the ids go away with the
// library's image, and a type that claimed after this could take an id still in use.
void ReleaseStaticTypeIdClaims();

// Fill a record in place (the id form points into the record itself) and return it.
const StaticTypeRecord* BuildIdFormRecord(StaticTypeRecord& record, uint32_t id);
const StaticTypeRecord* BuildFullFormRecord(StaticTypeRecord& record, uint32_t id,
                                            const char* name);

}  // namespace Internal

// The full-form text of T. Specialise it to give a type a shorter or steadier name than the
// compiler's spelling.
template <typename T>
struct StaticTypeFullName {
    static constexpr const char* kName = Internal::QualifiedTypeNameText<T>::kText.data();
};

// StaticType<T>::Get is the record of T (id form); GetFullForm is a second record with the same
// id named by the full form, for the places that show types by name. StaticType<void> stands for
// the absence of a native type. Both are thread-safe on first use. A const, volatile or
// reference form is the same type as the plain one.
template <typename T>
struct StaticType {
    static const StaticTypeRecord* Get() {
        if constexpr (!std::is_same_v<T, std::remove_cvref_t<T>>) {
            return StaticType<std::remove_cvref_t<T>>::Get();
        }
        static StaticTypeRecord record{};
        static const StaticTypeRecord* built = Internal::BuildIdFormRecord(record, Id());
        return built;
    }

    static const StaticTypeRecord* GetFullForm() {
        if constexpr (!std::is_same_v<T, std::remove_cvref_t<T>>) {
            return StaticType<std::remove_cvref_t<T>>::GetFullForm();
        }
        static StaticTypeRecord record{};
        static const StaticTypeRecord* built =
            Internal::BuildFullFormRecord(record, Id(), StaticTypeFullName<T>::kName);
        return built;
    }

private:
    static uint32_t Id() {
        static const uint32_t id = Internal::ClaimStaticTypeId(
            Internal::HashText(Internal::QualifiedTypeNameText<T>::kView),
            Internal::QualifiedTypeNameText<T>::kText.data());
        return id;
    }
};

}  // namespace Ostrel
