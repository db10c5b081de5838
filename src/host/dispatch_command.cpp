// The command handler: recognises the program's seven commands, takes their arguments and
// answers the page. Six run as tasks on the runtime; save_inspection_pdf runs at once.
#include "host/background.hpp"
#include "host/default_route.hpp"
#include "host/delete_imported_inspection.hpp"
#include "host/host.hpp"
#include "host/import_revision.hpp"
#include "host/pairing_info.hpp"
#include "host/pairing_state.hpp"
#include "host/pairing_transfer_status.hpp"
#include "host/read_imports.hpp"
#include "host/save_inspection_pdf.hpp"
#include "host/set_pairing_data.hpp"
#include "json/json_io.hpp"
#include "shell/plugin_support.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <optional>

namespace quartela::host {

namespace {

// save_inspection_pdf is answered synchronously; all the others run as coroutines.
enum class Command {
    pairing_info,
    read_imports,
    import_revision,
    set_pairing_data,
    save_inspection_pdf,
    pairing_transfer_status,
    delete_imported_inspection,
};

// By length first: only six lengths can name a command.
std::optional<Command> match_command(std::string_view name) {
    // A name whose length matches no case returns nullopt without any string comparison.
    // "read_imports", at 12 characters, is compared against both 12-character names.
    switch (name.size()) {
        case 12:
            if (name == "pairing_info") return Command::pairing_info;
            if (name == "read_imports") return Command::read_imports;
            break;
        case 15:
            if (name == "import_revision") return Command::import_revision;
            break;
        case 16:
            if (name == "set_pairing_data") return Command::set_pairing_data;
            break;
        case 19:
            if (name == "save_inspection_pdf") return Command::save_inspection_pdf;
            break;
        case 23:
            if (name == "pairing_transfer_status") return Command::pairing_transfer_status;
            break;
        case 26:
            if (name == "delete_imported_inspection") return Command::delete_imported_inspection;
            break;
    }
    return std::nullopt;
}

// The `state` argument: the PairingState registered by setup_app.
SharedPairingState managed_pairing_state(shell::App& app, std::string_view command) {
    auto state = app.state().get<shell::RwLock<PairingState>>();
    // An empty result means no RwLock<PairingState> was registered; the message names the command.
    if (!state) {
        throw shell::InvalidArgs("state not managed for field `state` on command `" + std::string(command) +
                            "`. You must call `.manage()` before using this command");
    }
    return state;
}

boost::asio::awaitable<std::string> run_task_command(shell::App& app, Command command, std::string_view name,
                                                     boost::json::value& args) {
    // Arguments are built before each co_await: GCC 12 mishandles some temporaries inside it.
    auto state = managed_pairing_state(app, name);
    switch (command) {
        case Command::pairing_info: {
            // The tables hold only the system reader functions; nothing is read at this point.
            NetworkTables tables = system_network_tables();
            co_return co_await pairing_info(state, app.runtime(), std::move(tables));
        }
        case Command::set_pairing_data: {
            // required_arg guards the move below, which reaches the member through operator[].
            shell::required_arg(args, name, "data");
            boost::json::value data = std::move(args.get_object()["data"]);
            co_return co_await set_pairing_data(state, std::move(data));
        }
        case Command::pairing_transfer_status: {
            // The clock function itself is passed, so the command reads the time when it needs it.
            MonotonicNow now = monotonic_now;
            co_return co_await pairing_transfer_status(state, std::move(now));
        }
        case Command::read_imports:
            co_return co_await read_imports(state, app.runtime());
        case Command::import_revision:
            co_return co_await import_revision(state, app.runtime());
        case Command::delete_imported_inspection: {
            // Copied into an owned string, which is moved into the command's coroutine.
            std::string inspection_id(shell::string_arg(args, name, "inspectionId"));
            co_return co_await delete_imported_inspection(state, app.runtime(), std::move(inspection_id));
        }
        case Command::save_inspection_pdf:
            // Never reached, because dispatch_command answers save_inspection_pdf before spawning;
            // the logic_error below covers it anyway.
            break;  // not a task
    }
    throw std::logic_error("not a task command");
}

boost::asio::awaitable<void> answer_task(shell::App& app, Command command, shell::Invocation invocation) {
    std::string error;
    // Any exception, including a missing state or a bad argument, rejects the invocation with its
    // what() text; a non-std exception is rejected with BACKGROUND_TASK_FAILED.
    try {
        std::string reply = co_await run_task_command(app, command, invocation.name, invocation.args);
        invocation.responder->resolve_json(std::move(reply));
        // Returning here means a resolved invocation is never also rejected.
        co_return;
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = BACKGROUND_TASK_FAILED;
    }
    invocation.responder->reject(std::move(error));
}

void answer_save_inspection_pdf(const shell::Invocation& invocation) {
    constexpr std::string_view name = "save_inspection_pdf";
    try {
        // Both arguments are read before saving, so a missing dataUri rejects without writing
        // anything.
        std::string file_name(shell::string_arg(invocation.args, name, "filename"));
        std::string data_uri(shell::string_arg(invocation.args, name, "dataUri"));
        std::string path = save_inspection_pdf(file_name, data_uri);
        std::string reply;
        // The reply is the saved path as a JSON string.
        json::write_string(path, reply);
        invocation.responder->resolve_json(std::move(reply));
    } catch (const std::exception& failure) {
        invocation.responder->reject(failure.what());
    }
}

}  // namespace

bool dispatch_command(shell::App& app, shell::Invocation& invocation) {
    auto command = match_command(invocation.name);
    // Unknown names return false, leaving the invocation unanswered here.
    if (!command) return false;
    if (*command == Command::save_inspection_pdf) {
        answer_save_inspection_pdf(invocation);
        return true;
    }
    // The invocation is moved into the coroutine, which owns it until it answers; true is returned
    // before the command finishes.
    boost::asio::co_spawn(app.runtime().executor(), answer_task(app, *command, std::move(invocation)),
                          boost::asio::detached);
    return true;
}

}  // namespace quartela::host
