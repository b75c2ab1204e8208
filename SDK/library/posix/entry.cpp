#include <dlfcn.h>

#include "SDK/library/lifetime.h"
#include "platform/product_settings.h"
#include "platform/registry.h"

namespace {

/// A library that dlopen() brings is not among the program's own symbols.
bool IsLinkedToProgram() {
    void* program = dlopen(nullptr, RTLD_NOW);
    const bool linked = dlsym(program, "GetApiVersion") != nullptr;
    dlclose(program);
    return linked;
}

// Unlike Windows, Linux lets the threads run on while a process ends, so they have to be stopped.
const struct Lifetime {
    const bool linked = IsLinkedToProgram();
    Lifetime() {
        // Statics end in reverse order, and those behind the settings have to outlive the thread that reads
        // them.
        uint32_t port = 0;
        trv::os::ReadRegistry(trv::os::kProductKey, trv::setting::Port.name, port);
        trv::AttachLibrary(linked);
    }
    ~Lifetime() { trv::DetachLibrary(linked, false); }
} g_lifetime;

}  // namespace
