// A seam for tests: the program's own operator new, which can be told to let
// the n-th allocation of the calling thread fail with std::bad_alloc. Other
// threads never fail.
//
// Include it from exactly one source file of a test program: it replaces the
// program's operator new and delete (every form, so that no allocation goes
// around it, not even through a sanitizer's runtime). A plugin loaded by the
// program uses them too where it takes the C++ runtime from the program
// (Linux); a DLL with a runtime of its own does not.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace quibel::test {

struct FailingAllocation {
    // Allocations to let through before one fails; -1: none fails.
    static inline thread_local long before = -1;
    static inline thread_local bool failed = false;

    // Arms the seam: the allocation after `allowed` ones fails.
    static void FailAfter(long allowed) {
        failed = false;
        before = allowed;
    }
    static void Disarm() { before = -1; }
};

// Runs call with the n-th allocation failing, for n = 0, 1, 2, 4, ... until a
// run needs fewer allocations than that; after each run in which one failed,
// check gets what call answered.
template <class Call, class Check>
void ForEachFailingAllocation(Call call, Check check) {
    for (long n = 0;; n = n == 0 ? 1 : n * 2) {
        FailingAllocation::FailAfter(n);
        auto answer = call();
        FailingAllocation::Disarm();
        if (!FailingAllocation::failed) return;
        check(answer, n);
    }
}

}  // namespace quibel::test

void* operator new(std::size_t size) {
    using quibel::test::FailingAllocation;
    if (FailingAllocation::before == 0) {
        FailingAllocation::before = -1;
        FailingAllocation::failed = true;
        throw std::bad_alloc();
    }
    if (FailingAllocation::before > 0) --FailingAllocation::before;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) { return nullptr; }
}

void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return ::operator new(size, nothrow); }

// GCC takes free() after a replaced operator new for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#pragma GCC diagnostic pop
