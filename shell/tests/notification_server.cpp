/*
 * Plays the desktop's notification service for a shell under test: it joins the given bus, exports
 * the notifications object, claims the well-known name and records each Notify. All incoming calls
 * are dispatched on a private main context run by thread_, while the test calls ready, shown and
 * click from its own thread. The mutex guards ready_, shown_ and next_id_, which both sides depend
 * on. A test waits for ready before it starts the client.
 */
#include "notification_server.h"

namespace tavro::testing {
namespace {

// GDBus checks incoming arguments against these signatures before on_call runs, so the child
// indexes and types read there must stay in step with Notify's argument list.
constexpr const char* kInterface = R"xml(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)xml";

}  // namespace

NotificationServer::NotificationServer(const std::string& bus_address) {
    // Created before the thread starts, because the thread body uses both from the outset and the
    // destructor needs them too.
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this, bus_address] {
        // GDBus delivers an object's calls to the context that was thread-default at registration.
        // Without this push they would go to the global context, which loop_ does not run.
        g_main_context_push_thread_default(context_);
        GError* error = nullptr;
        connection_ = g_dbus_connection_new_for_address_sync(
            bus_address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (connection_ != nullptr) {
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
            static const GDBusInterfaceVTable vtable{&NotificationServer::on_call, nullptr, nullptr, {}};
            // Registered before the name is requested, so a client that finds the name also finds
            // the object behind it.
            g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                              node->interfaces[0], &vtable, this, nullptr, nullptr);
            // The registration holds its own reference to the interface description, so the parsed
            // node can go.
            g_dbus_node_info_unref(node);
            GVariant* reply = g_dbus_connection_call_sync(
                connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.Notifications", 4u), nullptr,
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (reply != nullptr) {
                g_variant_unref(reply);
                std::lock_guard lock(mutex_);
                ready_ = true;
            }
        } else {
            g_error_free(error);
        }
        // Runs even when the connection failed, so the destructor has the same loop to quit and
        // thread to join in both cases.
        g_main_loop_run(loop_);
        if (connection_ != nullptr) g_object_unref(connection_);
        g_main_context_pop_thread_default(context_);
    });
}

NotificationServer::~NotificationServer() {
    g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
    }, loop_);
    // The thread uses the loop and the context until its last line, so it must have ended before
    // they are released.
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

bool NotificationServer::ready() const {
    std::lock_guard lock(mutex_);
    return ready_;
}

std::vector<NotificationServer::Shown> NotificationServer::shown() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller can read it while further notifications
    // arrive.
    return shown_;
}

// Call it only after ready has returned true: the thread sets connection_ without the mutex, and
// the lock taken in ready is what makes it visible here. The signal has no destination and is
// broadcast to whoever subscribed; the flush waits until it has been written out.
void NotificationServer::click(unsigned id) {
    g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked",
                                  g_variant_new("(us)", id, "default"), nullptr);
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

void NotificationServer::on_call(GDBusConnection*, const char*, const char*, const char*,
                                 const char* method, GVariant* parameters,
                                 GDBusMethodInvocation* invocation, gpointer self) {
    auto* me = static_cast<NotificationServer*>(self);
    const std::string name(method);
    if (name == "GetCapabilities") {
        const char* caps[] = {"actions", "body", nullptr};
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    } else if (name == "GetServerInformation") {
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(ssss)", "recorder", "tavro-tests", "1", "1.2"));
    } else if (name == "Notify") {
        const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        guint32 replaces = 0;
        // The & in "&s" borrows the string from parameters, so nothing is freed here; the
        // push_back below copies the text into std::string before the call ends.
        g_variant_get_child(parameters, 0, "&s", &app);
        g_variant_get_child(parameters, 1, "u", &replaces);
        g_variant_get_child(parameters, 2, "&s", &icon);
        g_variant_get_child(parameters, 3, "&s", &summary);
        g_variant_get_child(parameters, 4, "&s", &body);
        unsigned id = 0;
        {
            std::lock_guard lock(me->mutex_);
            // A non-zero replaces id is reused, otherwise the next number is taken. Two new
            // notifications get 1 and 2; replacing 1 then adds a third entry, again with id 1,
            // because shown_ is a log of calls and not of what is on screen.
            id = replaces != 0 ? replaces : me->next_id_++;
            me->shown_.push_back({app, summary, body, id});
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    } else {
        // CloseNotification lands here: it has no return values, but it still needs an empty reply
        // or the caller would wait until its timeout.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

}  // namespace tavro::testing
