// Heap-call counting for tests and benchmarks: a program that links kq_heap_counter has the C heap's entry
// points (malloc, calloc, realloc, the aligned allocations) replaced by counting forwards to the C library's
// own allocator. The C++ heap and the primitives' allocator sit on top of malloc, so one count covers all
// three, in the program and in every module it loads. Counts are kept per thread: a test that counts the
// calls its own thread makes is not disturbed by the host's or the framework's other threads.
//
// The sanitizers bring their own heap, which must not be replaced: there, nothing is counted and
// heapCountingAvailable() is false.
#pragma once

namespace kelm::testsupport
{

bool heapCountingAvailable();

struct HeapCalls
{
    long allocations = 0; // malloc, calloc, realloc and the aligned allocations
    long frees = 0;       // free of a non-null pointer

    long total() const { return allocations + frees; }
};

// The heap calls the calling thread has made since it started.
HeapCalls heapCallsOnThisThread();

// The heap calls of this thread since construction.
class HeapCallCounter
{
  public:
    HeapCallCounter() : start(heapCallsOnThisThread()) {}
    HeapCalls calls() const
    {
        const HeapCalls now = heapCallsOnThisThread();
        return {now.allocations - start.allocations, now.frees - start.frees};
    }

  private:
    HeapCalls start;
};

} // namespace kelm::testsupport
