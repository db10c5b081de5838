/*
 * Looks up command arguments in a JSON object and turns absent or mistyped members into
 * ArgumentError with one fixed message shape. describe_json_value names the offending value's
 * kind, showing numbers and strings as JSON text.
 */
#include "host/command_args.hpp"

#include "shell/json_io.hpp"

#include <boost/json/object.hpp>

namespace quartela::host {

namespace {

// Builds "invalid args `key` for command `cmd`: reason".
[[noreturn]] void reject(std::string_view command, std::string_view key, const std::string& reason) {
    throw ArgumentError("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                        "`: " + reason);
}

}  // namespace

std::string describe_json_value(const boost::json::value& value) {
    std::string number;
    // Every kind has a case, so the final return is reached only for a value outside the enum.
    switch (value.kind()) {
        case boost::json::kind::null:
            return "null";
        case boost::json::kind::bool_:
            return std::string("boolean `") + (value.get_bool() ? "true" : "false") + "`";
        case boost::json::kind::int64:
        case boost::json::kind::uint64:
            json::write_number(value, number);
            return "integer `" + number + "`";
        case boost::json::kind::double_:
            json::write_number(value, number);
            return "floating point `" + number + "`";
        case boost::json::kind::string: {
            std::string text = "string ";
            // The string is appended after the prefix in its quoted JSON form.
            json::write_string(value.get_string(), text);
            return text;
        }
        case boost::json::kind::array:
            return "sequence";
        case boost::json::kind::object:
            return "map";
    }
    return "unknown";
}

const boost::json::value& required_value(const boost::json::value& args, std::string_view command,
                                         std::string_view key) {
    // A non-object `args` gives the same "missing required key" rejection as an absent member.
    const auto* object = args.if_object();
    const auto* member = object == nullptr ? nullptr : object->if_contains(key);
    if (member == nullptr) {
        // The reason repeats both names, for example "invalid args `data` for command `x`: command
        // x missing required key data".
        reject(command, key, "command " + std::string(command) + " missing required key " + std::string(key));
    }
    return *member;
}

boost::json::value take_required_value(boost::json::value& args, std::string_view command,
                                       std::string_view key) {
    // Called only for its throw; after it returns, `args` is an object holding `key`, so
    // operator[] finds the existing member rather than inserting one.
    required_value(args, command, key);
    return std::move(args.get_object()[key]);
}

std::string required_text(const boost::json::value& args, std::string_view command, std::string_view key) {
    const auto& member = required_value(args, command, key);
    // For example, 5 is rejected with "invalid type: integer `5`, expected a string".
    if (!member.is_string()) {
        reject(command, key, "invalid type: " + describe_json_value(member) + ", expected a string");
    }
    return std::string(member.get_string());
}

}  // namespace quartela::host
