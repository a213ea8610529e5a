/*
 * Ties a web view's notification signals to the shell. The constructor grants the permission to
 * the shell's own origin up front, then connects handlers that answer later permission requests
 * and filter each notification by the address the view shows at that moment. A notification that
 * passes is logged and gets a click handler, which calls the raise callback.
 */
#include "platform/linux/system_notifications.h"

#include <string>

#include "core/address.h"
#include "core/in_app_origin.h"

namespace tavro::linux_shell {
namespace {

bool shows_the_app(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    const auto address = parse_address(uri ? uri : "");
    return address && is_in_app_address(*address);
}

}  // namespace

SystemNotifications::SystemNotifications(WebKitWebContext* context, WebKitWebView* view,
                                         std::function<void()> raise, LogSink log)
    : view_(view), raise_(std::move(raise)), log_(std::move(log)) {
    // Granted before the page starts, so it reads "granted" at once; no other origin is.
    const std::string origin(kShellOrigin);
    WebKitSecurityOrigin* own = webkit_security_origin_new_for_uri(origin.c_str());
    GList* allowed = g_list_append(nullptr, own);
    webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
    // Frees only the list's nodes, so the origin's reference is dropped separately below.
    g_list_free(allowed);
    webkit_security_origin_unref(own);
    g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(view_, "show-notification", G_CALLBACK(on_show), this);
}

// The handlers hold a raw pointer to this object, so they must go before it does; the view must
// still be alive here.
SystemNotifications::~SystemNotifications() { g_signal_handlers_disconnect_by_data(view_, this); }

gboolean SystemNotifications::on_permission_request(WebKitWebView* view,
                                                    WebKitPermissionRequest* request,
                                                    gpointer self) {
    // FALSE leaves other kinds of request to other handlers or to WebKit's default.
    if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
    const bool own = shows_the_app(view);
    if (own)
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
    static_cast<SystemNotifications*>(self)->log_(own ? "notifications: allowed for the app"
                                                      : "notifications: refused outside the app");
    return TRUE;
}

gboolean SystemNotifications::on_show(WebKitWebView* view, WebKitNotification* notification,
                                      gpointer self) {
    auto* me = static_cast<SystemNotifications*>(self);
    if (!shows_the_app(view)) {
        // Returning TRUE after the close marks the notification as handled, so WebKit does not
        // show it.
        webkit_notification_close(notification);
        return TRUE;
    }
    const char* tag = webkit_notification_get_tag(notification);
    // A null tag and an empty one are both logged as (none).
    me->log_(std::string("notifications: shown, tag ") + (tag && *tag ? tag : "(none)"));
    g_signal_connect(notification, "clicked", G_CALLBACK(on_clicked), me);
    // Not handled here: WebKitGTK shows it through the desktop's notification service.
    return FALSE;
}

void SystemNotifications::on_clicked(WebKitNotification*, gpointer self) {
    auto* me = static_cast<SystemNotifications*>(self);
    me->log_("notifications: clicked");
    me->raise_();
}

}  // namespace tavro::linux_shell
