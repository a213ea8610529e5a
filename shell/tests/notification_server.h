#pragma once

#include <gio/gio.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavro::testing {

// A private D-Bus session bus with a recording org.freedesktop.Notifications server on it, run on
// its own thread: what a desktop's notification daemon would be for the shell under test.
class NotificationServer {
  public:
    struct Shown {
        std::string app, summary, body;
        unsigned id;
    };

    explicit NotificationServer(const std::string& bus_address);
    ~NotificationServer();
    NotificationServer(const NotificationServer&) = delete;
    NotificationServer& operator=(const NotificationServer&) = delete;

    bool ready() const;
    std::vector<Shown> shown() const;
    // The user clicks the notification: the "default" action, as daemons send it.
    void click(unsigned id);

  private:
    static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    bool ready_ = false;
    unsigned next_id_ = 1;
};

}  // namespace tavro::testing
