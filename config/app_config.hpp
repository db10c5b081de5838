// The program's identity, its one window and its package information: fixed at build time.
// The build reads the identity and package constants below (one `std::string_view` per line)
// for the project version, the Debian package, the desktop entry and the metadata
// (cmake/identity.cmake), so each is written here only.
#pragma once

#include <string_view>

namespace quartela::config {

inline constexpr std::string_view kProductName = "Quartela";
inline constexpr std::string_view kVersion = "0.1.0";
// Reverse-domain identifier; the per-user folders are named after it.
inline constexpr std::string_view kIdentifier = "fr.ombrix.quartela";

struct WindowConfig {
    std::string_view label;
    std::string_view page;
    std::string_view title;
    int width, height;
    int min_width, min_height;
    bool resizable, maximizable;
};

inline constexpr WindowConfig kMainWindow{
    "main", "index.html", "Quartela", 1180, 820, 820, 600, true, true};

struct PackageInfo {
    std::string_view name, version, authors, description, short_name;
};

inline constexpr std::string_view kAuthors = "Ombrix";
inline constexpr std::string_view kDescription = "Quartela — application d'états des lieux";
inline constexpr std::string_view kShortName = "quartela";

inline constexpr PackageInfo kPackage{kProductName, kVersion, kAuthors, kDescription, kShortName};

// The custom URI scheme that serves the stored page; the only origin the bridge answers.
inline constexpr std::string_view kScheme = "quartela";
inline constexpr std::string_view kPageUrl = "quartela://localhost/index.html";

}  // namespace quartela::config
