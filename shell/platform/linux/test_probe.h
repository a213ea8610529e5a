#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace tavro::linux_shell {

// Test seam, off unless TAVRO_TEST_PROBE names a file: the integration tests read there each
// finished page load and, after it, whether the interface's script has mounted it. With
// TAVRO_TEST_SCRIPT set too, that script runs in the page once, after the first load. With
// TAVRO_TEST_WATCH, that async function body runs after every load; its awaited result is recorded.
void attach_test_probe(WebKitWebView* view);

// What the window shows besides the page (a notice), for the same file; nothing without it.
void record_test_event(const std::string& line);

}  // namespace tavro::linux_shell
