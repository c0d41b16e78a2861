#include "heap_counter.h"

#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KQ_HEAP_COUNTING 0
#else
#define KQ_HEAP_COUNTING 1
#endif

namespace kelm::testsupport
{
namespace
{
// Plain thread-local storage of the executable: reading it allocates nothing, so the allocator may use it.
thread_local long allocationsOnThisThread = 0;
thread_local long freesOnThisThread = 0;
} // namespace

bool heapCountingAvailable()
{
    return KQ_HEAP_COUNTING != 0;
}

HeapCalls heapCallsOnThisThread()
{
    return {allocationsOnThisThread, freesOnThisThread};
}

} // namespace kelm::testsupport

#if KQ_HEAP_COUNTING

// The C library's allocator under its own names; the definitions below take the public names for the whole
// process (the executable comes first in symbol lookup, for the modules it loads too).
extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* pointer, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
    void __libc_free(void* pointer);

    void* malloc(std::size_t size)
    {
        ++kelm::testsupport::allocationsOnThisThread;
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        ++kelm::testsupport::allocationsOnThisThread;
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, std::size_t size)
    {
        ++kelm::testsupport::allocationsOnThisThread;
        return __libc_realloc(pointer, size);
    }

    void free(void* pointer)
    {
        // Freeing nothing is no heap call (std::free(nullptr) is common on empty handles).
        if (pointer != nullptr)
            ++kelm::testsupport::freesOnThisThread;
        __libc_free(pointer);
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        ++kelm::testsupport::allocationsOnThisThread;
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        ++kelm::testsupport::allocationsOnThisThread;
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size)
    {
        ++kelm::testsupport::allocationsOnThisThread;
        if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
            return EINVAL;
        void* pointer = __libc_memalign(alignment, size);
        if (pointer == nullptr)
            return ENOMEM;
        *result = pointer;
        return 0;
    }
}

#endif
