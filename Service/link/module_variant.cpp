#include "Service/link/module_variant.h"

#include <atomic>

namespace trv {
namespace {

std::atomic<const ModuleVariant*> g_present{&kCurrentModule};

}  // namespace

const ModuleVariant& PresentModule() {
    return *g_present;
}

void SetPresentModule(const ModuleVariant& module) {
    g_present = &module;
}

void ForgetPresentModule() {
    g_present = &kCurrentModule;
}

}  // namespace trv
