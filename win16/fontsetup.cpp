// SPDX-License-Identifier: MIT

#include "win16/fontsetup_impl.h"

#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace win16 {

namespace {

// The reader's stack is the layer's own and is given back once it has
// ended: the C library would keep a stack of its making, pages touched and
// all, for a later thread.
constexpr size_t kStackSize = 8u << 20;

struct Reader {
    pthread_t thread{};
    void* stack = nullptr;
    size_t mapped = 0;
    bool running = false;

    // Joined at the latest when the program ends, so that no reader is left
    // running while the process tears down.
    ~Reader() { Join(); }

    void Start()
    {
        size_t guard = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        mapped = guard + kStackSize;
        stack = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                     -1, 0);
        if (stack == MAP_FAILED) {
            stack = nullptr;
            return;
        }
        // A stack that runs over its end meets a page that faults, as a
        // stack of the C library's making does.
        mprotect(stack, guard, PROT_NONE);
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstack(&attributes, static_cast<char*>(stack) + guard, kStackSize);
        running = pthread_create(&thread, &attributes, Read, nullptr) == 0;
        pthread_attr_destroy(&attributes);
        if (!running)
            Release();
    }

    void Join()
    {
        if (!running)
            return;
        pthread_join(thread, nullptr);
        running = false;
        Release();
    }

    void Release()
    {
        munmap(stack, mapped);
        stack = nullptr;
    }

    static void* Read(void*)
    {
        FcInit();
        return nullptr;
    }
};

Reader reader;
bool started = false;

}  // namespace

void ReadFontConfigurationAhead()
{
    // Without a thread to be had, Qt reads the configuration itself, later.
    if (!started) {
        started = true;
        reader.Start();
    }
}

void AwaitFontConfiguration()
{
    reader.Join();
}

}  // namespace win16
