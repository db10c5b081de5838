// The program's composition, shared by the product's entry and the benchmark build's.
#include "program.hpp"

#include "base/large_buffer.hpp"
#include "base/os_error.hpp"
#include "base/startup_failure.hpp"
#include "config/app_config.hpp"
#include "host/host.hpp"
#include "shell/descriptor_limit.hpp"
#include "shell/file_plugin.hpp"
#include "shell/gtk/shell.hpp"
#include "shell/plugin_router.hpp"
#include "shell/sql_plugin.hpp"

#include <pthread.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

namespace quartela {

namespace {

constexpr size_t CONTEXT_THREAD_STACK = 8 * 1024 * 1024;

shell::gtk::AppContext build_app_context() {
    shell::gtk::AppContext context;
    context.default_window_icon = shell::gtk::load_default_window_icon();
    return context;
}

// The thread fills this in. An empty context after the join means that building it threw.
struct ContextThreadResult {
    std::optional<shell::gtk::AppContext> context;
};

// An exception must not leave a thread's start function, so any exception becomes an empty result
// for the joining thread to report.
void* app_context_thread_body(void* data) {
    auto* result = static_cast<ContextThreadResult*>(data);
    try {
        result->context = build_app_context();
    } catch (...) {
        result->context.reset();
    }
    return nullptr;
}

// Builds the context on a thread with an 8 MiB stack and waits for it.
shell::gtk::AppContext build_context_on_own_thread() {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, CONTEXT_THREAD_STACK);
    ContextThreadResult result;
    pthread_t thread;
    // pthread_create returns its error number instead of setting errno, so the number goes
    // straight to os_error_text.
    int error = pthread_create(&thread, &attributes, app_context_thread_body, &result);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        std::cerr << "unable to create thread with 8MiB stack: " << base::os_error_text(error) << std::endl;
        std::exit(base::kStartupFailureStatus);
    }
    pthread_setname_np(thread, "app-context");
    // result lives on this function's stack, so the join must finish before result is read or the
    // function returns.
    pthread_join(thread, nullptr);
    if (!result.context) {
        std::cerr << "the generated application context failed during its creation" << std::endl;
        std::exit(base::kStartupFailureStatus);
    }
    return std::move(*result.context);
}

ProgramParts program_parts() {
    // The router is shared, so every copy of the plugins callable routes through the same plugins.
    auto router = std::make_shared<shell::PluginRouter>();
    router->add(std::make_unique<shell::FilePlugin>());
    router->add(std::make_unique<shell::SqlPlugin>());
    ProgramParts parts;
    parts.plugins = [router](shell::App& app, shell::Invocation invocation) { router->route(app, std::move(invocation)); };
    parts.setup = host::setup_app;
    parts.handler = host::dispatch_command;
    return parts;
}

void run(const AdaptParts& adapt) {
    ProgramParts parts = program_parts();
    // adapt may be empty. When it is set, it can replace any part before the parts are moved into
    // the builder.
    if (adapt) adapt(parts);
    shell::gtk::ShellBuilder builder;
    builder.plugins(std::move(parts.plugins));
    builder.setup(std::move(parts.setup));
    builder.invoke_handler(std::move(parts.handler));
    // The context is built only after the builder is configured, and builder.run takes it over.
    shell::gtk::AppContext context = build_context_on_own_thread();
    try {
        builder.run(std::move(context));
    } catch (const std::exception& error) {
        // A standard exception from the run ends the process with the status
        // report_startup_failure returns.
        std::exit(base::report_startup_failure(error.what()));
    }
}

void app_main(const AdaptParts& adapt) { run(adapt); }

int process_main(int, char**, const AdaptParts& adapt) {
    try {
        app_main(adapt);
        return 0;
    } catch (...) {
        // Any other exception that escapes becomes the start-up failure status.
        return base::kStartupFailureStatus;
    }
}

}  // namespace

int program_main(int argc, char** argv, const AdaptParts& adapt) {
    shell::raise_descriptor_limit();
    base::map_large_blocks_apart();
    return process_main(argc, argv, adapt);
}

}  // namespace quartela

// C linkage keeps the name unmangled, so it matches the entry name that main passes to the
// launcher for dlsym.
extern "C" int quartela_program_main(int argc, char** argv) { return quartela::program_main(argc, argv); }
