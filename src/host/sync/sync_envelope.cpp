/*
 * Reads an upload body into a SyncEnvelope with a StrictJsonParser and turns failures into an
 * EnvelopeFault of kind syntax or shape. EnvelopeReader consumes the text front to back,
 * dispatching on the first byte to the object form or the array form. The three text members must
 * be strings, while `data` and unknown members are read as whole values. Faults travel as thrown
 * Fault objects carrying a member path, and parse_sync_envelope joins that path with the message.
 * When a nested value is malformed, FaultLocator re-walks the accepted text up to the failure
 * offset to recover the innermost path.
 */
#include "host/sync/sync_envelope.hpp"

#include "json/json_io.hpp"
#include "shell/plugin_support.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace quartela::host::sync {

namespace {

using json::ParseError;
using json::StrictJsonParser;

// The order matters: the indexes match Member, they are the positions in the array form, and
// missing-field faults are reported in this order.
constexpr std::array<std::string_view, 4> kMemberNames = {"code", "device_id", "exported_at",
                                                          "data"};
enum Member { kCode = 0, kDeviceId = 1, kExportedAt = 2, kData = 3, kOther = 4 };

// One step of a member path: a position in a list or a key in an object.
struct Segment {
    // Set for a list position and empty for an object key; `key` is read only when `index` is
    // empty.
    std::optional<std::size_t> index;
    std::string key;
};
using Path = std::vector<Segment>;

// Keys joined by ".", positions appended as "[i]" without a dot.
std::string format_path(const Path& path) {
    // For example the segments data, items, [3], name give "data.items[3].name"; a path that
    // starts with a position starts with "[".
    std::string text;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i].index) {
            text += "[" + std::to_string(*path[i].index) + "]";
        } else {
            if (i > 0) text += '.';
            text += path[i].key;
        }
    }
    return text;
}

// Thrown while reading, turned into an EnvelopeFault at the top.
struct Fault {
    EnvelopeFault::Kind kind;
    Path path;
    std::string text;  // message and position
};

// The value found where another was expected, as the reader's messages describe it: as the
// command arguments do, except that a text is shown escaped between backquotes (never a raw
// line break).
std::string describe_found(const boost::json::value& value) {
    // write_string yields the quoted, escaped JSON form, and the substring strips its two quotes,
    // so a text holding a line break shows as string `a\nb`.
    if (!value.is_string()) return shell::describe_json_value(value);
    std::string text;
    json::write_string(value.get_string(), text);
    return "string `" + text.substr(1, text.size() - 2) + "`";
}

// Finds the member path at which reading a value failed, by walking the text that the
// reader accepted up to the failure offset. Faults in a container's punctuation belong to
// the container, faults from the first byte of a member or item on to that item.
class FaultLocator {
public:
    // `stop` is the offset at which the parser gave up. The walk ends there by throwing Found.
    // Because the pops after each value are skipped on the way out, path_ still holds every
    // segment pushed on the way down.
    FaultLocator(std::string_view text, std::size_t stop) : text_(text), stop_(stop) {}

    // `start`: where reading the value began; `path`: the value's own path.
    Path locate(std::size_t start, Path path) {
        pos_ = start;
        path_ = std::move(path);
        try {
            value();
        } catch (const Found&) {
        }
        return path_;
    }

private:
    struct Found {};

    bool reached() const { return pos_ >= stop_; }
    bool at_end() const { return pos_ >= text_.size(); }
    char current() const { return text_[pos_]; }

    void skip_whitespace() {
        while (!at_end() && (current() == ' ' || current() == '\t' || current() == '\n' ||
                             current() == '\r')) {
            ++pos_;
        }
    }

    void value() {
        skip_whitespace();
        // If only whitespace lies before the stop or the end, the fault belongs to the path of the
        // value expected here.
        if (reached() || at_end()) throw Found{};
        switch (current()) {
            case '[': list(); return;
            case '{': object(); return;
            case '"': string(); return;
            case 'n': literal("null"); return;
            case 't': literal("true"); return;
            case 'f': literal("false"); return;
            // Any other byte is taken as the start of a number; a byte that cannot start one fails
            // in number() with the current path.
            default: number(); return;
        }
    }

