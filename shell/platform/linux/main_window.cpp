#include "platform/linux/main_window.h"

#include "core/app_identity.h"
#include "platform/linux/test_probe.h"

namespace tavro::linux_shell {
namespace {

const char* request_address(WebKitNavigationPolicyDecision* decision) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    return uri ? uri : "";
}

}  // namespace

MainWindow::MainWindow(WebKitWebContext* context, WindowFilters filters, const char* address)
    : filters_(std::move(filters)) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), std::string(product_name).c_str());
    gtk_window_set_role(GTK_WINDOW(window_), "main");
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    GdkGeometry hints{};
    hints.min_width = min_width;
    hints.min_height = min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);

    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    // The interface opens the sign-in page after an await, when the click no longer counts as a
    // user gesture; WebKit would drop that window.open silently. Every new window goes to the
    // new-window filter instead, which refuses it and hands only web and mail addresses out.
    webkit_settings_set_javascript_can_open_windows_automatically(
        webkit_web_view_get_settings(view_), TRUE);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    attach_test_probe(view_);

    webkit_web_view_load_uri(view_, address);
    gtk_widget_show_all(window_);
}

MainWindow::~MainWindow() {
    if (window_ != nullptr) {
        g_signal_handlers_disconnect_by_data(window_, this);
        g_signal_handlers_disconnect_by_data(view_, this);
        gtk_widget_destroy(window_);
    }
}

void MainWindow::raise() {
    if (window_ == nullptr) return;
    gtk_window_deiconify(GTK_WINDOW(window_));
    gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);
}

Status MainWindow::navigate(const std::string& address) {
    if (window_ == nullptr) return Status::failure("the window is closed");
    webkit_web_view_load_uri(view_, address.c_str());
    return {};
}

void MainWindow::on_destroy(GtkWidget*, gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    window->window_ = nullptr;
    window->view_ = nullptr;
    gtk_main_quit();
}

// window.open() asks for the new view directly, without a new-window decision first.
GtkWidget* MainWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (window->filters_.new_window) window->filters_.new_window(uri ? uri : "");
    return nullptr;
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        const char* address = request_address(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        if (!window->filters_.navigation || window->filters_.navigation(address)) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        const char* address = request_address(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        if (window->filters_.new_window) window->filters_.new_window(address);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

}  // namespace tavro::linux_shell
