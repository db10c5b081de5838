/*
 * Tests CommandBridge, which reads a page's message as {"cmd", "args"} and routes plugin-prefixed
 * names to the plugin callback and the others to the handler callback, answering through a
 * Responder. Prefixed messages add further routes: '@' plus a token runs an uploaded message, '%'
 * plus placements and a newline puts uploaded texts into the message, and '#' plus a token fetches
 * one piece of a long reply. Uploads and pieces each work once and only from a local page, and
 * replace_page drops them all.
 */
#include "shell/bridge.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <optional>

using namespace quartela::shell;

namespace {

// Keeps what the Responder base delivers; the last test shows that the base delivers only the
// first answer.
class RecordingResponder : public Responder {
public:
    std::optional<std::pair<bool, std::string>> answer;

protected:
    void deliver(bool ok, std::string payload) override { answer.emplace(ok, std::move(payload)); }
};

struct BridgeFixture : ::testing::Test {
    Runtime runtime{1, 1};
    App app{"test.quartela", AppPaths{}, std::nullopt, runtime};
    std::vector<std::string> plugin_calls;
    std::vector<std::string> handler_calls;

    // The plugin callback records each name and resolves with "plugin". The handler records the
    // name and the serialised args, and returning false for any name but known makes the bridge
    // answer "Command <name> not found".
    CommandBridge bridge{
        app,
        [this](App&, Invocation invocation) {
            plugin_calls.push_back(invocation.name);
            invocation.responder->resolve_json("\"plugin\"");
        },
        [this](App&, Invocation& invocation) {
            handler_calls.push_back(invocation.name + " " + boost::json::serialize(invocation.args));
            if (invocation.name != "known") return false;
            invocation.responder->resolve_json("null");
            return true;
        }};

    // local false stands for a foreign page. Every message must get an answer; a missing answer
    // fails the test and returns a marker pair.
    std::pair<bool, std::string> call(std::string_view message, bool local = true) {
        auto responder = std::make_shared<RecordingResponder>();
        bridge.handle(message, "main", local, responder);
        EXPECT_TRUE(responder->answer.has_value()) << message;
        return responder->answer.value_or(std::make_pair(false, std::string("<no answer>")));
    }
};

}  // namespace

TEST_F(BridgeFixture, RoutesByPrefix) {
    EXPECT_EQ(call(R"({"cmd":"plugin:sql|load","args":{"db":"sqlite:x"}})"), std::make_pair(true, std::string("\"plugin\"")));
    EXPECT_EQ(call(R"({"cmd":"known","args":{"a":1}})"), std::make_pair(true, std::string("null")));
    // The plugin message never reaches the handler, and the known message never reaches the plugin
    // callback.
    EXPECT_EQ(plugin_calls, std::vector<std::string>{"plugin:sql|load"});
    EXPECT_EQ(handler_calls, std::vector<std::string>{"known {\"a\":1}"});
}

TEST_F(BridgeFixture, UnhandledNamesAreRejectedWithTheirName) {
    struct Case {
        std::string message;
        std::string error;
    };
    // Names must match exactly: case and a trailing space count, and the error repeats the name as
    // sent, hence the two spaces. A bare plugin is not a plugin name.
    for (const Case& c : std::vector<Case>{
             {R"({"cmd":"nope","args":{}})", "Command nope not found"},
             {R"({"cmd":"Known","args":{}})", "Command Known not found"},
             {R"({"cmd":"known ","args":{}})", "Command known  not found"},
             {R"({"cmd":"plugin","args":{}})", "Command plugin not found"},
         }) {
        EXPECT_EQ(call(c.message), std::make_pair(false, c.error));
    }
}

TEST_F(BridgeFixture, AbsentArgumentsBecomeAnEmptyObject) {
    call(R"({"cmd":"known"})");
    EXPECT_EQ(handler_calls.back(), "known {}");
}

TEST_F(BridgeFixture, MalformedMessagesAndForeignPagesAreRefusedBeforeRouting) {
    for (std::string_view message : {"", "not json", "[]", R"({"args":{}})", R"({"cmd":5})"}) {
        EXPECT_EQ(call(message).first, false) << message;
    }
    // Even a well-formed call is refused from a foreign page, and neither callback runs for any of
    // these messages.
    EXPECT_EQ(call(R"({"cmd":"known","args":{}})", /*local=*/false).first, false);
    EXPECT_TRUE(plugin_calls.empty());
    EXPECT_TRUE(handler_calls.empty());
}

