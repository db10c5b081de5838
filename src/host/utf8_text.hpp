// Bytes shown as text: every maximal invalid UTF-8 subsequence becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace quartela::host {

std::string to_text_lossy(std::string_view bytes);

}  // namespace quartela::host
