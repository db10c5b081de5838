// What the shell's plugins share: reading the page's argument object, and the texts of the
// failures every plugin reports the same way.
#pragma once

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace quartela::shell {

// A member of the argument object that is absent or of the wrong type. The text reads
//   "invalid args `<key>` for command `<command>`: command <command> missing required key <key>"
//   "invalid args `<key>` for command `<command>`: invalid type: <found>, expected <wanted>"
class InvalidArgs : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const boost::json::value& value);

// The member `key` of `args`, or null when it is absent or `args` is not an object.
const boost::json::value* find_arg(const boost::json::value& args, std::string_view key);

const boost::json::value& required_arg(const boost::json::value& args, std::string_view command,
                                       std::string_view key);
const boost::json::string& string_arg(const boost::json::value& args, std::string_view command,
                                      std::string_view key);
const boost::json::array& array_arg(const boost::json::value& args, std::string_view command,
                                    std::string_view key);
// An absent or null member gives `fallback`.
bool bool_arg(const boost::json::value& args, std::string_view command, std::string_view key,
              bool fallback);

// "<key> is not supported on this platform": granted commands this shell does not implement.
std::string unsupported_command_text(std::string_view key);

}  // namespace quartela::shell
