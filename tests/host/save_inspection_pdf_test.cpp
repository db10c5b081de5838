/*
 * Tests save_inspection_pdf and its helpers. sanitize_pdf_file_name turns a requested name into a
 * safe file name ending in a pdf extension. decode_base64 reads the base64 part of the data URI
 * strictly. The command writes the decoded bytes into downloads_folder() and answers with the
 * written path. Each refusal comes back as a French message prefixed to the helper's text, and the
 * tests check that a refused call leaves no downloads folder behind.
 */
#include "host/support/host_test_support.hpp"

#include "host/base64_decode.hpp"
#include "host/save_inspection_pdf.hpp"
#include "json/json_io.hpp"

#include <gtest/gtest.h>

using namespace quartela::host;
namespace json = quartela::json;
using namespace quartela::host::testing;
namespace fs = std::filesystem;

namespace {

TEST(SanitizePdfFileName, KeepsOnlyTheSafeSetAndEndsInPdf) {
    // Each character outside the kept set becomes one underscore, however many UTF-8 bytes it
    // takes, and spaces and both kinds of slash are replaced the same way. ".pdf" is appended
    // unless the name already ends in it in any letter case, and a trailing space or ".txt" after
    // it does not count.
    const std::pair<const char*, const char*> cases[] = {
        {"Quartela-entr\xC3\xA9" "e-2025-01-15-3f2a9c1e.pdf", "Quartela-entr_e-2025-01-15-3f2a9c1e.pdf"},
        {"Quartela-sortie-2025-01-15-3f2a9c1e.pdf", "Quartela-sortie-2025-01-15-3f2a9c1e.pdf"},
        {"Rapport.PDF", "Rapport.PDF"},
        {"rapport.Pdf", "rapport.Pdf"},
        {"rapport", "rapport.pdf"},
        {"rapport.pdf.txt", "rapport.pdf.txt.pdf"},
        {"a b/c\\d.pdf", "a_b_c_d.pdf"},
        {"../../etc/passwd", ".._.._etc_passwd.pdf"},
        {"", ".pdf"},
        {"pdf", "pdf.pdf"},
        {".pdf", ".pdf"},
        {"\xF0\x9F\x98\x80\xE2\x82\xAC.pdf", "__.pdf"},
        {"x.pdf ", "x.pdf_.pdf"},
    };
    for (const auto& [wished, written] : cases) EXPECT_EQ(sanitize_pdf_file_name(wished), written) << wished;
}

TEST(DecodeBase64, DecodesCanonicalPaddedText) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"QQ==", "A"}, {"QUI=", "AB"}, {"QUJD", "ABC"}, {"QUJDRA==", "ABCD"},
        {"JVBERi0xLjQK", "%PDF-1.4\n"}, {"+/+/", "\xFB\xFF\xBF"},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(decode_base64(text), bytes) << text;
}

