#include "platform/linux/test_probe.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tavro::linux_shell {
namespace {

void record(const char* file, const std::string& line) {
    if (std::FILE* out = std::fopen(file, "a")) {
        std::fputs((line + "\n").c_str(), out);
        std::fclose(out);
    }
}

void on_script_result(GObject* view, GAsyncResult* result, gpointer file) {
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value == nullptr) {
        record(static_cast<const char*>(file), std::string("script-error ") + error->message);
        g_error_free(error);
        return;
    }
    char* text = jsc_value_to_string(value);
    record(static_cast<const char*>(file), std::string("script ") + text);
    g_free(text);
    g_object_unref(value);
}

// Records what an async function called in the page returned, as "<kind> <value>".
void record_call_result(GObject* view, GAsyncResult* result, gpointer file, const char* kind) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                            result, &error);
    if (value == nullptr) {
        record(static_cast<const char*>(file), std::string(kind) + "-error " + error->message);
        g_error_free(error);
        return;
    }
    char* text = jsc_value_to_string(value);
    record(static_cast<const char*>(file), std::string(kind) + " " + text);
    g_free(text);
    g_object_unref(value);
}

void on_probe_result(GObject* view, GAsyncResult* result, gpointer file) {
    record_call_result(view, result, file, "script");
}

void on_watch_result(GObject* view, GAsyncResult* result, gpointer file) {
    record_call_result(view, result, file, "watch");
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer file) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    record(static_cast<const char*>(file),
           std::string("load-finished ") + webkit_web_view_get_uri(view));
    // The page marks itself ready once its script has run; on a loaded machine that can come after
    // the load, so the probe waits for the mark a while before it reports what it sees.
    static constexpr char probe[] =
        "const root = document.documentElement;"
        "for (let waited = 0; !root.dataset.tavroReady && waited < 15000; waited += 50)"
        "  await new Promise((done) => setTimeout(done, 50));"
        "return JSON.stringify({ready: root.dataset.tavroReady ?? null, title: document.title});";
    webkit_web_view_call_async_javascript_function(view, probe, -1, nullptr, nullptr, nullptr,
                                                   nullptr, on_probe_result, file);
    // TAVRO_TEST_WATCH waits, after every load, for what the interface settles into.
    const char* watch = std::getenv("TAVRO_TEST_WATCH");
    if (watch != nullptr && *watch != '\0') {
        webkit_web_view_call_async_javascript_function(view, watch, -1, nullptr, nullptr, nullptr,
                                                       nullptr, on_watch_result, file);
    }
    // TAVRO_TEST_SCRIPT plays the page's part (links, window.open) once, after the first load.
    static bool played = false;
    const char* script = std::getenv("TAVRO_TEST_SCRIPT");
    if (played || script == nullptr || *script == '\0') return;
    played = true;
    webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr,
                                        on_script_result, file);
}

}  // namespace

void record_test_event(const std::string& line) {
    const char* file = std::getenv("TAVRO_TEST_PROBE");
    if (file != nullptr && *file != '\0') record(file, line);
}

void attach_test_probe(WebKitWebView* view) {
    const char* file = std::getenv("TAVRO_TEST_PROBE");
    if (file == nullptr || *file == '\0') return;
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), g_strdup(file));
}

}  // namespace tavro::linux_shell
