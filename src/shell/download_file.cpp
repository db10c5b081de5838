#include "shell/download_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace quartela::shell {

std::string download_file_name(std::string_view suggested) {
    if (auto slash = suggested.find_last_of('/'); slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
    while (!suggested.empty() && suggested.front() == '.') suggested.remove_prefix(1);
    return suggested.empty() ? std::string("download") : std::string(suggested);
}

namespace {

// "name.ext" → "name (n).ext"; a name without extension gets the number at its end.
std::string numbered(const std::string& name, int n) {
    auto dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) dot = name.size();
    return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

}  // namespace

std::filesystem::path reserve_download_file(const std::filesystem::path& folder, std::string_view suggested) {
    std::filesystem::create_directories(folder);
    const std::string name = download_file_name(suggested);
    for (int n = 0;; ++n) {
        std::filesystem::path candidate = folder / (n == 0 ? name : numbered(name, n));
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST) throw std::system_error(errno, std::generic_category(), candidate.string());
    }
}

}  // namespace quartela::shell