    void list() {
        ++pos_;
        skip_whitespace();
        if (at_end()) throw Found{};
        if (current() == ']') { ++pos_; return; }
        for (std::size_t index = 0;; ++index) {
            path_.push_back(Segment{index, {}});
            value();
            path_.pop_back();
            skip_whitespace();
            // Stopping right after an item, where the separator or closing bracket should be, is a
            // fault of the list, not of the item just popped.
            if (reached()) throw Found{};
            if (current() == ']') { ++pos_; return; }
            if (current() != ',') throw Found{};
            ++pos_;
            skip_whitespace();
            // A trailing comma or the end of the text after a comma is the list's fault.
            if (reached() && (at_end() || current() == ']')) throw Found{};
        }
    }

    void object() {
        ++pos_;
        skip_whitespace();
        if (!reached() && current() == '}') { ++pos_; return; }
        for (;;) {
            skip_whitespace();
            // Keys are read while only the object's path is in place, so a malformed key or a
            // missing ":" is the object's fault; only the member's value is placed under the key.
            if (reached() || current() != '"') throw Found{};
            std::string key = string();
            skip_whitespace();
            if (reached() || current() != ':') throw Found{};
            ++pos_;
            path_.push_back(Segment{std::nullopt, std::move(key)});
            value();
            path_.pop_back();
            skip_whitespace();
            if (reached()) throw Found{};
            if (current() == '}') { ++pos_; return; }
            if (current() != ',') throw Found{};
            ++pos_;
        }
    }

    std::string string() {
        // The string is re-read with the strict parser from `pos`, whose offset() is added to
        // `pos`. If the string ends beyond `stop`, or does not parse, the fault lies in this
        // string.
        StrictJsonParser parser(text_.substr(pos_));
        try {
            auto text = parser.parse_string();
            if (stop_ < pos_ + parser.offset()) throw Found{};
            pos_ += parser.offset();
            return std::string(text);
        } catch (const ParseError&) {
            throw Found{};
        }
    }

    void literal(std::string_view word) {
        // Fails when the word does not follow, or when it would end past `stop`; for example "nul"
        // at the end of the text stops here.
        if (text_.substr(pos_, word.size()) != word || stop_ < pos_ + word.size()) throw Found{};
        pos_ += word.size();
    }

    void number() {
        std::size_t start = pos_;
        auto digits = [&] {
            std::size_t first = pos_;
            while (!at_end() && current() >= '0' && current() <= '9') ++pos_;
            return pos_ > first;
        };
        if (!at_end() && current() == '-') ++pos_;
        bool leading_zero = !at_end() && current() == '0';
        if (!digits()) throw Found{};
        // Rejects a leading zero followed by more digits: "0" and "-0" pass, while "012" and "-01"
        // stop here.
        if (leading_zero && pos_ - start > 1 + (text_[start] == '-' ? 1 : 0)) throw Found{};
        if (!at_end() && current() == '.') {
            ++pos_;
            if (!digits()) throw Found{};
        }
        if (!at_end() && (current() == 'e' || current() == 'E')) {
            ++pos_;
            if (!at_end() && (current() == '+' || current() == '-')) ++pos_;
            if (!digits()) throw Found{};
        }
        if (stop_ < pos_) throw Found{};  // e.g. a number out of range
    }

    std::string_view text_;
    std::size_t stop_;
    std::size_t pos_ = 0;
    Path path_;
};

class EnvelopeReader {
public:
    explicit EnvelopeReader(std::string_view body) : body_(body), parser_(body) {}

