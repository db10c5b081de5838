// The sync server's request readers and the naming and content of an upload's file, without
// a network: media type, query string, envelope, file parts, packet.
#include "host/sync/bootstrap_query.hpp"
#include "host/sync/import_packet.hpp"
#include "host/sync/media_type.hpp"
#include "host/sync/sync_envelope.hpp"

#include "json/json_io.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace quartela::host::sync;
namespace json = quartela::json;

namespace {

// Accepted values show type and subtype compared without case, parameters after ';' with optional
// spaces and quoted values, and a "+json" suffix; refused values include other subtypes, names
// that only begin or end like json, bare or unmatched parameters, stray spaces or text, control
// bytes and non-ASCII bytes.
TEST(SyncMediaType, AcceptsJsonAndJsonSuffixesOnly) {
    const std::pair<std::string, bool> cases[] = {
        {"application/json", true},
        {"application/json; charset=utf-8", true},
        {"application/json;charset=\"utf-8\"", true},
        {"APPLICATION/JSON", true},
        {"Application/Json ; Charset=UTF-8", true},
        {"application/vnd.quartela+json", true},
        {"application/problem+JSON; q=1", true},
        {"text/plain", false},
        {"text/json", false},
        {"application/xml", false},
        {"application/json+xml", false},
        {"application/jsonp", false},
        {"application", false},
        {"application/", false},
        {"/json", false},
        {"", false},
        {"application/json; charset", false},
        {"application/json; =utf-8", false},
        {"application/json;charset=\"utf-8", false},
        {"application/json garbage", false},
        {"application /json", false},
        {"application/json\x01", false},
        {"application/json; charset=\xC3\xA9", false},
    };
    // SCOPED_TRACE puts the value into any failure message, so the failing row can be found.
    for (const auto& [value, accepted] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(is_json_media_type(value), accepted);
    }
}

// Keys and values are percent-decoded before the key is compared, so "c%6Fde" counts as code; '+'
// becomes a space, broken escapes stay literal, and invalid UTF-8 becomes the Unicode replacement
// character.
TEST(SyncQueryReader, ReadsTheOneCodeAndSkipsOtherKeys) {
    const std::pair<std::string, std::string> accepted[] = {
        {"code=ABCD1234", "ABCD1234"},
        {"other=1&code=ABCD1234&x", "ABCD1234"},
        {"code=A%42C+D", "ABC D"},
        {"c%6Fde=X1", "X1"},
        {"code=", ""},
        {"code", ""},
        {"&&code=Z&&", "Z"},
        {"code=%zz%4", "%zz%4"},
        {"code=%C3%A9", "\xC3\xA9"},
        {"code=%FF", "\xEF\xBF\xBD"},
        {"code=a=b", "a=b"},
        {"CODE=1&code=2", "2"},
    };
    // A key without '=' reads as an empty code, only the first '=' splits a pair ("a=b"), and keys
    // match case-sensitively, so "CODE=1" is skipped and 2 wins.
    for (const auto& [query, code] : accepted) {
        SCOPED_TRACE(query);
        auto read = deserialize_bootstrap_query(query);
        ASSERT_TRUE(std::holds_alternative<BootstrapQuery>(read));
        EXPECT_EQ(std::get<BootstrapQuery>(read).code, code);
    }
    // A second code key is refused even when its value is the same or its key only matches after
    // decoding; no code key at all is a missing field.
    const std::pair<std::string, std::string> refused[] = {
        {"", "missing field `code`"},
        {"codes=1&Code=2", "missing field `code`"},
        {"code=A&code=A", "duplicate field `code`"},
        {"code=A&other=1&c%6fde=B", "duplicate field `code`"},
    };
    for (const auto& [query, message] : refused) {
        SCOPED_TRACE(query);
        auto read = deserialize_bootstrap_query(query);
        ASSERT_TRUE(std::holds_alternative<std::string>(read));
        EXPECT_EQ(std::get<std::string>(read), message);
    }
}

// kValid is 109 bytes long, which is why one extra byte after it is reported at column 110 below.
const std::string kValid =
    R"({"code":"ABCD1234","device_id":"dev","exported_at":"2024-05-01T10:00:00.000Z","data":{"b":1,"a":[true,null]}})";

// Keys may come in any order; unknown keys are skipped even when repeated ("more" twice) and may
// hold any value; blanks may surround the envelope; escaped key names are decoded; and the array
// form gives the four fields by position.
TEST(SyncEnvelopeReader, AcceptsTheObjectAndArrayForms) {
    const std::string accepted[] = {
        kValid,
        kValid + "  \r\n\t",
        " \n" + kValid,
        R"({"data":{"b":1,"a":[true,null]},"exported_at":"2024-05-01T10:00:00.000Z","device_id":"dev","code":"ABCD1234"})",
        R"({"extra":[1,{"x":2}],"code":"ABCD1234","device_id":"dev","more":null,"exported_at":"2024-05-01T10:00:00.000Z","data":{"b":1,"a":[true,null]},"more":3})",
        R"(["ABCD1234","dev","2024-05-01T10:00:00.000Z",{"b":1,"a":[true,null]}])",
        R"( [ "ABCD1234" , "dev" , "2024-05-01T10:00:00.000Z" , {"a":[true,null],"b":1} ] )",
        R"({"c\u006fde":"ABCD1234","device_id":"dev","exported_at":"2024-05-01T10:00:00.000Z","data":{"b":1,"a":[true,null]}})",
    };
    for (const auto& body : accepted) {
        SCOPED_TRACE(body);
        auto read = parse_sync_envelope(body);
        ASSERT_TRUE(std::holds_alternative<SyncEnvelope>(read))
            << std::get<EnvelopeFault>(read).reason;
        const auto& envelope = std::get<SyncEnvelope>(read);
        EXPECT_EQ(envelope.code, "ABCD1234");
        EXPECT_EQ(envelope.device_id, "dev");
        EXPECT_EQ(envelope.exported_at, "2024-05-01T10:00:00.000Z");
        // write_sorted makes the comparison independent of key order inside data, which the array
        // row with swapped keys relies on.
        EXPECT_EQ(json::write_sorted(envelope.data), R"({"a":[true,null],"b":1})");
    }
}

// data may be any JSON value; the expected form comes from parsing the same text strictly, so
// number spelling such as -1.5e3 is compared after reading.
TEST(SyncEnvelopeReader, TakesAnyValueAsData) {
    for (std::string data : {"null", "7", "\"text\"", "[]", "{}", "-1.5e3"}) {
        SCOPED_TRACE(data);
        auto read = parse_sync_envelope(R"({"code":"C","device_id":"","exported_at":"","data":)" +
                                        data + "}");
        ASSERT_TRUE(std::holds_alternative<SyncEnvelope>(read));
        EXPECT_EQ(json::write_sorted(std::get<SyncEnvelope>(read).data),
                  json::write_sorted(json::parse_strict(data)));
    }
}

// One refused body, with the fault kind and the full reason expected for it.
struct Refused {
    std::string body;
    EnvelopeFault::Kind kind;
    std::string reason;
};

// nested_lists(3) gives "[[[]]]": levels opening brackets, then as many closing ones.
std::string nested_lists(int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']');
}

