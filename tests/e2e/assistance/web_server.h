#pragma once

// A web server on the loopback interface, standing in for the services that the service fetches data from.

#include <httplib.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace trv::test {

class WebServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    WebServer() {
        m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Handle(request, response);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // Bound means listening already: connections wait for the accept loop.
        m_thread = std::thread{[this] { m_server.listen_after_bind(); }};
    }
    ~WebServer() {
        m_server.stop();
        m_thread.join();
    }

    void On(const std::string& path, Handler handler) {
        const std::lock_guard lock{m_mutex};
        m_handlers[path] = std::move(handler);
    }
    void Serve(const std::string& path, std::string body, int status = 200) {
        On(path, [body = std::move(body), status](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body, "application/octet-stream");
        });
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int Port() const { return m_port; }
    size_t Requests(const std::string& path) {
        const std::lock_guard lock{m_mutex};
        return m_requests[path];
    }

private:
    void Handle(const httplib::Request& request, httplib::Response& response) {
        Handler handler;
        {
            const std::lock_guard lock{m_mutex};
            ++m_requests[request.path];
            if (const auto found = m_handlers.find(request.path); found != m_handlers.end())
                handler = found->second;
        }
        if (handler)
            handler(request, response);
        else
            response.status = 404;
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, size_t> m_requests;
};

}  // namespace trv::test
