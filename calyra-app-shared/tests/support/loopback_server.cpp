/*
 * Runs an HTTPS server on its own thread from construction to destruction. The constructor routes
 * GET and POST for every path to dispatch, binds a port, starts the thread and returns once the
 * server is running. For each request dispatch takes the handler set at that moment, so a test can
 * change the answers while the server runs.
 */
#include "support/loopback_server.h"

#include <chrono>
#include <stdexcept>

namespace calyra_app_shared::testing {

LoopbackServer::LoopbackServer(const ServerCert& cert) : server_(cert.cert.get(), cert.key.get()) {
  if (!server_.is_valid()) throw std::runtime_error("loopback server: bad certificate");
  auto dispatch = [this](const httplib::Request& req, httplib::Response& res) { this->dispatch(req, res); };
  server_.Get(".*", dispatch);
  server_.Post(".*", dispatch);
  // Binding before the thread starts settles port_ before anything can read it.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("loopback server: no port");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only ends a server that is already listening.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
  server_.stop();
  thread_.join();
}

std::string LoopbackServer::url(const std::string& host) const {
  return "https://" + host + ":" + std::to_string(port_);
}

std::string LoopbackServer::resolve_entry(const std::string& host) const {
  return host + ":" + std::to_string(port_) + ":127.0.0.1";
}

void LoopbackServer::set_handler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void LoopbackServer::dispatch(const httplib::Request& req, httplib::Response& res) {
  Handler handler;
  {
    // The lock covers only the copy, so a handler may call set_handler itself.
    std::lock_guard lock(mutex_);
    handler = handler_;
  }
  if (handler) {
    handler(req, res);
  } else {
    res.status = 200;
    res.set_content("ok", "text/plain");
  }
}

}  // namespace calyra_app_shared::testing
