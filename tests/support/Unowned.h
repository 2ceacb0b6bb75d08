#pragma once

#include <memory>

namespace pelto::test {

// A test's own object handed to code that holds what it is given by a shared pointer; the
// test keeps it alive for longer than that code runs, so the pointer frees nothing.
template <typename T> std::shared_ptr<T> Unowned(T& Object) {
    return std::shared_ptr<T>(&Object, [](T*) {});
}

} // namespace pelto::test
