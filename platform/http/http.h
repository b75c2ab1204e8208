#pragma once

// HTTP and HTTPS. Server certificates are always checked; the stand-in PC trusts those of its
// certificates.pem when it has that file. Every call has a time-out, and ends early when its `cancel` event,
// a manual-reset one, is set.

#include <optional>
#include <string>

#include "platform/event.h"
#include "platform/text.h"

namespace trv::os {

/// How long a server may stay silent, and how long a whole exchange may take.
constexpr uint32_t kHttpSilenceMs = 30'000;
constexpr uint32_t kHttpExchangeMs = 300'000;

struct HttpRequest {
    std::string url;
    std::string agent;
    std::string proxy;
    size_t maxBodyBytes = 0;
};

/// Where an exchange failed. libcurl does not tell all of these apart.
enum class HttpFailure {
    None,
    Session,
    Connect,
    OpenRequest,
    UserName,
    Password,
    Send,
    Receive,
    Headers,
    QueryData,
    Read,
    TooLarge,
};

struct HttpResult {
    HttpFailure failure = HttpFailure::None;
    int error = 0;  ///< The code of the system's HTTP library.
    std::string errorText;

    int status = 0;
    std::optional<uint64_t> contentLength;
    std::string body;  ///< What has arrived, also after a failure; never more than `maxBodyBytes`.
};

inline bool IsHttpUrl(std::string_view url) {
    return EqualsNoCase(url.substr(0, 7), "http://") || EqualsNoCase(url.substr(0, 8), "https://");
}

enum class HttpCache { Allowed, Reload };

/// A GET through WinINet or libcurl. Without a proxy the system's own proxy settings apply. A server that
/// sends no headers at all, as a daytime server does, has its whole answer taken as the body. Whatever goes
/// wrong before the answer begins is HttpFailure::OpenRequest.
HttpResult HttpDownload(const HttpRequest& request, HttpCache cache, Event& cancel);

struct HttpServiceCall {
    /// Given to a server that asks for them.
    std::string userName;
    std::string password;
    /// A header line and a body make the call a POST.
    std::string header;
    std::string body;
};

/// An HTTPS request through WinHTTP or libcurl. Without a proxy it goes straight to the server.
HttpResult HttpCallService(const HttpRequest& request, const HttpServiceCall& call, Event& cancel);

}  // namespace trv::os
