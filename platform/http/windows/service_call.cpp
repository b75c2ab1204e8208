// WinHTTP, used asynchronously: that is the only way in which it lets a request be given up.

#include <algorithm>

#include "platform/http/http.h"
#include "platform/windows/handles.h"

namespace trv::os {
namespace {

/// All that WinHTTP may still touch after a request was given up. It goes with the request's last
/// notification.
struct Pending {
    Event completed;
    DWORD error = 0;
    DWORD count = 0;
    std::string body;
    char buffer[4096];
};

void CALLBACK OnNotification(HINTERNET, DWORD_PTR context, DWORD status, void* information, DWORD length) {
    auto* pending = reinterpret_cast<Pending*>(context);
    if (!pending)
        return;
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
        delete pending;
        return;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        pending->error = static_cast<WINHTTP_ASYNC_RESULT*>(information)->dwError;
        break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
        pending->count = *static_cast<DWORD*>(information);
        break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        pending->count = length;
        break;
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        break;
    default:
        return;
    }
    pending->completed.Set();
}

class ServiceCall {
public:
    explicit ServiceCall(Event& cancel) : m_cancel(cancel) {}

    HttpResult Run(const HttpRequest& request, const HttpServiceCall& call) {
        if (Open(request, call.body.empty() ? L"GET" : L"POST") && SetCredentials(call) && Send(call))
            Read(request.maxBodyBytes);
        return std::move(m_result);
    }

private:
    bool Open(const HttpRequest& request, const wchar_t* verb) {
        const std::wstring proxy = ToWide(request.proxy);
        m_session.Reset(
            WinHttpOpen(ToWide(request.agent).c_str(),
                        proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                        proxy.empty() ? nullptr : proxy.c_str(), nullptr, WINHTTP_FLAG_ASYNC));
        constexpr int kSilence = kHttpSilenceMs;
        if (!m_session || !WinHttpSetTimeouts(m_session.Get(), kSilence, kSilence, kSilence, kSilence))
            return Fail(HttpFailure::Session);

        const std::wstring url = ToWide(request.url);
        URL_COMPONENTS parts{.dwStructSize = sizeof parts, .dwHostNameLength = 1, .dwUrlPathLength = 1};
        if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts))
            return Fail(HttpFailure::Connect);
        const std::wstring host{parts.lpszHostName, parts.dwHostNameLength};
        m_connection.Reset(WinHttpConnect(m_session.Get(), host.c_str(), parts.nPort, 0));
        if (!m_connection)
            return Fail(HttpFailure::Connect);

        // The path points into the URL, so it runs on through the query.
        m_request.Reset(WinHttpOpenRequest(m_connection.Get(), verb, parts.lpszUrlPath, nullptr, nullptr,
                                           nullptr, WINHTTP_FLAG_SECURE));
        return (m_request && AttachPending()) || Fail(HttpFailure::OpenRequest);
    }

    bool AttachPending() {
        auto pending = std::make_unique<Pending>();
        auto context = reinterpret_cast<DWORD_PTR>(pending.get());
        if (WinHttpSetStatusCallback(m_request.Get(), OnNotification, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS,
                                     0) == WINHTTP_INVALID_STATUS_CALLBACK ||
            !WinHttpSetOption(m_request.Get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context))
            return false;
        m_pending = pending.release();
        return true;
    }

    bool SetCredentials(const HttpServiceCall& call) {
        const auto set = [this](DWORD option, const std::string& text, HttpFailure failure) {
            std::wstring value = ToWide(text);
            return value.empty() ||
                   WinHttpSetOption(m_request.Get(), option, value.data(), static_cast<DWORD>(value.size())) ||
                   Fail(failure);
        };
        return set(WINHTTP_OPTION_USERNAME, call.userName, HttpFailure::UserName) &&
               set(WINHTTP_OPTION_PASSWORD, call.password, HttpFailure::Password);
    }

    bool Send(const HttpServiceCall& call) {
        const std::wstring header = ToWide(call.header);
        m_pending->body = call.body;
        const auto size = static_cast<DWORD>(call.body.size());
        if (!Await(
                WinHttpSendRequest(m_request.Get(), header.empty() ? nullptr : header.c_str(),
                                   static_cast<DWORD>(header.size()), size ? m_pending->body.data() : nullptr,
                                   size, size, reinterpret_cast<DWORD_PTR>(m_pending)),
                HttpFailure::Send) ||
            !Await(WinHttpReceiveResponse(m_request.Get(), nullptr), HttpFailure::Receive))
            return false;

        DWORD status = 0;
        DWORD statusSize = sizeof status;
        if (!WinHttpQueryHeaders(m_request.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 nullptr, &status, &statusSize, nullptr))
            return Fail(HttpFailure::Receive);
        m_result.status = static_cast<int>(status);
        return true;
    }

    bool Read(size_t maxBodyBytes) {
        while (Await(WinHttpQueryDataAvailable(m_request.Get(), nullptr), HttpFailure::QueryData)) {
            if (m_pending->count == 0)
                return true;
            const size_t room = maxBodyBytes - m_result.body.size();
            if (room == 0)
                return Fail(HttpFailure::TooLarge, ERROR_INSUFFICIENT_BUFFER);
            const size_t size = std::min({size_t{m_pending->count}, room, sizeof m_pending->buffer});
            if (!Await(WinHttpReadData(m_request.Get(), m_pending->buffer, static_cast<DWORD>(size), nullptr),
                       HttpFailure::Read))
                break;
            m_result.body.append(m_pending->buffer, m_pending->count);
        }
        return false;
    }

    /// Waits for the end of the operation that was just started.
    bool Await(bool started, HttpFailure failure) {
        if (!started)
            return Fail(failure);
        const uint32_t left = kHttpExchangeMs - std::min(TickCount() - m_start, kHttpExchangeMs);
        const auto woken = WaitAny({&m_cancel, &m_pending->completed}, left);
        if (woken != 1u)
            return Fail(failure, woken ? ERROR_WINHTTP_OPERATION_CANCELLED : ERROR_WINHTTP_TIMEOUT);
        return m_pending->error == 0 || Fail(failure, m_pending->error);
    }

    bool Fail(HttpFailure failure, DWORD error = GetLastError()) {
        m_result.failure = failure;
        m_result.error = static_cast<int>(error);
        return false;
    }

    Event& m_cancel;
    const uint32_t m_start = TickCount();
    HttpHandle m_session;
    HttpHandle m_connection;
    HttpHandle m_request;
    Pending* m_pending = nullptr;
    HttpResult m_result;
};

}  // namespace

HttpResult HttpCallService(const HttpRequest& request, const HttpServiceCall& call, Event& cancel) {
    return ServiceCall{cancel}.Run(request, call);
}

}  // namespace trv::os
