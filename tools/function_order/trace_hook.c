// Records each function of the program the first time it runs, for scripts/order-functions. Linked
// into a build compiled with -finstrument-functions; at exit, the functions are appended to the
// file TRELLINE_FUNCTION_TRACE names, one per line as "OFFSET FILE" (the offset of the function's
// entry in the file that holds it), in the order they first ran.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define NO_TRACE __attribute__((no_instrument_function))

enum { kCapacity = 1 << 18 };  // distinct functions; far more than the program has

static void* seen[kCapacity];   // open addressing on the entry address
static void* order[kCapacity];  // in the order they first ran
static unsigned count;
static pthread_mutex_t adding = PTHREAD_MUTEX_INITIALIZER;

NO_TRACE static unsigned slotOf(const void* function) {
    uint64_t x = (uint64_t)(uintptr_t)function;
    x ^= x >> 17;
    x *= 0x9E3779B97F4A7C15ull;
    return (unsigned)(x >> 40) & (kCapacity - 1);
}

NO_TRACE void __cyg_profile_func_enter(void* function, void* caller) {
    (void)caller;
    // Seen already: a lock-free look, the common case.
    for (unsigned at = slotOf(function);; at = (at + 1) & (kCapacity - 1)) {
        void* held = __atomic_load_n(&seen[at], __ATOMIC_ACQUIRE);
        if (held == function) return;
        if (held == NULL) break;
    }
    pthread_mutex_lock(&adding);
    for (unsigned at = slotOf(function);; at = (at + 1) & (kCapacity - 1)) {
        if (seen[at] == function) break;
        if (seen[at] == NULL) {
            if (count < kCapacity - 1) {
                order[count++] = function;
                __atomic_store_n(&seen[at], function, __ATOMIC_RELEASE);
            }
            break;
        }
    }
    pthread_mutex_unlock(&adding);
}

NO_TRACE void __cyg_profile_func_exit(void* function, void* caller) {
    (void)function;
    (void)caller;
}

NO_TRACE __attribute__((destructor)) static void writeTrace(void) {
    const char* path = getenv("TRELLINE_FUNCTION_TRACE");
    if (path == NULL) return;
    FILE* out = fopen(path, "a");
    if (out == NULL) return;
    pthread_mutex_lock(&adding);
    for (unsigned i = 0; i < count; ++i) {
        Dl_info info;
        if (dladdr(order[i], &info) != 0 && info.dli_fbase != NULL && info.dli_fname != NULL) {
            fprintf(out, "%lx %s\n", (unsigned long)((char*)order[i] - (char*)info.dli_fbase),
                    info.dli_fname);
        }
    }
    pthread_mutex_unlock(&adding);
    fclose(out);
}
