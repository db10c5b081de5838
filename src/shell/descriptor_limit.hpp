// The process's limit on open descriptors.
#pragma once

namespace quartela::shell {

// Raises the soft limit on open descriptors to the hard limit. A desktop session's soft
// limit (often 1024) is a compatibility default for programs that use select(); this one
// does not, and its database, files, web view and sync server all draw on the same count.
// A failure leaves the limit as it was.
void raise_descriptor_limit();

}  // namespace quartela::shell
