/*
 * Runs numbered tasks at once, task 0 on the calling thread, and raises the first stored failure
 * after all have ended.
 */
#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "uUtils.h"

size_t ParallelThreads() {
    constexpr size_t kMost = 4;
    const size_t processors = std::thread::hardware_concurrency();
    // An unknown processor count comes as 0 and becomes 1; 16 becomes 4.
    return std::clamp<size_t>(processors, 1, kMost);
}

void RunInParallel(size_t count, const std::function<void(size_t)>& task) {
    std::mutex mutex;
    std::exception_ptr failure;
    auto run = [&](size_t i) {
        try {
            task(i);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::vector<size_t> here;  // the tasks no thread could be started for
    // Reserved before any thread starts: a push_back below that threw past joinable threads would
    // end the program.
    threads.reserve(count);
    here.reserve(count);
    for (size_t i = 1; i < count; ++i) {
        try {
            threads.emplace_back(run, i);
        } catch (const std::system_error&) {
            here.push_back(i);
        } catch (const std::bad_alloc&) {
            here.push_back(i);
        }
    }
    if (count > 0) run(0);
    for (size_t i : here)
        run(i);
    // The threads use the locals above by reference, so they must end first; failure then needs no
    // lock.
    for (std::thread& thread : threads)
        thread.join();
    if (failure) std::rethrow_exception(failure);
}
