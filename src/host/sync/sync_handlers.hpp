// The three routes' handlers: health, bootstrap and upload.
#pragma once

#include "host/pairing_state.hpp"
#include "host/sync/bootstrap_query.hpp"
#include "host/sync/reply.hpp"
#include "host/sync/sync_envelope.hpp"
#include "shell/runtime.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>

namespace quartela::host::sync {

inline constexpr std::string_view SYNC_PROTOCOL_TAG = "quartela-local-sync-v1";
inline constexpr std::string_view CODE_REFUSAL_TEXT = "Code de jumelage invalide";
// 200 with SYNC_PROTOCOL_TAG; takes no lock.
Reply handle_health();

// Under the write lock: the code must match byte for byte (401 otherwise); then the transfer
// is marked in progress and the bootstrap document is answered as {"data":…}.
boost::asio::awaitable<Reply> handle_bootstrap(host::SharedPairingState state, BootstrapQuery query);

// Under the write lock from the code check to the new code: stores the envelope as one
// ImportPacket file in the imports folder, draws a new code, marks the transfer completed and
// answers {"packetId":…,"received":true}. 401 on a wrong code, 400 when the packet cannot be
// written as JSON, 500 with the system's text when the file cannot be written; on every
// failure the state stays as it was.
// The file is written on the runtime's blocking pool, beside its final name, then renamed
// over it: a crash never leaves a partial upload. The packet is written into `buffer`'s
// memory (the request body, no longer needed).
boost::asio::awaitable<Reply> handle_sync(host::SharedPairingState state, shell::Runtime& runtime,
                                          SyncEnvelope envelope, std::string buffer = {});

}  // namespace quartela::host::sync
