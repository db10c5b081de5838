#include "launcher.hpp"

#include "base/startup_failure.hpp"
#include "shell/allocator_env.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

namespace quartela {

namespace {

std::string own_folder() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string text(path, static_cast<size_t>(length));
    return text.substr(0, text.rfind('/'));
}

int fail(const char* reason) { return base::report_startup_failure(reason ? reason : "unknown error"); }

}  // namespace

int launch_program(int argc, char** argv, const char* library, const char* entry) {
    shell::restart_with_allocator_settings(argv);
    std::string path = own_folder() + "/" + library;
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (handle == nullptr) return fail(dlerror());
    auto* run = reinterpret_cast<int (*)(int, char**)>(dlsym(handle, entry));
    if (run == nullptr) return fail(dlerror());
    return run(argc, argv);
}

}  // namespace quartela