// The text before data is 53 bytes, so data starts at column 54 and a column in a data fault is 53
// plus its offset; e.g. in {"a":[1,2,}]} the '}' is the eleventh byte, hence column 64.
std::string with_data(const std::string& data) {
    return R"({"code":"C","device_id":"d","exported_at":"t","data":)" + data + "}";
}

// The reason is the path of the failing value (keys joined by dots, indexes in brackets, a
// top-level array element as [3]) then the message and its line and column; syntax faults are
// malformed JSON, shape faults are well-formed JSON that is no envelope.
TEST(SyncEnvelopeReader, RefusesWithPathMessageAndPosition) {
    using Kind = EnvelopeFault::Kind;
    const std::string prefix = R"({"code":"C","device_id":"d","exported_at":"t","data":)";  // 53 bytes
    // The recursion rows open 127 lists inside data, 128 levels counting the envelope: the last
    // '[' is at column 53 + 127 = 180, or 13 + 127 = 140 after the 13-byte array prefix.
    const Refused cases[] = {
        // syntax (400)
        {"", Kind::syntax, "EOF while parsing a value at line 1 column 0"},
        {"   ", Kind::syntax, "EOF while parsing a value at line 1 column 3"},
        {"{", Kind::syntax, "EOF while parsing an object at line 1 column 1"},
        {"\xEF\xBB\xBF{}", Kind::syntax, "expected value at line 1 column 1"},
        {"nul", Kind::syntax, "EOF while parsing a value at line 1 column 3"},
        {kValid + "x", Kind::syntax, "trailing characters at line 1 column 110"},
        {kValid + "\n  {}", Kind::syntax, "trailing characters at line 2 column 3"},
        {R"(["C","d","t",null,5])", Kind::syntax, "trailing characters at line 1 column 19"},
        {R"(["C","d","t",null,])", Kind::syntax, "trailing comma at line 1 column 19"},
        {R"({"code":"C",})", Kind::syntax, "trailing comma at line 1 column 13"},
        {R"({"code" "C"})", Kind::syntax, "expected `:` at line 1 column 9"},
        {R"({"code":"C" "d"})", Kind::syntax, "expected `,` or `}` at line 1 column 13"},
        {R"({5:1})", Kind::syntax, "key must be a string at line 1 column 2"},
        {R"(["C" "d"])", Kind::syntax, "expected `,` or `]` at line 1 column 6"},
        {R"({"code":"C)", Kind::syntax, "code: EOF while parsing a string at line 1 column 10"},
        {prefix, Kind::syntax, "data: EOF while parsing a value at line 1 column 53"},
        {prefix + "}", Kind::syntax, "data: expected value at line 1 column 54"},
        {with_data(R"({"a":[1,2,}]})"), Kind::syntax, "data.a[2]: expected value at line 1 column 64"},
        {with_data(R"({"e":{},"f":[],"g":[1,}]})"), Kind::syntax, "data.g[1]: expected value at line 1 column 76"},
        {with_data(R"({"a":[1,2,]})"), Kind::syntax, "data.a: trailing comma at line 1 column 64"},
        {with_data(R"({"a":{"b c":tru}})"), Kind::syntax, "data.a.b c: expected ident at line 1 column 69"},
        {with_data(R"([0,{"x":"\q"}])"), Kind::syntax, "data[1].x: invalid escape at line 1 column 64"},
        {with_data("[1,\n2 3]"), Kind::syntax, "data: expected `,` or `]` at line 2 column 3"},
        {with_data(R"({"a":1,"b" 2})"), Kind::syntax, "data: expected `:` at line 1 column 65"},
        {with_data(R"({"a":01})"), Kind::syntax, "data.a: invalid number at line 1 column 60"},
        {with_data("\"\xFF\""), Kind::syntax, "data: invalid unicode code point at line 1 column 55"},
        {R"({"code":"C","extra":[{"a":[}]})", Kind::syntax, "extra[0].a[0]: expected value at line 1 column 28"},
        {R"(["C","d","t",{"a":[}])", Kind::syntax, "[3].a[0]: expected value at line 1 column 20"},
        {with_data(nested_lists(127)), Kind::syntax,
         "data" + [] { std::string p; for (int i = 0; i < 126; ++i) p += "[0]"; return p; }() +
             ": recursion limit exceeded at line 1 column 180"},
        {"[\"C\",\"d\",\"t\"," + nested_lists(127) + "]", Kind::syntax,
         "[3]" + [] { std::string p; for (int i = 0; i < 126; ++i) p += "[0]"; return p; }() +
             ": recursion limit exceeded at line 1 column 140"},
        // shape (422)
        {"5", Kind::shape, "invalid type: integer `5`, expected struct SyncEnvelope at line 1 column 1"},
        {" \"x\"", Kind::shape, "invalid type: string `x`, expected struct SyncEnvelope at line 1 column 4"},
        {"null", Kind::shape, "invalid type: null, expected struct SyncEnvelope at line 1 column 4"},
        {R"("a\nb\"c")", Kind::shape,
         R"(invalid type: string `a\nb\"c`, expected struct SyncEnvelope at line 1 column 9)"},
        {R"({"code":5,"device_id":"d","exported_at":"t","data":1})", Kind::shape,
         "code: invalid type: integer `5`, expected a string at line 1 column 9"},
        {R"({"code":"C","device_id":true})", Kind::shape,
         "device_id: invalid type: boolean `true`, expected a string at line 1 column 28"},
        {R"({"exported_at":-1.5})", Kind::shape,
         "exported_at: invalid type: floating point `-1.5`, expected a string at line 1 column 19"},
        {R"({"code":null})", Kind::shape, "code: invalid type: null, expected a string at line 1 column 12"},
        {R"({"code":["C"]})", Kind::shape, "code: invalid type: sequence, expected a string at line 1 column 8"},
        {R"({"code":{}})", Kind::shape, "code: invalid type: map, expected a string at line 1 column 8"},
        {R"([5,"d","t",null])", Kind::shape, "[0]: invalid type: integer `5`, expected a string at line 1 column 2"},
        {R"({"code":"C","code":"C","device_id":"d","exported_at":"t","data":1})", Kind::shape,
         "duplicate field `code` at line 1 column 18"},
        {R"({"code":"C","device_id":"d","exported_at":"t","data":1,"data":2})", Kind::shape,
         "duplicate field `data` at line 1 column 61"},
        {R"({"code":"C","device_id":"d","exported_at":"t"})", Kind::shape,
         "missing field `data` at line 1 column 46"},
        {R"({"data":1,"device_id":"d"})", Kind::shape, "missing field `code` at line 1 column 26"},
        {R"({})", Kind::shape, "missing field `code` at line 1 column 2"},
        {R"(["C","d","t"])", Kind::shape,
         "invalid length 3, expected struct SyncEnvelope with 4 elements at line 1 column 13"},
        {R"([])", Kind::shape,
         "invalid length 0, expected struct SyncEnvelope with 4 elements at line 1 column 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto read = parse_sync_envelope(c.body);
        // ASSERT stops at the first body that was accepted, so fault is never read from an
        // envelope.
        ASSERT_TRUE(std::holds_alternative<EnvelopeFault>(read));
        const auto& fault = std::get<EnvelopeFault>(read);
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(fault.reason, c.reason);
    }
}

