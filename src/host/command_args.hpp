// Taking a command's arguments from the page's argument object, with the rejection texts.
#pragma once

#include <boost/json/value.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace quartela::host {

// what(): "invalid args `<key>` for command `<command>`: <reason>".
class ArgumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a value of the wrong type is described: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "sequence", "map" or "string \"…\"".
std::string describe_json_value(const boost::json::value& value);

// The member `key` of `args`, any JSON value (null included). Throws ArgumentError when it
// is absent or `args` is not an object.
const boost::json::value& required_value(const boost::json::value& args, std::string_view command,
                                         std::string_view key);

// Same, moving the member out of `args`.
boost::json::value take_required_value(boost::json::value& args, std::string_view command, std::string_view key);

// The member `key` of `args`, which must be a text.
std::string required_text(const boost::json::value& args, std::string_view command, std::string_view key);

}  // namespace quartela::host
