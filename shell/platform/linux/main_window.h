#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/log_sink.h"
#include "core/page_recovery.h"
#include "core/sign_in_relay.h"
#include "core/status.h"
#include "platform/linux/download_saver.h"
#include "platform/linux/system_notifications.h"

namespace tavro::linux_shell {

// The two handlers the window carries, called on the main thread.
struct WindowFilters {
    // Before the top frame navigates: true lets the web view go there.
    std::function<bool(std::string_view address)> navigation;
    // When the page asks for a new window, which is always refused.
    std::function<void(std::string_view address)> new_window;
};

// The application window `main`: "Tavro", 1440 × 900, never smaller than 1024 × 640, showing the
// interface. Closing it ends the main loop.
class MainWindow final : public RelayWindow {
  public:
    static constexpr int width = 1440;
    static constexpr int height = 900;
    static constexpr int min_width = 1024;
    static constexpr int min_height = 640;

    MainWindow(WebKitWebContext* context, WindowFilters filters, const char* address, LogSink log);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    bool exists() override { return window_ != nullptr; }
    // To the front with the focus, restoring it when minimised.
    void raise() override;
    Status navigate(const std::string& address) override;

  private:
    static void on_destroy(GtkWidget* widget, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer self);
    static void on_notice_response(GtkInfoBar* bar, gint response, gpointer self);
    static void on_notice_shown(GtkWidget* bar, gpointer self);
    void show_notice(const std::string& text, bool with_reload);

    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* notice_ = nullptr;
    GtkWidget* notice_text_ = nullptr;
    GtkWidget* notice_reload_ = nullptr;
    WindowFilters filters_;
    LogSink log_;
    PageRecovery recovery_;
    std::unique_ptr<DownloadSaver> downloads_;
    std::unique_ptr<SystemNotifications> notifications_;
};

}  // namespace tavro::linux_shell
