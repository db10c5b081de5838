/*
 * Wraps a POSIX directory stream. FolderListing opens the folder once, next() walks its entries,
 * and metadata() looks an entry up through the same open handle. Callers filter names with
 * has_json_extension and print times with to_decimal.
 */
#include "host/imports_folder.hpp"

#include "base/os_error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quartela::host {

bool has_json_extension(std::string_view file_name) {
    std::size_t dot = file_name.rfind('.');
    // "a.json" passes, "a.JSON" and "json" do not, and ".json" alone has no extension because its
    // dot is at 0.
    if (dot == std::string_view::npos || dot == 0) return false;
    return file_name.substr(dot + 1) == "json";
}

FolderListing::FolderListing(const std::filesystem::path& folder) : folder_(folder) {
    dir_ = ::opendir(folder.c_str());
    if (dir_ == nullptr) base::throw_last_os_error();
}

FolderListing::~FolderListing() {
    if (dir_ != nullptr) ::closedir(dir_);
}

std::optional<std::string> FolderListing::next() {
    for (;;) {
        // readdir returns null both at the end and on failure, so errno is cleared first and is
        // the only way to tell the two apart.
        errno = 0;
        dirent* entry = ::readdir(dir_);
        if (entry == nullptr) {
            if (errno != 0) base::throw_last_os_error();
            return std::nullopt;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        return std::string(name);
    }
}

FolderListing::Metadata FolderListing::metadata(const std::string& name) const {
    struct stat info {};
    // Resolving the name against the listing's own descriptor looks it up in the listed folder,
    // whatever the working directory is.
    if (::fstatat(::dirfd(dir_), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        base::throw_last_os_error();
    }
    Metadata metadata;
    metadata.size = static_cast<std::uint64_t>(info.st_size);
    // Times before 1970 leave 0. Sub-millisecond nanoseconds are dropped: 5 s and 123,999,999 ns
    // give 5123.
    if (info.st_mtim.tv_sec >= 0) {
        metadata.modified_ms = static_cast<unsigned __int128>(info.st_mtim.tv_sec) * 1000u +
                               static_cast<unsigned>(info.st_mtim.tv_nsec / 1000000);
    }
    return metadata;
}

// std::to_string has no unsigned __int128 overload. Digits come out least significant first and
// are reversed: 120 gives "021", then "120".
std::string to_decimal(unsigned __int128 value) {
    if (value == 0) return "0";
    std::string digits;
    while (value != 0) {
        digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

}  // namespace quartela::host
