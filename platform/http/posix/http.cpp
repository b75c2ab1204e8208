#include "platform/http/http.h"

#include <curl/curl.h>

#include "platform/files.h"
#include "platform/posix/stand_in.h"

namespace trv::os {
namespace {

/// libcurl cannot wait on an Event, so it is interrupted this often.
constexpr int kCancelCheckMs = 20;

CURL* NewEasyHandle() {
    static const CURLcode started = curl_global_init(CURL_GLOBAL_DEFAULT);
    return started == CURLE_OK ? curl_easy_init() : nullptr;
}

class Exchange {
public:
    explicit Exchange(const HttpRequest& request) : m_maxBodyBytes(request.maxBodyBytes) {
        Set(CURLOPT_URL, request.url.c_str());
        Set(CURLOPT_USERAGENT, request.agent.c_str());
        Set(CURLOPT_PROTOCOLS_STR, "http,https");
        Set(CURLOPT_NOSIGNAL, 1L);
        Set(CURLOPT_CONNECTTIMEOUT_MS, long{kHttpSilenceMs});
        Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        Set(CURLOPT_LOW_SPEED_TIME, long{kHttpSilenceMs / 1000});
        Set(CURLOPT_WRITEFUNCTION, &Exchange::TakeBody);
        Set(CURLOPT_WRITEDATA, this);
        // As on Windows, a redirection never leads from HTTPS to HTTP.
        Set(CURLOPT_FOLLOWLOCATION, 1L);
        Set(CURLOPT_MAXREDIRS, 10L);
        Set(CURLOPT_REDIR_PROTOCOLS_STR, FindNoCase(request.url, "https:") == 0 ? "https" : "http,https");
        if (!request.proxy.empty())
            Set(CURLOPT_PROXY, request.proxy.c_str());
        if (const std::string trusted = StandInPath("certificates.pem"); PathExists(trusted))
            Set(CURLOPT_CAINFO, trusted.c_str());
    }

    template <class Value>
    void Set(CURLoption option, Value value) {
        curl_easy_setopt(m_easy.Get(), option, value);
    }

    void SetHeader(const std::string& line) {
        m_headers.Reset(curl_slist_append(nullptr, line.c_str()));
        Set(CURLOPT_HTTPHEADER, m_headers.Get());
    }

    /// `unanswered` is the failure to report when no answer began.
    HttpResult Run(Event& cancel, HttpFailure unanswered) {
        const Unique<CURLM*, curl_multi_cleanup> multi{curl_multi_init()};
        if (!m_easy || curl_multi_add_handle(multi.Get(), m_easy.Get()) != CURLM_OK)
            return {HttpFailure::Session, CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT)};
        const CURLcode code = Transfer(multi.Get(), cancel);
        ReadHeaders();
        curl_multi_remove_handle(multi.Get(), m_easy.Get());

        if (code != CURLE_OK) {
            if (m_result.failure == HttpFailure::None)
                m_result.failure = m_result.status || !m_result.body.empty() ? HttpFailure::Read : unanswered;
            m_result.error = code;
            m_result.errorText = curl_easy_strerror(code);
        }
        return std::move(m_result);
    }

private:
    static CURLcode Transfer(CURLM* multi, Event& cancel) {
        const uint32_t start = TickCount();
        for (int count = 0; !cancel.Wait(0); curl_multi_poll(multi, nullptr, 0, kCancelCheckMs, nullptr)) {
            if (curl_multi_perform(multi, &count) != CURLM_OK)
                return CURLE_FAILED_INIT;
            if (const CURLMsg* finished = curl_multi_info_read(multi, &count))
                return finished->data.result;
            if (TickCount() - start >= kHttpExchangeMs)
                return CURLE_OPERATION_TIMEDOUT;
        }
        return CURLE_ABORTED_BY_CALLBACK;
    }

    void ReadHeaders() {
        long status = 0;
        curl_easy_getinfo(m_easy.Get(), CURLINFO_RESPONSE_CODE, &status);
        m_result.status = static_cast<int>(status);
        curl_off_t length = -1;
        curl_easy_getinfo(m_easy.Get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0)
            m_result.contentLength = length;
    }

    static size_t TakeBody(char* data, size_t, size_t size, void* context) {
        Exchange& self = *static_cast<Exchange*>(context);
        const size_t room = self.m_maxBodyBytes - self.m_result.body.size();
        self.m_result.body.append(data, std::min(size, room));
        if (size <= room)
            return size;
        self.m_result.failure = HttpFailure::TooLarge;
        return 0;
    }

    Unique<curl_slist*, curl_slist_free_all> m_headers;
    Unique<CURL*, curl_easy_cleanup> m_easy{NewEasyHandle()};
    size_t m_maxBodyBytes;
    HttpResult m_result;
};

}  // namespace

HttpResult HttpDownload(const HttpRequest& request, HttpCache cache, Event& cancel) {
    // libcurl would guess a missing scheme.
    if (!IsHttpUrl(request.url))
        return {HttpFailure::OpenRequest, CURLE_UNSUPPORTED_PROTOCOL};
    Exchange exchange{request};
    exchange.Set(CURLOPT_HTTP09_ALLOWED, 1L);
    if (cache == HttpCache::Reload)
        exchange.SetHeader("Pragma: no-cache");
    return exchange.Run(cancel, HttpFailure::OpenRequest);
}

HttpResult HttpCallService(const HttpRequest& request, const HttpServiceCall& call, Event& cancel) {
    Exchange exchange{request};
    exchange.Set(CURLOPT_PROTOCOLS_STR, "https");
    // An empty text keeps libcurl from taking a proxy from the environment.
    exchange.Set(CURLOPT_PROXY, request.proxy.c_str());
    if (!call.userName.empty()) {
        exchange.Set(CURLOPT_HTTPAUTH, CURLAUTH_ANY);
        exchange.Set(CURLOPT_USERNAME, call.userName.c_str());
        exchange.Set(CURLOPT_PASSWORD, call.password.c_str());
    }
    if (!call.body.empty()) {
        exchange.SetHeader(call.header);
        exchange.Set(CURLOPT_POSTFIELDSIZE, static_cast<long>(call.body.size()));
        exchange.Set(CURLOPT_POSTFIELDS, call.body.data());
    }
    return exchange.Run(cancel, HttpFailure::Send);
}

}  // namespace trv::os
