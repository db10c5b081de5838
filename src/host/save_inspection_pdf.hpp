// `save_inspection_pdf`: writes a PDF data URI into the user's Downloads folder.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quartela::host {

class PdfSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every character but ASCII letters, digits, "-", "." and "_" becomes one "_"; ".pdf" is
// appended unless the name already ends in it (ASCII letters compared case-insensitively).
std::string sanitize_pdf_file_name(std::string_view file_name);

// The current user's Downloads folder, or nothing when it cannot be told.
std::optional<std::filesystem::path> downloads_folder();

// Decodes the base64 after the first comma of `data_uri`, writes it to the Downloads folder
// under the cleaned `file_name` (creating the folder, replacing a file of that name) and
// returns the written path as text. Throws PdfSaveError with the text the page shows.
std::string save_inspection_pdf(std::string_view file_name, std::string_view data_uri);

}  // namespace quartela::host
