/*
 * Answers the web view's requests for the embedded interface. Registration ties the scheme to a
 * callback, which asks serve_asset for a status, headers and body and wraps them in a WebKit
 * response. The callback keeps no state between requests.
 */
#include "platform/linux/asset_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "core/asset_response.h"
#include "core/content_security_policy.h"

namespace tavro::linux_shell {
namespace {

void on_asset_request(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    AssetResponse answer =
        serve_asset(path ? path : "/", embedded_assets(), built_content_security_policy());

    // The body moves into the stream without a copy.
    auto* body = new std::string(std::move(answer.body));
    // The bytes only point into the heap string, so the string is deleted by the free function,
    // when the last reference to the bytes goes.
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
        body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    // The length comes from the bytes, since answer.body has been moved from.
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const Header& header : answer.headers) {
        soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
        // WebKit keeps the content type apart from the headers, so this one is given in both
        // places.
        if (header.name == "Content-Type") {
            webkit_uri_scheme_response_set_content_type(response, header.value.c_str());
        }
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    // These drop the local references only; the stream holds the bytes and the response holds the
    // stream.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, asset_scheme, on_asset_request, nullptr,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, asset_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, asset_scheme);
}

}  // namespace tavro::linux_shell
