#pragma once
// Runs a call on a thread of its own and waits for it at most `deadline`: a call stuck on a
// file (a FIFO opened for reading) fails the test instead of hanging it. The thread is left
// behind then; it ends with the test program.
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace lw::test {

template <class Call>
auto finishedWithin(Call call, std::chrono::milliseconds deadline)
    -> std::optional<std::invoke_result_t<Call>> {
    using Result = std::invoke_result_t<Call>;
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> result = promise->get_future();
    std::thread([promise, call = std::move(call)]() mutable {
        promise->set_value(call());
    }).detach();
    if (result.wait_for(deadline) != std::future_status::ready) {
        return std::nullopt;
    }
    return result.get();
}

}  // namespace lw::test
