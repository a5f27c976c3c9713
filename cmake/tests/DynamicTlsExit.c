/* A sanitized program whose dynamic TLS block lies 16 bytes past a page
   start must end with a clean leak check. AddressSanitizer's __tls_get_addr
   interceptor takes such a block for an old glibc's and reads the heap
   chunk's header as its bounds; LeakSanitizer's tracer then scans that range
   at exit and dies ("Tracer caught signal 11"). The run's options turn the
   interceptor off (intercept_tls_get_addr=0); the loader's own allocations
   are still scanned, so what the block points to stays reachable. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* Freed chunks come back at once, so the block (allocated at the first touch,
   after the module is loaded) takes the chunk chosen below. */
const char *__asan_default_options(void) { return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"; }

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
    void *module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    void **(*slot)(void) = (void **(*)(void))dlsym(module, "DynamicTlsSlot");
    if (!slot) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    enum { kTries = 100000 };
    static void *passed[kTries];
    int npassed = 0;
    void *chosen = NULL;
    /* A chunk of the block's size class that starts 16 bytes past a page;
       the ones passed stay allocated until the end, so that the search walks
       on through the class. */
    while (npassed < kTries && !chosen) {
        void *p = malloc(sizeof(void *[6]));
        if (((uintptr_t)p & 4095) == 16) chosen = p;
        else passed[npassed++] = p;
    }
    if (!chosen) {
        fprintf(stderr, "no chunk 16 bytes past a page in %d tries\n", kTries);
        return 2;
    }
    free(chosen);
    void **block = slot();
    /* Reachable only through the block: must not be reported as leaked. */
    block[0] = malloc(100);
    for (int i = 0; i < npassed; ++i) free(passed[i]);
    fprintf(stderr, "dynamic TLS block at %p (%s)\n", (void *)block,
           ((uintptr_t)block & 4095) == 16 ? "16 bytes past a page" : "elsewhere");
    return ((uintptr_t)block & 4095) == 16 ? 0 : 3;
}