TEST(DecodeBase64, ReportsEachKindOfError) {
    // Bytes outside the alphabet, newlines and spaces included, are reported by value and offset,
    // and so is an "=" that is not part of the final padding. A length that leaves one spare
    // symbol is a length error, and two or three spare symbols without "=" give a padding error. A
    // last symbol with leftover bits set is refused as non-canonical.
    const std::pair<const char*, const char*> cases[] = {
        {"QUJD\nREVG", "Invalid symbol 10, offset 4."},
        {"QUJD\n", "Invalid symbol 10, offset 4."},
        {"QUJDREVG\r\n", "Invalid symbol 13, offset 8."},
        {"QU JD", "Invalid symbol 32, offset 2."},
        {"QUJD-A==", "Invalid symbol 45, offset 4."},
        {"QQ==QUJD", "Invalid symbol 61, offset 2."},
        {"QUJD=", "Invalid symbol 61, offset 4."},
        {"QUJD====", "Invalid symbol 61, offset 4."},
        {"Q===", "Invalid symbol 61, offset 1."},
        {"QQ=A", "Invalid symbol 61, offset 2."},
        {"Q", "Invalid input length: 1"},
        {"QUJDR", "Invalid input length: 5"},
        {"QQ", "Invalid padding"},
        {"QUI", "Invalid padding"},
        {"QQ=", "Invalid padding"},
        {"QR==", "Invalid last symbol 82, offset 1."},
        {"QUJ=", "Invalid last symbol 74, offset 2."},
        {"QUJDRB==", "Invalid last symbol 66, offset 5."},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            decode_base64(text);
            ADD_FAILURE() << "decoded";
        } catch (const Base64Error& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

class SaveInspectionPdf : public ::testing::Test {
protected:
    // The folder is cleared both before and after each test, so every test starts without a
    // downloads folder and leaves none.
    void SetUp() override { fs::remove_all(downloads); }
    void TearDown() override { fs::remove_all(downloads); }

    // write_string keeps names and URIs with quotes or non-ASCII bytes valid JSON; answer.value()
    // throws if the command gave no answer.
    Answer save(const std::string& filename, const std::string& data_uri) {
        std::string args = "{\"filename\":";
        json::write_string(filename, args);
        args += ",\"dataUri\":";
        json::write_string(data_uri, args);
        args += "}";
        auto call = host.call("save_inspection_pdf", args);
        EXPECT_TRUE(call.handled);
        return call.answer.value();
    }

    TestHost host;
    const fs::path downloads = test_downloads_folder();
};

TEST_F(SaveInspectionPdf, WritesTheDecodedFileIntoDownloadsAndAnswersItsPath) {
    // Downloads resolve to the test folder, so every file written here lands there.
    EXPECT_EQ(downloads_folder(), downloads);
    // The media type and the parameters before the comma do not matter; only the part after the
    // comma is decoded.
    const std::string uri = "data:application/pdf;filename=generated.pdf;base64,JVBERi0xLjQK";
    auto answer = save("Quartela-entr\xC3\xA9" "e-2025-01-15-3f2a9c1e.pdf", uri);
    ASSERT_TRUE(answer.ok) << answer.payload;
    const fs::path written = downloads / "Quartela-entr_e-2025-01-15-3f2a9c1e.pdf";
    EXPECT_EQ(json::parse_strict(answer.payload).as_string(), written.string());
    EXPECT_EQ(read_file(written), "%PDF-1.4\n");

    // The same name again replaces the file; nothing else is left in the folder.
    EXPECT_TRUE(save("Quartela-entr\xC3\xA9" "e-2025-01-15-3f2a9c1e.pdf", "data:application/pdf;base64,QUJD").ok);
    EXPECT_EQ(read_file(written), "ABC");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(downloads)) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST_F(SaveInspectionPdf, EmptyBase64WritesAnEmptyFileAndAnEmptyNameBecomesDotPdf) {
    // An empty base64 part decodes to zero bytes, and the file is still written.
    auto answer = save("", "data:application/pdf;base64,");
    ASSERT_TRUE(answer.ok) << answer.payload;
    EXPECT_EQ(json::parse_strict(answer.payload).as_string(), (downloads / ".pdf").string());
    EXPECT_EQ(read_file(downloads / ".pdf"), "");
}

TEST_F(SaveInspectionPdf, RefusesBadContentBeforeTouchingAnything) {
    const std::pair<std::string, std::string> cases[] = {
        {"application/pdf;base64 JVBERi0xLjQK", "Le contenu du PDF est invalide"},
        {"", "Le contenu du PDF est invalide"},
        {"data:application/pdf;base64,JVBE\nRi0xLjQK", "Décodage du PDF impossible : Invalid symbol 10, offset 4."},
        {"data:,QUJDR", "Décodage du PDF impossible : Invalid input length: 5"},
        {"data:,QR==", "Décodage du PDF impossible : Invalid last symbol 82, offset 1."},
        {"data:,QQ", "Décodage du PDF impossible : Invalid padding"},
        {"data:,QUJD,QUJD", "Décodage du PDF impossible : Invalid symbol 44, offset 4."},
    };
    for (const auto& [uri, text] : cases) {
        SCOPED_TRACE(uri);
        auto answer = save("rapport.pdf", uri);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.payload, text);
        EXPECT_FALSE(fs::exists(downloads));
    }
}

TEST_F(SaveInspectionPdf, ReportsFolderAndWriteFailuresWithTheSystemText) {
    // Downloads is a file: the folder cannot be made.
    fs::create_directories(downloads.parent_path());
    write_file(downloads, "not a folder");
    auto blocked = save("rapport.pdf", "data:,QUJD");
    EXPECT_FALSE(blocked.ok);
    EXPECT_EQ(blocked.payload, "Création du dossier impossible : File exists (os error 17)");
    fs::remove(downloads);

    // A folder stands where the file would go.
    fs::create_directories(downloads / "rapport.pdf");
    auto occupied = save("rapport.pdf", "data:,QUJD");
    EXPECT_FALSE(occupied.ok);
    EXPECT_EQ(occupied.payload, "Écriture du PDF impossible : Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(downloads / "rapport.pdf"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(downloads)) ++entries;
    EXPECT_EQ(entries, 1u);  // no temporary file left beside it
}

}  // namespace
