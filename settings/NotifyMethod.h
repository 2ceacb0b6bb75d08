#pragma once

#include "foundation/Object.h"

#include <array>
#include <cstring>
#include <type_traits>

namespace pelto {

// A method pointer bound to its object, taking the sender. Unlike std::function it
// compares equal to another exactly when both name the same method of the same object,
// which is what registering and removing listeners relies on.
class TNotifyMethod {
  public:
    TNotifyMethod() = default;

    template <typename T>
    TNotifyMethod(T* Object, void (T::*Method)(TObject* Sender))
        : FObject(Object), FInvoke(&Invoke<T>) {
        using TMethod = void (T::*)(TObject*);
        static_assert(sizeof(TMethod) <= sizeof(FCode), "method pointer too large");
        std::memcpy(FCode.data(), &Method, sizeof(TMethod));
    }

    // Assigned when it names a method; unassigned events are skipped.
    explicit operator bool() const { return FInvoke != nullptr; }

    void operator()(TObject* Sender) const {
        if (FInvoke)
            FInvoke(*this, Sender);
    }

    friend bool operator==(const TNotifyMethod& A, const TNotifyMethod& B) {
        return A.FObject == B.FObject && A.FInvoke == B.FInvoke && A.FCode == B.FCode;
    }

  private:
    template <typename T> static void Invoke(const TNotifyMethod& Self, TObject* Sender) {
        void (T::*method)(TObject*);
        std::memcpy(&method, Self.FCode.data(), sizeof(method));
        (static_cast<T*>(Self.FObject)->*method)(Sender);
    }

    void* FObject = nullptr;
    void (*FInvoke)(const TNotifyMethod&, TObject*) = nullptr;
    // The member pointer's bytes; zero-filled so that shorter pointers compare reliably.
    std::array<unsigned char, 2 * sizeof(void*)> FCode{};
};

} // namespace pelto
