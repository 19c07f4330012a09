// An HTTPS server on 127.0.0.1 (a free port) with a certificate made at test
// time. Every request is answered by the handler the test sets.
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support/test_tls.h"

namespace calyra_app_shared::testing {

class LoopbackServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit LoopbackServer(const ServerCert& cert);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // "https://<host>:<port>"
  std::string url(const std::string& host) const;
  // The resolve entry that sends `host` on this port to 127.0.0.1.
  std::string resolve_entry(const std::string& host) const;

  void set_handler(Handler handler);

 private:
  void dispatch(const httplib::Request& req, httplib::Response& res);

  httplib::SSLServer server_;
  int port_ = 0;
  std::mutex mutex_;
  Handler handler_;
  std::thread thread_;
};

}  // namespace calyra_app_shared::testing
