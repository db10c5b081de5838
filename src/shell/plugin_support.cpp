/*
 * Reads typed members from the page's JSON argument object and builds the error texts that plugins
 * throw or report. Every reader goes through find_arg, so an argument that is not an object
 * behaves as if each key were absent. A type mismatch names both the value found, described by
 * describe_json_value, and the type wanted.
 */
#include "shell/plugin_support.hpp"

#include "json/json_io.hpp"

namespace quartela::shell {

namespace {

std::string invalid_args_prefix(std::string_view command, std::string_view key) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
}

// Being noreturn lets callers use it inside a plain if with no return after it. The text is the
// shared prefix plus, for example, "invalid type: integer `5`, expected a string".
[[noreturn]] void throw_wrong_type(std::string_view command, std::string_view key,
                                   const boost::json::value& found, std::string_view wanted) {
    throw InvalidArgs(invalid_args_prefix(command, key) + "invalid type: " +
                      describe_json_value(found) + ", expected " + std::string(wanted));
}

}  // namespace

std::string describe_json_value(const boost::json::value& value) {
    std::string text;
    switch (value.kind()) {
    case boost::json::kind::null: return "null";
    case boost::json::kind::bool_: return value.get_bool() ? "boolean `true`" : "boolean `false`";
    case boost::json::kind::int64:
    case boost::json::kind::uint64: json::write_number(value, text); return "integer `" + text + "`";
    case boost::json::kind::double_: json::write_number(value, text); return "floating point `" + text + "`";
    // The string is written in its JSON-quoted form, so the value x reads "string \"x\"".
    case boost::json::kind::string: json::write_string(value.get_string(), text); return "string " + text;
    case boost::json::kind::array: return "sequence";
    case boost::json::kind::object: return "map";
    }
    // Reached only for a kind outside the cases above; it keeps every path returning a text.
    return "value";
}

const boost::json::value* find_arg(const boost::json::value& args, std::string_view key) {
    const auto* object = args.if_object();
    return object ? object->if_contains(key) : nullptr;
}

const boost::json::value& required_arg(const boost::json::value& args, std::string_view command,
                                       std::string_view key) {
    const auto* found = find_arg(args, key);
    // An absent key and a non-object `args` both end here. A member that is present but null
    // passes and is left to the caller's type check.
    if (found == nullptr) {
        throw InvalidArgs(invalid_args_prefix(command, key) + "command " + std::string(command) +
                          " missing required key " + std::string(key));
    }
    return *found;
}

const boost::json::string& string_arg(const boost::json::value& args, std::string_view command,
                                      std::string_view key) {
    const auto& found = required_arg(args, command, key);
    if (!found.is_string()) throw_wrong_type(command, key, found, "a string");
    return found.get_string();
}

const boost::json::array& array_arg(const boost::json::value& args, std::string_view command,
                                    std::string_view key) {
    const auto& found = required_arg(args, command, key);
    if (!found.is_array()) throw_wrong_type(command, key, found, "a sequence");
    return found.get_array();
}

bool bool_arg(const boost::json::value& args, std::string_view command, std::string_view key,
              bool fallback) {
    const auto* found = find_arg(args, key);
    // Unlike the required readers, this one treats null as absent, so {"recursive": null} gives
    // the fallback; any other non-boolean value throws.
    if (found == nullptr || found->is_null()) return fallback;
    if (!found->is_bool()) throw_wrong_type(command, key, *found, "a boolean");
    return found->get_bool();
}

std::string unsupported_command_text(std::string_view key) {
    return std::string(key) + " is not supported on this platform";
}

}  // namespace quartela::shell
