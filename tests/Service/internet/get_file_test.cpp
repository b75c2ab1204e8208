// Downloads through the settings' proxy, against a server on the loopback interface.

#include <httplib.h>

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "Service/core/internet.h"
#include "tests/support/test_pc.h"

namespace trv::test {
namespace {

class GetFile : public testing::Test {
protected:
    GetFile() {
        server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            ++requests;
            lastTarget = request.target;
            Serve(request.path, response);
        });
        port = server.bind_to_any_port("127.0.0.1");
        // Bound means listening already: connections wait for the accept loop.
        thread = std::thread{[this] { server.listen_after_bind(); }};
    }
    ~GetFile() override {
        server.stop();
        thread.join();
    }

    static void Serve(const std::string& path, httplib::Response& response) {
        if (path.ends_with("/file")) {
            response.set_content(std::string(1000, 'x') + "end", "application/octet-stream");
        } else if (path.ends_with("/short")) {
            // 500 bytes of the 1000 that were announced, and then the connection breaks.
            response.set_content_provider(1000, "application/octet-stream",
                                          [](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset > 0)
                                                  return false;
                                              sink.write(std::string(500, 's').data(), 500);
                                              return true;
                                          });
        } else if (path.ends_with("/large")) {
            response.set_content(std::string(internet::kMaxFileBytes + 1, 'L'), "application/octet-stream");
        } else {
            response.status = 404;
            response.set_content("not here", "text/plain");
        }
    }

    std::string Url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port) + std::string{path};
    }

    TestPc pc;
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::atomic<int> requests{0};
    std::string lastTarget;
};

TEST_F(GetFile, TakesTheWholeBodyOfA200AndNothingElse) {
    struct Case {
        std::string url;
        bool got;
        int requests;
    };
    const Case cases[] = {
        {Url("/file"), true, 1},
        {Url("/missing"), false, 1},
        {Url("/short"), false, 1},
        {Url("/large"), false, 1},
        {"ftp://127.0.0.1:" + std::to_string(port) + "/file", false, 0},
        {"file:///etc/hostname", false, 0},
        {"127.0.0.1:" + std::to_string(port) + "/file", false, 0},
    };
    for (const auto& [url, got, count] : cases) {
        requests = 0;
        std::string data = "before";
        EXPECT_EQ(internet::GetFile(url, data), got) << url;
        EXPECT_EQ(requests, count) << url;
        if (got) {
            EXPECT_EQ(data, std::string(1000, 'x') + "end") << url;
        }
    }
}

TEST_F(GetFile, GoesThroughTheProxyOfTheSettings) {
    struct Case {
        std::optional<std::string> manualProxy, proxy;
    };
    const std::string server = "127.0.0.1:" + std::to_string(port);
    for (const auto& [manualProxy, proxy] : {
             Case{server + "/", "127.0.0.1:1"},
             Case{std::nullopt, server},
             Case{std::nullopt, server + "/"},
         }) {
        TestPc fresh;
        if (manualProxy)
            TestPc::Set("ManualProxy", *manualProxy);
        if (proxy)
            TestPc::Set("Proxy", *proxy);
        std::string data;
        EXPECT_TRUE(internet::GetFile("http://orbits.invalid/2day/file", data)) << manualProxy.value_or("-");
        EXPECT_EQ(lastTarget, "http://orbits.invalid/2day/file");
        EXPECT_EQ(internet::GetProxyFromSettings(), server);
    }
}

}  // namespace
}  // namespace trv::test
