#include <dlfcn.h>

#include "SDK/library/lifetime.h"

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
    Lifetime() { trv::AttachLibrary(linked); }
    ~Lifetime() { trv::DetachLibrary(linked, false); }
} g_lifetime;

}  // namespace
