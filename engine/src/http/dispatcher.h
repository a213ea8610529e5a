#pragma once
#include <string>

#include "http/identity.h"
#include "http/message.h"
#include "http/origin_policy.h"
#include "http/response.h"
#include "http/router.h"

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

    Outcome dispatch(const Message& req) const;
    // The most body a request may send, known from its head alone: the route's limit, or the
    // default one when no route takes the request (it is then refused once read).
    std::size_t bodyLimit(std::string_view method, std::string_view target) const;
    // An answer the server makes itself (malformed framing, a body over the limit, too many
    // connections), with the same headers as every other answer. `req` may hold only a head.
    Outcome refuse(const Message& req, int status, std::string_view text) const;

    const OriginPolicy& policy() const { return policy_; }

  private:
    Outcome route(const Message& req, Method method, const std::string& path) const;
    Identity resolve(const Message& req, Access access) const;
    void finish(const Message& req, Response& res) const;

    const Router& router_;
    OriginPolicy policy_;
    TokenVerifier verifier_;
    OwnerLookup owner_;
};

}  // namespace tavro::http
