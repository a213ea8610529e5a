#include "platform/linux/main_window.h"

#include <cstdio>

#include "core/app_identity.h"
#include "core/download_policy.h"
#include "core/page_background.h"
#include "platform/linux/test_probe.h"

namespace tavro::linux_shell {
namespace {

constexpr int reload_response = 1;

const char* request_address(WebKitNavigationPolicyDecision* decision) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    return uri ? uri : "";
}

std::string page_background_css() {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", page_background.red,
                  page_background.green, page_background.blue);
    // The notice speaks in the interface's palette rather than the desktop theme's.
    return std::string("window.tavro-main { background-color: ") + colour +
           "; }\n"
           "window.tavro-main infobar revealer > box {"
           " background-color: #30241b; color: #f6ead8; border-bottom: 1px solid #ff9f1c; }\n"
           "window.tavro-main infobar button { color: #f6ead8; }\n";
}

void paint_in_the_pages_colours(GtkWidget* window, WebKitWebView* view) {
    // The page is dark: the web view's native pieces (a select's list) and the shell's dialogs
    // take the theme's dark variant rather than a white one.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    GtkCssProvider* css = gtk_css_provider_new();
    const std::string rules = page_background_css();
    gtk_css_provider_load_from_data(css, rules.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window),
                                              GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    gtk_style_context_add_class(gtk_widget_get_style_context(window), "tavro-main");
    const GdkRGBA ground{page_background.red / 255.0, page_background.green / 255.0,
                         page_background.blue / 255.0, 1.0};
    webkit_web_view_set_background_color(view, &ground);
}

WebProcessEnd end_of(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return WebProcessEnd::over_memory_limit;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return WebProcessEnd::ended_by_the_shell;
        case WEBKIT_WEB_PROCESS_CRASHED:
        default:
            return WebProcessEnd::crashed;
    }
}

}  // namespace

MainWindow::MainWindow(WebKitWebContext* context, WindowFilters filters, const char* address,
                       LogSink log)
    : filters_(std::move(filters)), log_(std::move(log)) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), std::string(product_name).c_str());
    gtk_window_set_role(GTK_WINDOW(window_), "main");
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    GdkGeometry hints{};
    hints.min_width = min_width;
    hints.min_height = min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);

    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    paint_in_the_pages_colours(window_, view_);
    // The interface opens the sign-in page after an await, when the click no longer counts as a
    // user gesture; WebKit would drop that window.open silently. Every new window goes to the
    // new-window filter instead, which refuses it and hands only web and mail addresses out.
    webkit_settings_set_javascript_can_open_windows_automatically(
        webkit_web_view_get_settings(view_), TRUE);
    // Composited through GL (software GL under Xvfb and on many desktops), WebKitGTK scales the
    // backdrop's half-resolution canvas without filtering (a blocky sun), leaves faded
    // highlights painted, and costs several cores while the sky moves; drawn on the CPU, the
    // page looks as in the other web views for a fraction of the work.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    // The notice sits above the page, hidden until the page has something to be told.
    notice_ = gtk_info_bar_new();
    gtk_info_bar_set_message_type(GTK_INFO_BAR(notice_), GTK_MESSAGE_WARNING);
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(notice_), TRUE);
    notice_reload_ =
        gtk_info_bar_add_button(GTK_INFO_BAR(notice_), page_reload_button, reload_response);
    gtk_widget_set_no_show_all(notice_reload_, TRUE);
    notice_text_ = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(notice_text_), TRUE);
    gtk_label_set_xalign(GTK_LABEL(notice_text_), 0);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(notice_))),
                      notice_text_);
    g_signal_connect(notice_, "response", G_CALLBACK(on_notice_response), this);
    g_signal_connect(notice_, "map", G_CALLBACK(on_notice_shown), this);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(column), notice_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(view_), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), column);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    downloads_ = std::make_unique<DownloadSaver>(context, GTK_WINDOW(window_), log_);
    notifications_ =
        std::make_unique<SystemNotifications>(context, view_, [this] { raise(); }, log_);
    attach_test_probe(view_);

    webkit_web_view_load_uri(view_, address);
    gtk_widget_show_all(window_);
    gtk_widget_hide(notice_);
}

MainWindow::~MainWindow() {
    notifications_.reset();
    downloads_.reset();
    if (window_ != nullptr) {
        g_signal_handlers_disconnect_by_data(window_, this);
        g_signal_handlers_disconnect_by_data(view_, this);
        g_signal_handlers_disconnect_by_data(notice_, this);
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
        // WebKitGTK asks here for every frame and for download links alike, without saying
        // which: the page's own objects go on, to become a download or a frame's content within
        // the page's security policy, and never the window's page (see the response below).
        if (is_allowed_download(address) || !window->filters_.navigation ||
            window->filters_.navigation(address)) {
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
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        const char* uri =
            webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
        if (webkit_response_policy_decision_is_main_frame_main_resource(response) &&
            !is_allowed_page(uri ? uri : "")) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

void MainWindow::on_web_process_terminated(WebKitWebView* view,
                                           WebKitWebProcessTerminationReason reason,
                                           gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    const PageRecoveryStep step = window->recovery_.web_process_ended(end_of(reason));
    if (window->log_) window->log_(step.log_line);
    window->show_notice(step.notice, !step.reload);
    if (step.reload) webkit_web_view_reload(view);
}

void MainWindow::show_notice(const std::string& text, bool with_reload) {
    gtk_label_set_text(GTK_LABEL(notice_text_), text.c_str());
    gtk_widget_set_visible(notice_reload_, with_reload);
    // Shown anew even when an earlier notice is still up, so that it reads as a new one.
    gtk_widget_hide(notice_);
    gtk_widget_show(notice_);
}

void MainWindow::on_notice_shown(GtkWidget*, gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    record_test_event(std::string("notice ") + gtk_label_get_text(GTK_LABEL(window->notice_text_)));
}

void MainWindow::on_notice_response(GtkInfoBar* bar, gint response, gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    gtk_widget_hide(GTK_WIDGET(bar));
    if (response == reload_response && window->view_ != nullptr) {
        window->recovery_.reloaded_by_the_user();
        webkit_web_view_reload(window->view_);
    }
}

}  // namespace tavro::linux_shell
