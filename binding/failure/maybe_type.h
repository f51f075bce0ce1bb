#pragma once

#include <cassert>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "binding/failure/failure.h"

namespace Ostrel {

// The result of an outgoing call: either a value of T or the failure E (a Failure). Readers test
// IsFailure() (or HasValue()) before they touch either side.
template <typename E, typename T>
class [[nodiscard]] MaybeType {
    static_assert(!std::is_same_v<std::remove_cv_t<T>, E>, "the two sides must differ");
    static_assert(!std::is_reference_v<T>, "hold values, not references");
    // The failure side is the fallback when building the value side throws.
    static_assert(std::is_nothrow_default_constructible_v<E> &&
                      std::is_nothrow_move_constructible_v<E>,
                  "the failure type must be built and moved without throwing");

public:
    MaybeType(const T& value) : isFailure_(false) { ::new (&storage_.value) T(value); }
    MaybeType(T&& value) : isFailure_(false) { ::new (&storage_.value) T(std::move(value)); }
    MaybeType(E&& failure) : isFailure_(true) { ::new (&storage_.failure) E(std::move(failure)); }
    MaybeType(const E& failure) : isFailure_(true) { ::new (&storage_.failure) E(failure); }

    MaybeType(const MaybeType& other) requires std::is_copy_constructible_v<T>
        : isFailure_(other.isFailure_) {
        if (isFailure_) {
            ::new (&storage_.failure) E(other.storage_.failure);
        } else {
            ::new (&storage_.value) T(other.storage_.value);
        }
    }

    MaybeType(MaybeType&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
        : isFailure_(other.isFailure_) {
        if (isFailure_) {
            ::new (&storage_.failure) E(std::move(other.storage_.failure));
        } else {
            ::new (&storage_.value) T(std::move(other.storage_.value));
        }
    }

    MaybeType& operator=(const MaybeType& other) requires std::is_copy_constructible_v<T> {
        if (this != &other) {
            MaybeType copy(other);
            Destroy();
            Construct(std::move(copy));
        }
        return *this;
    }

    MaybeType& operator=(MaybeType&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if (this != &other) {
            Destroy();
            Construct(std::move(other));
        }
        return *this;
    }

    ~MaybeType() { Destroy(); }

    bool IsFailure() const { return isFailure_; }
    bool HasValue() const { return !isFailure_; }

    T& Value() & {
        assert(!isFailure_);
        return storage_.value;
    }
    const T& Value() const& {
        assert(!isFailure_);
        return storage_.value;
    }
    T&& Value() && {
        assert(!isFailure_);
        return std::move(storage_.value);
    }

    E& GetFailure() & {
        assert(isFailure_);
        return storage_.failure;
    }
    const E& GetFailure() const& {
        assert(isFailure_);
        return storage_.failure;
    }
    E&& GetFailure() && {
        assert(isFailure_);
        return std::move(storage_.failure);
    }

private:
    union Storage {
        Storage() {}
        ~Storage() {}
        E failure;
        T value;
    };

    void Destroy() {
        if (isFailure_) {
            std::destroy_at(&storage_.failure);
        } else {
            std::destroy_at(&storage_.value);
        }
    }

    // Runs on storage whose old side is already destroyed. Should T's move throw, an empty
    // failure takes its place, so the object always holds exactly one live side.
    void Construct(MaybeType&& other) {
        isFailure_ = other.isFailure_;
        if (isFailure_) {
            ::new (&storage_.failure) E(std::move(other.storage_.failure));
            return;
        }
        try {
            ::new (&storage_.value) T(std::move(other.storage_.value));
        } catch (...) {
            isFailure_ = true;
            ::new (&storage_.failure) E();
            throw;
        }
    }

    Storage storage_;
    bool isFailure_;
};

// What the value side of MaybeType<E, void> holds: nothing.
struct MaybeTypeNoValue {};

// The result of an outgoing call without a value: success, or the failure.
template <typename E>
class [[nodiscard]] MaybeType<E, void> : private MaybeType<E, MaybeTypeNoValue> {
    using Base = MaybeType<E, MaybeTypeNoValue>;

public:
    // Success.
    MaybeType() : Base(MaybeTypeNoValue{}) {}
    MaybeType(E&& failure) : Base(std::move(failure)) {}
    MaybeType(const E& failure) : Base(failure) {}

    using Base::GetFailure;
    using Base::HasValue;
    using Base::IsFailure;
};

}  // namespace Ostrel