TEST_F(BridgeFixture, AnUploadedMessageIsRoutedOnceByItsToken) {
    std::string token = bridge.store_upload(R"({"cmd":"known","args":{"big":"text"}})");
    // Tokens are 32 characters long, and each upload gets its own.
    EXPECT_EQ(token.size(), 32u);
    EXPECT_NE(bridge.store_upload("{}"), token);
    // A foreign page cannot use the token, and trying does not spend it.
    EXPECT_EQ(call("@" + token, /*local=*/false).first, false);
    EXPECT_EQ(call("@" + token), std::make_pair(true, std::string("null")));
    EXPECT_EQ(handler_calls, std::vector<std::string>{R"(known {"big":"text"})"});
    // A spent token, a bare '@' and an unknown token all get the same generic refusal, and none of
    // them reaches the handler.
    for (const std::string& message : {"@" + token, std::string("@"), std::string("@unknown")}) {
        EXPECT_EQ(call(message), std::make_pair(false, std::string("Malformed command message"))) << message;
    }
    EXPECT_EQ(handler_calls.size(), 1u);
}

TEST_F(BridgeFixture, UploadedTextsTakeThePlaceOfTheNullsTheirPathsName) {
    std::string first = bridge.store_upload("a \"large\" text é");
    std::string second = bridge.store_upload("another");
    // The message is '%', then a JSON list of [token, steps...], then a newline, then the call.
    // Each path names a null, which the uploaded text replaces; e.g. args, values, 0 is the first
    // element of the values list.
    EXPECT_EQ(call("%[[\"" + first + "\",\"args\",\"values\",0],[\"" + second + "\",\"args\",\"o\",\"k\"]]\n" +
                   R"({"cmd":"known","args":{"values":[null,2],"o":{"k":null}}})"),
              std::make_pair(true, std::string("null")));
    EXPECT_EQ(handler_calls, std::vector<std::string>{R"(known {"values":["a \"large\" text é",2],"o":{"k":"another"}})"});

    // Each refused whole, before routing: the tokens named are spent or unknown, the path ends
    // elsewhere than on a null, or the placements are not a list of [token, steps...].
    std::string unused = bridge.store_upload("text");
    const std::string call_text = R"({"cmd":"known","args":{"values":[null,2]}})";
    // In order: a token spent above, a path ending on 2, an index past the end, a missing key, no
    // steps, a negative index, placements that are an object, and placements that are not JSON.
    for (const std::string& placements :
         {"[[\"" + first + "\",\"args\",\"values\",0]]", "[[\"" + unused + "\",\"args\",\"values\",1]]",
          "[[\"" + unused + "\",\"args\",\"values\",5]]", "[[\"" + unused + "\",\"args\",\"missing\"]]",
          "[[\"" + unused + "\"]]", "[[\"" + unused + "\",\"args\",\"values\",-1]]", std::string("{}"),
          std::string("not json")}) {
        EXPECT_EQ(call("%" + placements + "\n" + call_text), std::make_pair(false, std::string("Malformed command message")))
            << placements;
    }
    // Without the newline between the placements and the message, the whole text is refused.
    EXPECT_EQ(call("%[]" + call_text).first, false);
    EXPECT_EQ(handler_calls.size(), 1u);
}

TEST_F(BridgeFixture, ATextUploadedInPiecesIsJoinedInTheOrderOfItsTokens) {
    // The pieces are uploaded out of order, so the join can only follow the token list, which puts
    // "pieces: " first.
    std::string second = bridge.store_upload("é and ");
    std::string first = bridge.store_upload("pieces: ");
    std::string third = bridge.store_upload("more");
    const std::string call_text = R"({"cmd":"known","args":{"values":[null]}})";
    auto placed = [&](const std::string& tokens) { return call("%[[" + tokens + ",\"args\",\"values\",0]]\n" + call_text); };
    EXPECT_EQ(placed("[\"" + first + "\",\"" + second + "\",\"" + third + "\"]"), std::make_pair(true, std::string("null")));
    EXPECT_EQ(handler_calls, std::vector<std::string>{R"(known {"values":["pieces: é and more"]})"});

    // Refused whole: an unknown or spent token among the pieces (the others are spent with it),
    // a token that is not a text, no token at all.
    std::string kept = bridge.store_upload("kept");
    // "[kept]" fails only because the previous case spent kept along with the unknown token; third
    // was spent by the successful call above.
    for (const std::string& tokens : {"[\"" + kept + "\",\"unknown\"]", "[\"" + kept + "\"]", "[\"" + third + "\"]",
                                      std::string("[5]"), std::string("[]")}) {
        EXPECT_EQ(placed(tokens), std::make_pair(false, std::string("Malformed command message"))) << tokens;
    }
    EXPECT_EQ(handler_calls.size(), 1u);
}

