// A reference to a callable, passed down a call without being copied or
// wrapped: for callbacks made many times a figure, where building a
// std::function for each call would cost more than the call.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace fw {

template <class Signature>
class FunctionRef;

// Holds only the callable's address: the callable must outlive every call,
// as a lambda passed straight to the function taking it does.
template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F,
              class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
                                       std::is_invocable_r_v<R, F&, Args...>>>
    FunctionRef(F&& f) noexcept // NOLINT: converts as a std::function would
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* object, Args... args) -> R {
              return std::invoke(*static_cast<std::remove_reference_t<F>*>(object),
                                 std::forward<Args>(args)...);
          })
    {}

    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    void* object_;
    R (*call_)(void*, Args...);
};

} // namespace fw
