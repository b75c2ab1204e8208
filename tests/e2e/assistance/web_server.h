#pragma once

// A web server on the loopback interface, standing in for the services that the service fetches data from.

#include <httplib.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace trv::test {

class WebServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    WebServer() : WebServer(std::make_unique<httplib::Server>(), "http") {}
    ~WebServer() {
        m_server->stop();
        m_thread.join();
    }

    /// HTTPS with a certificate of its own for 127.0.0.1, made in `folder` as cert.pem, which a client must
    /// trust.
    static std::unique_ptr<WebServer> Secure(const std::string& folder) {
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
            "-addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
            folder + "/key.pem' -out '" + folder + "/cert.pem' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error{"no certificate: " + command};
        auto server =
            std::make_unique<httplib::SSLServer>((folder + "/cert.pem").c_str(), (folder + "/key.pem").c_str());
        return std::unique_ptr<WebServer>{new WebServer(std::move(server), "https")};
    }

    struct Request {
        std::string method, target, body, userAgent, authorization, contentType;
    };
    std::vector<Request> Received() {
        const std::lock_guard lock{m_mutex};
        return m_received;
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

    std::string Url(const std::string& path) const { return m_scheme + "://" + Host() + path; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    int Port() const { return m_port; }
    size_t Requests(const std::string& path) {
        const std::lock_guard lock{m_mutex};
        return m_requests[path];
    }

private:
    WebServer(std::unique_ptr<httplib::Server> server, std::string scheme)
        : m_server(std::move(server)), m_scheme(std::move(scheme)) {
        const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
            Handle(request, response);
        };
        m_server->Get(".*", handle);
        m_server->Post(".*", handle);
        m_port = m_server->bind_to_any_port("127.0.0.1");
        // Bound means listening already: connections wait for the accept loop.
        m_thread = std::thread{[this] { m_server->listen_after_bind(); }};
        // A stop that came before the accept loop runs would be missed, and the loop would never end.
        while (!m_server->is_running())
            std::this_thread::yield();
    }

    void Handle(const httplib::Request& request, httplib::Response& response) {
        Handler handler;
        {
            const std::lock_guard lock{m_mutex};
            ++m_requests[request.path];
            m_received.push_back(
                {request.method, request.target, request.body, request.get_header_value("User-Agent"),
                 request.get_header_value("Authorization"), request.get_header_value("Content-Type")});
            if (const auto found = m_handlers.find(request.path); found != m_handlers.end())
                handler = found->second;
        }
        if (handler)
            handler(request, response);
        else
            response.status = 404;
    }

    std::unique_ptr<httplib::Server> m_server;
    std::string m_scheme;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, size_t> m_requests;
    std::vector<Request> m_received;
};

}  // namespace trv::test
