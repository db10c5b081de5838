// How the program reports that it cannot start: one line on standard error and exit status 101.
// Header only, so that the launcher (which loads no library of ours) uses it too.
#pragma once

#include <cstdio>
#include <string_view>

namespace quartela::base {

inline constexpr int kStartupFailureStatus = 101;

// Writes "Erreur au démarrage de l'application Quartela: <reason>" and a line feed on standard
// error; gives kStartupFailureStatus.
inline int report_startup_failure(std::string_view reason) {
    std::fprintf(stderr, "Erreur au démarrage de l'application Quartela: %.*s\n", static_cast<int>(reason.size()),
                 reason.data());
    return kStartupFailureStatus;
}

}  // namespace quartela::base
