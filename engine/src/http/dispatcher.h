#pragma once
#include <string>

#include "http/identity.h"
#include "http/origin_policy.h"
#include "http/response.h"
#include "http/router.h"

namespace httplib {
struct Request;
}

namespace tavro::http {

// What the access log needs to know of a dispatched request.
struct Outcome {
  Response response;
  const Router::Route* route = nullptr;
};

// Turns one parsed request into one answer: Host and Origin checks, preflights, routing, body
// limits, identity, the handler, and JSON for every failure. Independent of sockets and TLS.
class Dispatcher {
 public:
  Dispatcher(const Router& router, int port);
  // The listening port, known after binding; it names the engine's own origins.
  void setPort(int port) { policy_ = OriginPolicy(port); }

  void setTokenVerifier(TokenVerifier verifier) { verifier_ = std::move(verifier); }
  void setOwnerLookup(OwnerLookup owner) { owner_ = std::move(owner); }

  Outcome dispatch(const httplib::Request& req) const;

  const OriginPolicy& policy() const { return policy_; }

 private:
  Outcome route(const httplib::Request& req, Method method, const std::string& path) const;
  Identity resolve(const httplib::Request& req, Access access) const;
  void addCors(const httplib::Request& req, Response& res) const;

  const Router& router_;
  OriginPolicy policy_;
  TokenVerifier verifier_;
  OwnerLookup owner_;
};

}  // namespace tavro::http
