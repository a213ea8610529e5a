/*
 * Shows real GTK dialogs on a test display and answers them by program. A second thread calls ask
 * and waits, while the test's thread runs the main loop; a timer in that loop finds the dialog,
 * copies what it shows into the Answerer and sends the chosen response. The tests then compare
 * both the returned button and the copied content.
 */
#include "platform/linux/message_dialogs.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "x_session.h"

namespace tavro::linux_shell {
namespace {

// A copy of what the dialog showed, kept because the dialog itself may be gone when the test
// checks it.
struct Seen {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    bool on_main_thread = false;
};

// Answers the first message dialog that shows, from inside its own loop, as a user would.
struct Answerer {
    int response;
    std::optional<Seen> seen;
    // Set where the Answerer is created, which is the test's thread and the one that runs GTK.
    GThread* main_thread = g_thread_self();
};

// Runs on a timer and asks to be called again until a visible message dialog turns up; it then
// answers once and removes itself.
gboolean answer_when_shown(gpointer data) {
    auto* answerer = static_cast<Answerer*>(data);
    // The list belongs to the caller but the windows in it do not, so both ways out free only the
    // list.
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (!GTK_IS_MESSAGE_DIALOG(item->data) || !gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            continue;
        }
        GtkDialog* dialog = GTK_DIALOG(item->data);
        Seen seen;
        seen.title = gtk_window_get_title(GTK_WINDOW(dialog));
        gchar* text = nullptr;
        g_object_get(dialog, "text", &text, nullptr);
        seen.message = text ? text : "";
        g_free(text);
        // Button responses are expected to be numbered from 0 without gaps. The first number
        // without a button ends the loop, which leaves the labels in response order.
        for (int id = 0;; ++id) {
            GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, id);
            if (button == nullptr) break;
            seen.buttons.push_back(gtk_button_get_label(GTK_BUTTON(button)));
        }
        seen.on_main_thread = g_thread_self() == answerer->main_thread;
        // Stored before the response is sent, since that response ends the dialog.
        answerer->seen = seen;
        gtk_dialog_response(dialog, answerer->response);
        g_list_free(windows);
        return G_SOURCE_REMOVE;
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
}

class MessageDialogsTest : public ::testing::Test {
  protected:
    // One X session serves the whole suite. The environment must be set before GTK starts, because
    // that is when it chooses its backend and opens the display.
    static void SetUpTestSuite() {
        session_ = new testing::XSession();
        setenv("DISPLAY", session_->display().c_str(), 1);
        setenv("GDK_BACKEND", "x11", 1);
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    }
    static void TearDownTestSuite() { delete session_; }

    // Asks from another thread while the main loop runs here, as the `updates` thread does.
    std::optional<std::size_t> ask_from_another_thread(Answerer& answerer) {
        std::atomic<bool> done = false;
        std::optional<std::size_t> answer;
        g_timeout_add(20, answer_when_shown, &answerer);
        std::thread asker([&] {
            answer = dialogs_.ask({DialogKind::information,
                                   "Mise à jour de Tavro",
                                   "La version 0.1.21 de Tavro est disponible.",
                                   {"Installer", "Plus tard"}});
            done = true;
            // The main loop may be asleep in a blocking iteration with nothing left to handle.
            // Waking it after done is set lets it see the flag at once.
            g_main_context_wakeup(nullptr);
        });
        // The 20 seconds are checked between iterations, and the join comes afterwards. It also
        // makes the answer, written by the other thread, readable here.
        const gint64 until = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
        while (!done && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, TRUE);
        asker.join();
        return answer;
    }

    static testing::XSession* session_;
    GtkMessageDialogs dialogs_;
};

testing::XSession* MessageDialogsTest::session_ = nullptr;

TEST_F(MessageDialogsTest, ShowsTheDialogOnTheMainThreadAndGivesTheChosenButton) {
    // Response 1 is the second button, "Plus tard", and ask must return that same index.
    Answerer answerer{1, std::nullopt};
    EXPECT_EQ(ask_from_another_thread(answerer), std::optional<std::size_t>(1));
    ASSERT_TRUE(answerer.seen.has_value());
    EXPECT_EQ(answerer.seen->title, "Mise à jour de Tavro");
    EXPECT_EQ(answerer.seen->message, "La version 0.1.21 de Tavro est disponible.");
    EXPECT_EQ(answerer.seen->buttons, (std::vector<std::string>{"Installer", "Plus tard"}));
    EXPECT_TRUE(answerer.seen->on_main_thread);
}

TEST_F(MessageDialogsTest, AClosedDialogGivesNoButton) {
    // GTK sends this response when a dialog's window is closed. It is negative, so it cannot be
    // mistaken for a button's index.
    Answerer answerer{GTK_RESPONSE_DELETE_EVENT, std::nullopt};
    EXPECT_EQ(ask_from_another_thread(answerer), std::nullopt);
    // Shows that the empty answer came from a dialog that really appeared.
    EXPECT_TRUE(answerer.seen.has_value());
}

}  // namespace
}  // namespace tavro::linux_shell
