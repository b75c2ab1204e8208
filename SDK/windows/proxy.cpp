#include "SDK/proxy.h"

#include "SDK/parsers.h"
#include "debuglog/log.h"
#include "platform/windows/handles.h"

namespace trv {
namespace {

constexpr const char* kFunction = "GetProxy";
constexpr wchar_t kTestUrl[] = L"http://www.example.com/";

/// Takes over a text that WinHTTP has allocated.
std::string Take(wchar_t* text) {
    const os::Unique<void*, GlobalFree> owner{text};
    return text ? os::WideToUtf8(text) : "";
}

std::u16string ForLog(std::string_view text) {
    return FromUtf8(MaskCredentials(text));
}

std::string LookUp(HINTERNET session, std::string_view configurationUrl) {
    const std::wstring url = os::ToWide(configurationUrl);
    WINHTTP_AUTOPROXY_OPTIONS options{};
    options.fAutoLogonIfChallenged = TRUE;
    if (url.empty()) {
        options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    } else {
        options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = url.c_str();
    }

    WINHTTP_PROXY_INFO info{};
    if (!WinHttpGetProxyForUrl(session, kTestUrl, &options, &info)) {
        LOG_AS(kFunction, log::kInfo, "Failed to find proxy server info using auto detection (%d)",
               GetLastError());
        return {};
    }
    const std::string list = Take(info.lpszProxy), bypass = Take(info.lpszProxyBypass);
    if (!list.empty()) {
        LOG_AS(kFunction, log::kTrace,
               "Found proxy server info using auto detection (AccessType %d, Proxy %ls, ProxyBypass %ls)",
               info.dwAccessType, ForLog(list), ForLog(bypass));
    }
    return list;
}

}  // namespace

std::string FindProxyList() {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&settings)) {
        LOG_AS(kFunction, log::kInfo, "Failed to find IE Proxy Config for current user (%d)", GetLastError());
        return {};
    }
    const std::string url = Take(settings.lpszAutoConfigUrl), manual = Take(settings.lpszProxy),
                      bypass = Take(settings.lpszProxyBypass);
    LOG_AS(
        kFunction, log::kTrace,
        "Found IE Proxy Config for current user (AutoDetect %d, AutoConfigUrl %ls, Proxy %ls, ProxyBypass %ls)",
        settings.fAutoDetect, ForLog(url), ForLog(manual), ForLog(bypass));

    const os::HttpHandle session{WinHttpOpen(L"WinHTTP AutoProxy Sample/1.0", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)};
    if (!session)
        return {};
    if (!url.empty() || settings.fAutoDetect) {
        if (std::string list = LookUp(session.Get(), url); !list.empty())
            return list;
    }
    if (!manual.empty())
        LOG_AS(kFunction, log::kInfo, "Manual proxy found (Proxy %ls)", ForLog(manual));
    return manual;
}

}  // namespace trv