TEST(SyncEnvelopeReader, AllowsDataNestedUpToTheLimit) {
    // The envelope is one level, so the data may open 126 more.
    auto read = parse_sync_envelope(with_data(nested_lists(126)));
    ASSERT_TRUE(std::holds_alternative<SyncEnvelope>(read));
    // Together with the refused 127-list row above, this puts the limit at 127 open levels, the
    // envelope's own included.
    EXPECT_EQ(json::write_sorted(std::get<SyncEnvelope>(read).data), nested_lists(126));
}

// Only ASCII letters, digits and hyphens are kept, each byte of a multi-byte character is dropped,
// and max is counted after filtering: "ééabc" with max 2 gives "ab"; an empty result is allowed.
TEST(SyncFileParts, KeepLettersDigitsAndHyphensUpToTheMaximum) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string part;
    };
    const Case cases[] = {
        {"3f2b8c1e-0d4a-4c6e-9f00-123456789abc", 70, "3f2b8c1e-0d4a-4c6e-9f00-123456789abc"},
        {"a_b.c/d e\xC3\xA9" "f-9\\..", 70, "abcdef-9"},
        {std::string(100, 'x'), 70, std::string(70, 'x')},
        {std::string(50, '7'), 40, std::string(40, '7')},
        {"\xC3\xA9\xC3\xA9" "abc", 2, "ab"},
        {"____", 70, ""},
        {"abc", 0, ""},
        {"", 40, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sanitize_file_part(c.text, c.max), c.part);
    }
}