TEST_F(BridgeFixture, ALongReplyIsHandedOnInPiecesEachTakenOnce) {
    // A short reply comes back unchanged, with no tokens.
    EXPECT_EQ(bridge.reply_in_pieces("[1,2]", bridge.page()), "[1,2]");

    std::string reply = "[\"";
    // Makes the reply at least 2 * kReplyPiece + 10 bytes long, so it needs three pieces of at
    // most kReplyPiece bytes each.
    for (std::size_t i = 0; reply.size() < 2 * kReplyPiece + 10; ++i) reply += static_cast<char>('a' + i % 26);
    reply += "\"]";
    // A long reply comes back as '@' followed by a JSON list of piece tokens, in order.
    const std::string listed = bridge.reply_in_pieces(reply, bridge.page()).value();
    ASSERT_EQ(listed.front(), '@');
    const auto tokens = boost::json::parse(listed.substr(1)).as_array();
    ASSERT_EQ(tokens.size(), 3u);
    std::string joined;
    for (const auto& token : tokens) {
        auto [ok, piece] = call("#" + std::string(token.as_string()));
        ASSERT_TRUE(ok);
        EXPECT_LE(piece.size(), kReplyPiece);
        joined += piece;
    }
    EXPECT_EQ(joined, reply);

    // A piece is taken once; an unknown token is refused the same way, before any routing.
    EXPECT_EQ(call("#" + std::string(tokens[0].as_string())), std::make_pair(false, std::string("Malformed command message")));
    EXPECT_EQ(call("#unknown"), std::make_pair(false, std::string("Malformed command message")));
    // A foreign page cannot fetch a piece, and no fetch reaches either callback.
    EXPECT_EQ(call("#" + std::string(tokens[1].as_string()), /*local=*/false).first, false);
    EXPECT_TRUE(plugin_calls.empty() && handler_calls.empty());
}

TEST_F(BridgeFixture, AReplacedPageLeavesNothingKept) {
    const std::uint64_t old_page = bridge.page();
    const std::string upload = bridge.store_upload(R"({"cmd":"known","args":{}})");
    const std::string long_reply = "\"" + std::string(kReplyPiece + 1, 'a') + "\"";
    const std::string listed = bridge.reply_in_pieces(long_reply, old_page).value();
    const std::string piece = std::string(boost::json::parse(listed.substr(1)).as_array().at(0).as_string());

    // replace_page gives the bridge a new page number and drops everything kept for the old one.
    bridge.replace_page();

    EXPECT_NE(bridge.page(), old_page);
    // What the old page uploaded and its reply pieces are gone; a reply to one of its calls
    // still arriving keeps nothing, short or long.
    EXPECT_EQ(call("@" + upload), std::make_pair(false, std::string("Malformed command message")));
    EXPECT_EQ(call("#" + piece), std::make_pair(false, std::string("Malformed command message")));
    // Replies for the old page, short or long, yield nullopt instead of text.
    EXPECT_EQ(bridge.reply_in_pieces("[1]", old_page), std::nullopt);
    EXPECT_EQ(bridge.reply_in_pieces(long_reply, old_page), std::nullopt);
    EXPECT_TRUE(handler_calls.empty());

    // The new page's texts are kept as before.
    const std::string listed_again = bridge.reply_in_pieces(long_reply, bridge.page()).value();
    const auto tokens = boost::json::parse(listed_again.substr(1)).as_array();
    // long_reply is kReplyPiece + 3 bytes, so the second piece is its last 3 bytes, the tail after
    // the first kReplyPiece bytes.
    EXPECT_EQ(call("#" + std::string(tokens.at(1).as_string())), std::make_pair(true, long_reply.substr(kReplyPiece)));
    EXPECT_EQ(call("@" + bridge.store_upload(R"({"cmd":"known","args":{}})")), std::make_pair(true, std::string("null")));
}

TEST(Responder, OnlyTheFirstAnswerCounts) {
    RecordingResponder responder;
    // After reject, the later resolve_json is ignored.
    responder.reject("first");
    responder.resolve_json("2");
    EXPECT_EQ(responder.answer, std::make_pair(false, std::string("first")));
}