    SyncEnvelope read() {
        try {
            parser_.skip_whitespace();
            SyncEnvelope envelope;
            // The first non-blank byte chooses the form; peek() gives -1 at the end of the text.
            switch (parser_.peek()) {
                case '{': envelope = deserialize_sync_envelope_object(); break;
                case '[': envelope = deserialize_sync_envelope_array(); break;
                case -1: parser_.fail("EOF while parsing a value");
                default: {
                    // A scalar at the top is parsed whole only so that the shape message can
                    // describe what was found instead of an envelope.
                    boost::json::value found = parser_.parse_value();
                    shape_fault({}, "invalid type: " + describe_found(found) + ", expected " +
                                        describe_sync_envelope(),
                                parser_.offset() - 1);
                }
            }
            // Called only after the envelope has been read: anything but whitespace after it is a
            // syntax fault.
            parser_.finish();
            return envelope;
        } catch (const ParseError& error) {
            // Parse errors raised outside the member readers carry no path. Shape Faults are not
            // ParseErrors, so they pass this handler unchanged.
            throw Fault{EnvelopeFault::Kind::syntax, {}, error.what()};
        }
    }

private:
    static std::string describe_sync_envelope() { return "struct SyncEnvelope"; }

    [[noreturn]] void shape_fault(Path path, const std::string& message, std::size_t offset) {
        // The ParseError is built only to format the message with its position; it is not thrown.
        ParseError error(message, parser_.position_of(offset));
        throw Fault{EnvelopeFault::Kind::shape, std::move(path), error.what()};
    }

    // Linear search over the four names. Any other key, including one that differs only in case,
    // is kOther.
    static int member_of(std::string_view key) {
        for (std::size_t i = 0; i < kMemberNames.size(); ++i) {
            if (key == kMemberNames[i]) return static_cast<int>(i);
        }
        return kOther;
    }