// code and exported_at are fixed here; only the device and the data vary between cases.
SyncEnvelope envelope_with(std::string device_id, const std::string& data) {
    return SyncEnvelope{"C", std::move(device_id), "hier", json::parse_strict(data)};
}

// The packet part comes from data.packetId only when it is a string, otherwise "import"; both
// parts are sanitized and joined as part-device.json, with empty parts kept ("-d.json"), so
// slashes and dots never reach the name.
TEST(SyncImportPacket, NamesTheFileFromPacketAndDevice) {
    struct Case {
        std::string device_id;
        std::string data;
        std::string packet_part;
        std::string file_name;
    };
    const std::string packet = "9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d";
    const std::string device = "1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed";
    const Case cases[] = {
        {device, R"({"packetId":")" + packet + "\"}", packet, packet + "-" + device + ".json"},
        {device, R"({"properties":[]})", "import", "import-" + device + ".json"},
        {device, R"({"packetId":12})", "import", "import-" + device + ".json"},
        {device, R"({"packetId":null})", "import", "import-" + device + ".json"},
        {device, "null", "import", "import-" + device + ".json"},
        {device, R"(["packetId"])", "import", "import-" + device + ".json"},
        {"d", R"({"packetId":"____"})", "", "-d.json"},
        {"", R"({"packetId":"p"})", "p", "p-.json"},
        {"../../etc", R"({"packetId":"../x/y"})", "xy", "xy-etc.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        ImportPacket built = build_import_packet(envelope_with(c.device_id, c.data));
        EXPECT_EQ(built.packet_part, c.packet_part);
        EXPECT_EQ(built.file_name, c.file_name);
    }
}

TEST(SyncImportPacket, HoldsDataThenExportedAtWithSortedKeys) {
    ImportPacket built = build_import_packet(envelope_with(
        "d", R"({"z":1,"packetId":"p_1","a":{"y":[{"c":1,"b":2}],"x":"\u00e9"},"B":0.5})"));
    EXPECT_EQ(built.content,
              "{\"data\":{\"B\":0.5,\"a\":{\"x\":\"\xC3\xA9\",\"y\":[{\"b\":2,\"c\":1}]},"
              "\"packetId\":\"p_1\",\"z\":1},\"exportedAt\":\"hier\"}");
}

}  // namespace
