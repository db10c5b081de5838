#include "launcher.hpp"

#include "base/startup_failure.hpp"
#include "shell/allocator_env.hpp"

#include <dlfcn.h>

namespace quartela {

namespace {

int fail(const char* reason) { return base::report_startup_failure(reason ? reason : "unknown error"); }

}  // namespace

int launch_program(int argc, char** argv, const char* library, const char* entry) {
    shell::restart_with_allocator_settings(argv);
    // A bare name: the executable's run path says where the library lies (beside it in the build
    // folder, ../libexec/quartela once installed).
    void* handle = dlopen(library, RTLD_NOW);
    if (handle == nullptr) return fail(dlerror());
    auto* run = reinterpret_cast<int (*)(int, char**)>(dlsym(handle, entry));
    if (run == nullptr) return fail(dlerror());
    return run(argc, argv);
}

}  // namespace quartela