    SyncEnvelope deserialize_sync_envelope_object() {
        parser_.advance();  // '{'
        // Tracks which of the four members were read. Unknown keys are never marked, so they may
        // repeat.
        std::array<bool, 4> seen{};
        SyncEnvelope envelope;
        for (bool first = true;; first = false) {
            parser_.skip_whitespace();
            int next = parser_.peek();
            if (next == '}') break;
            if (next == -1) parser_.fail("EOF while parsing an object");
            if (!first) {
                if (next != ',') parser_.fail("expected `,` or `}`");
                parser_.advance();
                parser_.skip_whitespace();
                next = parser_.peek();
                if (next == '}') parser_.fail("trailing comma");
                if (next == -1) parser_.fail("EOF while parsing a value");
            }
            if (next != '"') parser_.fail("key must be a string");
            std::string key(parser_.parse_string());
            int member = member_of(key);
            // Checked right after the key and before its value is read. The reported position is
            // one byte before the reader's offset.
            if (member != kOther && seen[member]) {
                shape_fault({}, "duplicate field `" + key + "`", parser_.offset() - 1);
            }
            parser_.skip_whitespace();
            if (parser_.at_end()) parser_.fail("EOF while parsing an object");
            if (parser_.peek() != ':') parser_.fail("expected `:`");
            parser_.advance();
            Path path{Segment{std::nullopt, key}};
            switch (member) {
                case kCode: envelope.code = read_text(path); break;
                case kDeviceId: envelope.device_id = read_text(path); break;
                case kExportedAt: envelope.exported_at = read_text(path); break;
                case kData: envelope.data = read_any(path); break;
                default: read_any(path); break;
            }
            if (member != kOther) seen[member] = true;
        }
        std::size_t closing = parser_.offset();
        parser_.advance();  // '}'
        // Only the first missing member, in kMemberNames order, is reported, at the position of
        // the closing brace; an object lacking `device_id` and `data` yields "missing field
        // `device_id`".
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (!seen[i]) {
                shape_fault({}, "missing field `" + std::string(kMemberNames[i]) + "`", closing);
            }
        }
        return envelope;
    }

    SyncEnvelope deserialize_sync_envelope_array() {
        parser_.advance();  // '['
        SyncEnvelope envelope;
        // The loop index doubles as a Member value because the positions match kMemberNames. Fewer
        // than four items give "invalid length N" at the closing bracket, where N is the number of
        // items already read.
        for (std::size_t index = 0; index < kMemberNames.size(); ++index) {
            if (!next_item(index == 0)) {
                shape_fault({}, "invalid length " + std::to_string(index) + ", expected " +
                                    describe_sync_envelope() + " with 4 elements",
                            parser_.offset());
            }
            Path path{Segment{index, {}}};
            switch (index) {
                case kCode: envelope.code = read_text(path); break;
                case kDeviceId: envelope.device_id = read_text(path); break;
                case kExportedAt: envelope.exported_at = read_text(path); break;
                default: envelope.data = read_any(path); break;
            }
        }
        // After four items only "]" may follow: a fifth item is "trailing characters", and a ","
        // right before "]" is a "trailing comma".
        parser_.skip_whitespace();
        switch (parser_.peek()) {
            case ']': parser_.advance(); break;
            case -1: parser_.fail("EOF while parsing a list");
            case ',':
                parser_.advance();
                parser_.skip_whitespace();
                if (parser_.peek() == ']') parser_.fail("trailing comma");
                parser_.fail("trailing characters");
            default: parser_.fail("trailing characters");
        }
        return envelope;
    }

    // Moves to the next item of the array form; false at its closing bracket (left unread).
    bool next_item(bool first) {
        parser_.skip_whitespace();
        int next = parser_.peek();
        if (next == ']') return false;
        if (next == -1) parser_.fail("EOF while parsing a list");
        if (!first) {
            if (next != ',') parser_.fail("expected `,` or `]`");
            parser_.advance();
            parser_.skip_whitespace();
            // A comma before "]", or the end of the text right after a comma, fails here rather
            // than in the value reader.
            if (parser_.peek() == ']') parser_.fail("trailing comma");
            if (parser_.at_end()) parser_.fail("EOF while parsing a value");
        }
        return true;
    }

    // One of the three text members.
    std::string read_text(const Path& path) {
        try {
            parser_.skip_whitespace();
            switch (parser_.peek()) {
                case '"': return std::string(parser_.parse_string());
                case -1: parser_.fail("EOF while parsing a value");
                case '[':
                case '{':
                    // Not read further: the fault is the value's kind.
                    shape_fault(path,
                                std::string("invalid type: ") +
                                    (parser_.peek() == '[' ? "sequence" : "map") +
                                    ", expected a string",
                                parser_.offset() - 1);
                default: {
                    // Scalars other than strings are parsed only so that they can be named in the
                    // message.
                    boost::json::value found = parser_.parse_value(1);
                    shape_fault(path,
                                "invalid type: " + describe_found(found) + ", expected a string",
                                parser_.offset() - 1);
                }
            }
        } catch (const ParseError& error) {
            // Syntax faults inside a text member carry that member's path, unlike the syntax
            // faults caught in read().
            throw Fault{EnvelopeFault::Kind::syntax, path, error.what()};
        }
    }

    // `data`, or a member that is skipped: any value inside the envelope's one level.
    boost::json::value read_any(const Path& path) {
        std::size_t start = parser_.offset();
        try {
            return parser_.parse_value(1);
        } catch (const ParseError& error) {
            // The failure offset bounds the re-walk. If `data` is {"a":[1,2,}] and the parser
            // stops at that "}", the locator ends at the third slot of the list, and the path
            // becomes data.a[2].
            Path at = FaultLocator(body_, parser_.offset()).locate(start, path);
            throw Fault{EnvelopeFault::Kind::syntax, std::move(at), error.what()};
        }
    }

    std::string_view body_;
    StrictJsonParser parser_;
};

}  // namespace

std::variant<SyncEnvelope, EnvelopeFault> parse_sync_envelope(std::string_view body) {
    try {
        return EnvelopeReader(body).read();
    } catch (const Fault& fault) {
        // A fault at the top has an empty path and gives the message alone; otherwise a prefix
        // such as "data.a[2]: " precedes the message.
        std::string reason = fault.path.empty() ? fault.text
                                                : format_path(fault.path) + ": " + fault.text;
        return EnvelopeFault{fault.kind, std::move(reason)};
    }
}

}  // namespace quartela::host::sync
