/*
 * Saves a PDF sent by the page as a data URI. The base64 after the comma is decoded, the name is
 * cleaned, the Downloads folder is created if needed, and the file is written through
 * replace_file_contents. Every failure becomes a PdfSaveError carrying the French text the page
 * shows.
 */
#include "host/save_inspection_pdf.hpp"

#include "base/os_error.hpp"
#include "base/utf8.hpp"
#include "host/base64_decode.hpp"
#include "host/create_folders.hpp"
#include "host/replace_file.hpp"
#include "shell/app_paths.hpp"

namespace quartela::host {

namespace {

bool is_kept(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool is_utf8_continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

}  // namespace

std::string sanitize_pdf_file_name(std::string_view file_name) {
    std::string cleaned;
    cleaned.reserve(file_name.size() + 4);
    for (std::size_t i = 0; i < file_name.size();) {
        // Bytes are read as unsigned, so UTF-8 bytes (0x80 and above) never count as kept ASCII.
        auto c = static_cast<unsigned char>(file_name[i++]);
        if (is_kept(c)) {
            cleaned.push_back(static_cast<char>(c));
            continue;
        }
        // One "_" per character: a multi-byte UTF-8 character counts once.
        cleaned.push_back('_');
        // A lead byte at 0xC0 or above swallows the continuation bytes that follow: "é" (0xC3
        // 0xA9) gives one "_". A stray continuation byte gives its own "_".
        if (c >= 0xC0) {
            while (i < file_name.size() && is_utf8_continuation(static_cast<unsigned char>(file_name[i]))) ++i;
        }
    }
    // A lower-cased copy of the last four characters is checked, so "Report.PDF" is kept as it is
    // while "report" becomes "report.pdf".
    std::string ending = cleaned.size() >= 4 ? cleaned.substr(cleaned.size() - 4) : cleaned;
    for (auto& c : ending) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (ending != ".pdf") cleaned += ".pdf";
    return cleaned;
}

std::optional<std::filesystem::path> downloads_folder() {
    auto folder = shell::user_downloads_folder();
    if (folder.empty()) return std::nullopt;
    return folder;
}

std::string save_inspection_pdf(std::string_view file_name, std::string_view data_uri) {
    // Everything before the first comma, the media type included, is ignored.
    std::size_t comma = data_uri.find(',');
    if (comma == std::string_view::npos) throw PdfSaveError("Le contenu du PDF est invalide");

    std::string pdf;
    try {
        pdf = decode_base64(data_uri.substr(comma + 1));
    } catch (const Base64Error& error) {
        throw PdfSaveError(std::string("Décodage du PDF impossible : ") + error.what());
    }

    auto folder = downloads_folder();
    if (!folder) throw PdfSaveError("Dossier Téléchargements introuvable : unknown path");

    try {
        create_folders(*folder);
    } catch (const base::OsError& error) {
        throw PdfSaveError(std::string("Création du dossier impossible : ") + error.what());
    }

    const auto path = *folder / sanitize_pdf_file_name(file_name);
    try {
        replace_file_contents(path, pdf);
    } catch (const base::OsError& error) {
        throw PdfSaveError(std::string("Écriture du PDF impossible : ") + error.what());
    }
    // The path is returned as UTF-8 text, with bytes that are not valid UTF-8 replaced.
    return base::to_text_lossy(path.native());
}

}  // namespace quartela::host
