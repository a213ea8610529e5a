/*
 * Shows a modal GTK message box and returns the index of the button chosen. The thread that owns
 * the default main context runs the box directly. Another thread passes it to that context and
 * blocks until the answer is stored.
 */
#include "platform/linux/message_dialogs.h"

#include <gtk/gtk.h>

#include <condition_variable>
#include <mutex>

namespace tavro::linux_shell {
namespace {

// Each button's response id is its index, so pressing the second of two buttons returns 1. GTK's
// own responses, such as closing the window, are negative and become nullopt.
std::optional<std::size_t> run_dialog(const DialogRequest& request) {
    GtkWidget* dialog = gtk_message_dialog_new(
        nullptr, GTK_DIALOG_MODAL,
        request.kind == DialogKind::error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE,
        "%s", request.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), request.buttons[i].c_str(), static_cast<int>(i));
    }
    if (!request.buttons.empty()) gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    if (response < 0) return std::nullopt;
    return static_cast<std::size_t>(response);
}

struct PendingDialog {
    const DialogRequest* request = nullptr;
    std::optional<std::size_t> answer;
    bool done = false;
    std::mutex mutex;
    std::condition_variable answered;
};

}  // namespace

std::optional<std::size_t> GtkMessageDialogs::ask(const DialogRequest& request) {
    if (g_main_context_is_owner(g_main_context_default())) return run_dialog(request);
    PendingDialog pending;
    pending.request = &request;
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
            auto* dialog = static_cast<PendingDialog*>(data);
            std::optional<std::size_t> answer = run_dialog(*dialog->request);
            std::lock_guard lock(dialog->mutex);
            dialog->answer = answer;
            dialog->done = true;
            // Notified with the mutex held: the waiter cannot return and destroy the PendingDialog
            // on its stack during this call.
            dialog->answered.notify_one();
            return G_SOURCE_REMOVE;
        },
        &pending);
    std::unique_lock lock(pending.mutex);
    // The predicate also covers an answer stored before the wait begins.
    pending.answered.wait(lock, [&] { return pending.done; });
    return pending.answer;
}

}  // namespace tavro::linux_shell
