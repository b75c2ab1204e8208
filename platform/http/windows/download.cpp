// WinINet. Its header clashes with that of WinHTTP, hence the two files.

#include <algorithm>
#include <cwchar>
#include <mutex>

#include "platform/http/http.h"
#include "platform/thread.h"
#include "platform/windows/win32.h"

#include <wininet.h>

namespace trv::os {
namespace {

using InternetHandle = Unique<HINTERNET, InternetCloseHandle>;

constexpr uint32_t kWindDownMs = 1000;

/// The server's last words if there were any, else the system's text for the error.
std::string ErrorText(DWORD error) {
    wchar_t text[512]{};
    DWORD responseError = 0;
    DWORD length = std::size(text) - 1;
    if (!InternetGetLastResponseInfoW(&responseError, text, &length) || length == 0) {
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE |
                           FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                       GetModuleHandleW(L"wininet.dll"), error, 0, text, std::size(text) - 1, nullptr);
    }
    return WideToUtf8(text);
}

std::optional<uint64_t> NumericHeader(HINTERNET file, DWORD header) {
    wchar_t text[32]{};
    DWORD size = sizeof text - sizeof(wchar_t);
    if (!HttpQueryInfoW(file, header, text, &size, nullptr))
        return std::nullopt;
    return std::wcstoull(text, nullptr, 10);
}

// The calls of WinINet block, and the way to end one early is to close its handle from another thread. So
// they run on a thread of their own while the caller watches the clock and the cancel event.
class Download : public std::enable_shared_from_this<Download> {
public:
    HttpResult Run(const HttpRequest& request, HttpCache cache, Event& cancel) {
        const std::wstring proxy = ToWide(request.proxy);
        m_session.Reset(InternetOpenW(ToWide(request.agent).c_str(),
                                      proxy.empty() ? INTERNET_OPEN_TYPE_PRECONFIG : INTERNET_OPEN_TYPE_PROXY,
                                      proxy.empty() ? nullptr : proxy.c_str(), nullptr, 0));
        if (!m_session) {
            Fail(HttpFailure::Session);
            return m_result;
        }
        for (const DWORD option :
             {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
            DWORD milliseconds = kHttpSilenceMs;
            InternetSetOptionW(m_session.Get(), option, &milliseconds, sizeof milliseconds);
        }

        // Nobody joins the thread: it owns all that it touches, and may outlive this call until its time-out.
        const bool started =
            StartDetachedThread([self = shared_from_this(), session = m_session.Get(), request, cache] {
                if (const HINTERNET file = self->Open(session, request.url, cache))
                    self->Read(file, request.maxBodyBytes);
                self->m_done.Set();
            });
        if (!started) {
            Close();
            return {HttpFailure::Session, ERROR_NOT_ENOUGH_MEMORY};
        }
        const auto woken = WaitAny({&m_done, &cancel}, kHttpExchangeMs);
        Close();
        // Not every call is ended that way.
        if (!m_done.Wait(kWindDownMs))
            return {HttpFailure::OpenRequest,
                    woken ? ERROR_INTERNET_OPERATION_CANCELLED : ERROR_INTERNET_TIMEOUT};
        return std::move(m_result);
    }

private:
    HINTERNET Open(HINTERNET session, const std::string& url, HttpCache cache) {
        const DWORD flags = INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_CACHE_WRITE |
                            (cache == HttpCache::Reload ? INTERNET_FLAG_RELOAD : 0);
        InternetHandle file{InternetOpenUrlW(session, ToWide(url).c_str(), nullptr, 0, flags, 0)};
        const DWORD error = file ? ERROR_INTERNET_OPERATION_CANCELLED : GetLastError();
        const std::lock_guard lock{m_mutex};
        if (file && m_session)
            m_file = std::move(file);
        else
            Fail(HttpFailure::OpenRequest, error);
        return m_file.Get();
    }

    void Read(HINTERNET file, size_t maxBodyBytes) {
        const auto status = NumericHeader(file, HTTP_QUERY_STATUS_CODE);
        if (!status)
            return Fail(HttpFailure::Headers);
        m_result.status = static_cast<int>(*status);
        m_result.contentLength = NumericHeader(file, HTTP_QUERY_CONTENT_LENGTH);

        char buffer[8192];
        for (DWORD available = 0, count = 0;;) {
            // A read waits until its buffer is full, and loses what it had when the connection then breaks.
            if (!InternetQueryDataAvailable(file, &available, 0, 0) ||
                !InternetReadFile(file, buffer, std::clamp<DWORD>(available, 1, sizeof buffer), &count))
                return Fail(HttpFailure::Read);
            if (count == 0)
                break;
            const size_t room = maxBodyBytes - m_result.body.size();
            m_result.body.append(buffer, std::min<size_t>(count, room));
            if (count > room)
                return Fail(HttpFailure::TooLarge, ERROR_INSUFFICIENT_BUFFER);
        }
        // WinINet takes a connection that ends too early for the end of the file.
        if (m_result.body.size() < m_result.contentLength.value_or(0))
            Fail(HttpFailure::Read, ERROR_INTERNET_CONNECTION_ABORTED);
    }

    void Close() {
        const std::lock_guard lock{m_mutex};
        m_file.Reset();
        m_session.Reset();
    }

    void Fail(HttpFailure failure, DWORD error = GetLastError()) {
        m_result.failure = failure;
        m_result.error = static_cast<int>(error);
        m_result.errorText = ErrorText(error);
    }

    Event m_done{Event::ManualReset};
    std::mutex m_mutex;
    InternetHandle m_session;
    InternetHandle m_file;
    HttpResult m_result;
};

}  // namespace

HttpResult HttpDownload(const HttpRequest& request, HttpCache cache, Event& cancel) {
    // WinINet would also open files and FTP sites.
    if (!IsHttpUrl(request.url))
        return {HttpFailure::OpenRequest, ERROR_INTERNET_UNRECOGNIZED_SCHEME};
    if (cancel.Wait(0))
        return {HttpFailure::OpenRequest, ERROR_INTERNET_OPERATION_CANCELLED};
    return std::make_shared<Download>()->Run(request, cache, cancel);
}

}  // namespace trv::os
