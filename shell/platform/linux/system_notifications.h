#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "core/log_sink.h"

namespace tavro::linux_shell {

// The page's notifications: allowed for the in-app origin only, shown by WebKitGTK through the
// desktop's notification service, one log line each (its tag, never its text). A click brings
// the window to the front; the page's own click handler then opens what it announced.
class SystemNotifications {
  public:
    SystemNotifications(WebKitWebContext* context, WebKitWebView* view, std::function<void()> raise,
                        LogSink log);
    ~SystemNotifications();
    SystemNotifications(const SystemNotifications&) = delete;
    SystemNotifications& operator=(const SystemNotifications&) = delete;

  private:
    static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                          gpointer self);
    static gboolean on_show(WebKitWebView* view, WebKitNotification* notification, gpointer self);
    static void on_clicked(WebKitNotification* notification, gpointer self);

    WebKitWebView* view_;
    std::function<void()> raise_;
    LogSink log_;
};

}  // namespace tavro::linux_shell
