// The program's global allocation functions. A failed allocation is not an error that anything
// could handle: the throwing forms write "memory allocation of <n> bytes failed" to standard error
// and abort at once, without unwinding. The nothrow forms still return null.

#include <cstdio>
#include <cstdlib>
#include <new>

#include <unistd.h>

#include "runtime/signals.hpp"

namespace {

[[noreturn]] void allocationFailed(std::size_t size) noexcept {
    char line[80];
    int length = std::snprintf(line, sizeof line, "memory allocation of %zu bytes failed\n", size);
    quorvane::runtime::ignoreBrokenPipe();
    if (length > 0) {
        ssize_t written = write(STDERR_FILENO, line, static_cast<std::size_t>(length));
        static_cast<void>(written);
    }
    std::abort();
}

void* tryAllocate(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

void* tryAllocate(std::size_t size, std::align_val_t alignment) noexcept {
    void* block = nullptr;
    std::size_t align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*)) align = sizeof(void*);
    if (posix_memalign(&block, align, size == 0 ? 1 : size) != 0) return nullptr;
    return block;
}

void* allocate(std::size_t size) {
    void* block = tryAllocate(size);
    if (block == nullptr) allocationFailed(size);
    return block;
}

void* allocate(std::size_t size, std::align_val_t alignment) {
    void* block = tryAllocate(size, alignment);
    if (block == nullptr) allocationFailed(size);
    return block;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate(size, alignment);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return tryAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return tryAllocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return tryAllocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return tryAllocate(size, alignment);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
