/*
 * Tests dispatch_command, which matches an Invocation's command name to one of seven handlers and
 * answers through the invocation's responder. TestHost provides the app, an imports folder, the
 * shared pairing state and a call helper that reports whether the name was handled and what answer
 * came back, if any. The cases cover exact name matching, the texts for missing or mistyped
 * arguments, and task commands that answer only once the state lock is free. A last test uses a
 * host whose setup has not run.
 */
#include "host/support/host_test_support.hpp"

#include "host/host.hpp"
#include "json/json_io.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

using namespace quartela;
using namespace quartela::host;
using namespace quartela::host::testing;

namespace {

// Runs host.setup() before each test, so every TEST_F here starts with managed state; the last
// test builds its own TestHost to see the state missing.
class DispatchCommand : public ::testing::Test {
protected:
    void SetUp() override { host.setup(); }
    TestHost host;
};

TEST_F(DispatchCommand, RecognisesOnlyTheSevenNamesExactly) {
    // The seven exact names are handled. Case changes, surrounding spaces, one-letter changes, the
    // empty name and names from other namespaces are not.
    const std::pair<const char*, bool> cases[] = {
        {"pairing_info", true},
        {"read_imports", true},
        {"import_revision", true},
        {"set_pairing_data", true},
        {"save_inspection_pdf", true},
        {"pairing_transfer_status", true},
        {"delete_imported_inspection", true},
        {"Pairing_info", false},
        {"READ_IMPORTS", false},
        {"pairing_info ", false},
        {" read_imports", false},
        {"pairing_infx", false},
        {"read_importz", false},
        {"import_revisio", false},
        {"set_pairing_datA", false},
        {"delete_imported_inspectioN", false},
        {"pairing_transfer_statuS", false},
        {"save_inspection_pd_", false},
        {"", false},
        {"plugin:sql|load", false},
        {"bench_echo", false},
    };
    for (const auto& [name, handled] : cases) {
        SCOPED_TRACE(name);
        // A fresh responder for each case keeps one case's answer out of the next case's check.
        auto responder = std::make_shared<RecordingResponder>();
        // The same arguments go to every name, so only the name decides whether it is handled.
        shell::Invocation invocation{name, boost::json::parse(R"({"inspectionId":"x","data":null})"), "main",
                                     responder};
        EXPECT_EQ(dispatch_command(host.app(), invocation), handled);
        // An unhandled name must not answer at all.
        if (!handled) {
            EXPECT_FALSE(responder->answered());
        }
    }
}

TEST_F(DispatchCommand, RejectsMissingOrMistypedArgumentsWithTheirTexts) {
    struct Case {
        const char* command;
        const char* args;
        const char* text;
    };
    // Each expected text names the argument and the command, then gives either the missing-key
    // text or an "invalid type" text naming the JSON kind and its value. A key that differs only
    // in letter case counts as missing, and so does any key when the arguments are an array. The
    // save_inspection_pdf rows show that filename is checked before dataUri.
    const Case cases[] = {
        {"delete_imported_inspection", "{}",
         "invalid args `inspectionId` for command `delete_imported_inspection`: command "
         "delete_imported_inspection missing required key inspectionId"},
        {"delete_imported_inspection", R"({"InspectionId":"a"})",
         "invalid args `inspectionId` for command `delete_imported_inspection`: command "
         "delete_imported_inspection missing required key inspectionId"},
        {"delete_imported_inspection", "[]",
         "invalid args `inspectionId` for command `delete_imported_inspection`: command "
         "delete_imported_inspection missing required key inspectionId"},
        {"delete_imported_inspection", R"({"inspectionId":5})",
         "invalid args `inspectionId` for command `delete_imported_inspection`: invalid type: integer `5`, "
         "expected a string"},
        {"delete_imported_inspection", R"({"inspectionId":-7})",
         "invalid args `inspectionId` for command `delete_imported_inspection`: invalid type: integer `-7`, "
         "expected a string"},
        {"delete_imported_inspection", R"({"inspectionId":1.5})",
         "invalid args `inspectionId` for command `delete_imported_inspection`: invalid type: floating point "
         "`1.5`, expected a string"},
        {"delete_imported_inspection", R"({"inspectionId":null})",
         "invalid args `inspectionId` for command `delete_imported_inspection`: invalid type: null, expected a "
         "string"},
        {"delete_imported_inspection", R"({"inspectionId":true})",
         "invalid args `inspectionId` for command `delete_imported_inspection`: invalid type: boolean `true`, "
         "expected a string"},
        {"delete_imported_inspection", R"({"inspectionId":["a"]})",
         "invalid args `inspectionId` for command `delete_imported_inspection`: invalid type: sequence, "
         "expected a string"},
        {"delete_imported_inspection", R"({"inspectionId":{"id":"a"}})",
         "invalid args `inspectionId` for command `delete_imported_inspection`: invalid type: map, expected a "
         "string"},
        {"set_pairing_data", R"({"Data":{}})",
         "invalid args `data` for command `set_pairing_data`: command set_pairing_data missing required key "
         "data"},
        {"save_inspection_pdf", R"({"dataUri":"data:,"})",
         "invalid args `filename` for command `save_inspection_pdf`: command save_inspection_pdf missing "
         "required key filename"},
        {"save_inspection_pdf", R"({"filename":"a.pdf"})",
         "invalid args `dataUri` for command `save_inspection_pdf`: command save_inspection_pdf missing "
         "required key dataUri"},
        {"save_inspection_pdf", R"({"filename":3,"dataUri":false})",
         "invalid args `filename` for command `save_inspection_pdf`: invalid type: integer `3`, expected a "
         "string"},
        {"save_inspection_pdf", R"({"filename":"a.pdf","dataUri":false})",
         "invalid args `dataUri` for command `save_inspection_pdf`: invalid type: boolean `false`, expected a "
         "string"},
    };
    // The downloads folder is cleared and an upload is placed in imports beforehand, so the checks
    // after the loop can show that no refused call wrote a PDF or removed the import.
    std::filesystem::remove_all(test_downloads_folder());
    const std::string upload = R"({"data":{"inspections":[{"id":"5"}]}})";
    write_file(host.imports_dir() / "u.json", upload);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        auto call = host.call(c.command, c.args);
        // Each command is recognised even when its arguments are refused; the refusal comes back
        // as an answer with ok set to false.
        ASSERT_TRUE(call.handled);
        ASSERT_TRUE(call.answer.has_value());
        EXPECT_FALSE(call.answer->ok);
        EXPECT_EQ(call.answer->payload, c.text);
    }
    // Nothing was touched by the refused calls.
    EXPECT_FALSE(std::filesystem::exists(test_downloads_folder()));
    EXPECT_EQ(read_file(host.imports_dir() / "u.json"), upload);
}

