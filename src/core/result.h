#pragma once
// The outcome of a step that may fail in a way the caller is expected to handle: a file that
// cannot be read, a bad command option. It holds either the value or the German message the
// user will see, so the message travels with the failure and the caller has to look at it.
// Exceptions stay for programming errors and the last-resort guards at the event loop.
#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace lw {

// A failure on its way into a Result of any type: `return Failure{"..."};` or
// `return fail("...");`. E is the message, or a richer failure where the caller needs more.
template <class E = std::string>
struct Failure {
    E error;
};

template <class E>
Failure(E) -> Failure<E>;
Failure(const char*)->Failure<std::string>;

inline Failure<std::string> fail(std::string message) {
    return {std::move(message)};
}

template <class T = void, class E = std::string>
class [[nodiscard]] Result {
  public:
    // Only what converts implicitly: no Result<std::vector<int>> from a mere size.
    template <class U = T>
    Result(U&& value) requires(!std::is_same_v<std::remove_cvref_t<U>, Result> &&
                               std::is_convertible_v<U&&, T>)
        : m_state(std::in_place_index<0>, std::forward<U>(value)) {}
    template <class F>
    Result(Failure<F> failure) requires(std::is_constructible_v<E, F&&>)
        : m_state(std::in_place_index<1>, std::move(failure.error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(m_state);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(m_state);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(m_state));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The failure; only when !ok().
    const E& error() const {
        assert(!ok());
        return std::get<1>(m_state);
    }

  private:
    std::variant<T, E> m_state;
};

template <class E>
class [[nodiscard]] Result<void, E> {
  public:
    Result() = default;
    template <class F>
    Result(Failure<F> failure) requires(std::is_constructible_v<E, F&&>)
        : m_error(std::move(failure.error)), m_ok(false) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }

    // The failure; only when !ok().
    const E& error() const {
        assert(!m_ok);
        return m_error;
    }

  private:
    E m_error{};
    bool m_ok = true;
};

}  // namespace lw