TEST_F(DispatchCommand, CommandsWithoutArgumentsIgnoreExtraMembers) {
    // The keys are stored out of order, and the expected payload shows read_imports returning the
    // data with its keys sorted.
    write_file(host.imports_dir() / "p.json", R"({"data":{"b":1,"a":2}})");
    auto plain = host.call("read_imports", "{}");
    // Unknown members, even one named like another command's argument and given a wrong type, must
    // not change the result.
    auto extra = host.call("read_imports", R"({"state":"x","inspectionId":5})");
    ASSERT_TRUE(plain.answer && extra.answer);
    EXPECT_TRUE(extra.answer->ok);
    EXPECT_EQ(extra.answer->payload, R"([{"data":{"a":2,"b":1}}])");
    EXPECT_EQ(extra.answer->payload, plain.answer->payload);
}

TEST_F(DispatchCommand, TaskCommandsReturnAtOnceAndAnswerWhenTheLockIsFree) {
    // While a writer (an upload being stored) holds the lock, the dispatcher still returns
    // at once; the reply comes after the writer is done and shows its change.
    auto writer = host.state()->write();
    auto responder = std::make_shared<RecordingResponder>();
    shell::Invocation invocation{"pairing_transfer_status", boost::json::parse("{}"), "main", responder};
    ASSERT_TRUE(dispatch_command(host.app(), invocation));
    // Not answered yet: the task is still waiting for the lock, although dispatch_command has
    // already returned true.
    EXPECT_FALSE(responder->answered());
    // This change is made through the held guard; the later reply reporting completed true shows
    // that the task read the state after this write.
    writer->complete_transfer("NEWCODE1");
    writer.reset();
    auto answer = responder->wait();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->payload, R"({"in_progress":false,"completed":true})");
}

TEST_F(DispatchCommand, SaveInspectionPdfAnswersBeforeReturning) {
    auto responder = std::make_shared<RecordingResponder>();
    // "data:,QUJD" has an empty media type and carries the base64 for "ABC", as the file read back
    // below shows.
    shell::Invocation invocation{"save_inspection_pdf",
                                 boost::json::parse(R"({"filename":"sync.pdf","dataUri":"data:,QUJD"})"), "main",
                                 responder};
    ASSERT_TRUE(dispatch_command(host.app(), invocation));
    // Unlike the pairing_transfer_status task, this command has answered by the time
    // dispatch_command returns.
    ASSERT_TRUE(responder->answered());
    auto answer = responder->wait();
    EXPECT_TRUE(answer->ok) << answer->payload;
    // The payload is a JSON string holding the full path of the written file.
    EXPECT_EQ(json::parse_strict(answer->payload).as_string(), (test_downloads_folder() / "sync.pdf").string());
    EXPECT_EQ(read_file(test_downloads_folder() / "sync.pdf"), "ABC");
}

TEST_F(DispatchCommand, SetPairingDataStoresAnyValueNullIncluded) {
    // Values of each JSON kind, null included, are accepted, and the stored document must write
    // back as the same text.
    for (const char* data : {"null", R"({"properties":[{"id":"p"}],"inspections":[]})", "[1,2]", R"("text")"}) {
        SCOPED_TRACE(data);
        auto call = host.call("set_pairing_data", std::string(R"({"data":)") + data + "}");
        ASSERT_TRUE(call.answer);
        EXPECT_TRUE(call.answer->ok);
        // The command's own reply is JSON null whatever was stored.
        EXPECT_EQ(call.answer->payload, "null");
        EXPECT_EQ(json::write_in_order(host.state()->read()->bootstrap_data), data);
    }
    // Storing data leaves both transfer flags false.
    auto state = host.state()->read();
    EXPECT_FALSE(state->in_progress);
    EXPECT_FALSE(state->completed);
}

TEST_F(DispatchCommand, PairingCommandsAnswerThroughTheHook) {
    auto status = host.call("pairing_transfer_status");
    ASSERT_TRUE(status.answer);
    EXPECT_EQ(status.answer->payload, R"({"in_progress":false,"completed":false})");

    // This machine's own address lookup (no traffic is sent): either the link to its
    // default-route address or the lookup's text.
    auto info = host.call("pairing_info");
    ASSERT_TRUE(info.answer);
    // The code is read from the state so the expected link can include it.
    const std::string code = host.state()->read()->code;
    if (info.answer->ok) {
        auto reply = json::parse_strict(info.answer->payload).as_object();
        std::string address(reply.at("host").as_string());
        // The reply's members come in a fixed order: host, port, code, then the qr link built from
        // those same three values.
        EXPECT_EQ(info.answer->payload, R"({"host":")" + address + R"(","port":38651,"code":")" + code +
                                            R"(","qr":"edl://pair?host=)" + address + "&port=38651&code=" +
                                            code + R"("})");
    } else {
        EXPECT_EQ(info.answer->payload, "The Local IP Address wasn't available in the network interfaces list/table");
    }
}

TEST(DispatchCommandWithoutSetup, ReportsTheMissingState) {
    TestHost host;  // setup_app has not run
    auto call = host.call("import_revision");
    ASSERT_TRUE(call.answer);
    EXPECT_FALSE(call.answer->ok);
    // Only part of the text is checked: it must mention that the state is not managed.
    EXPECT_NE(call.answer->payload.find("state not managed"), std::string::npos);
}

}  // namespace
