#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "core/log_sink.h"

namespace tavro::linux_shell {

// Saves the files the page hands the user (a link with `download` on one of its own blob: or
// data: addresses) where the user chooses, through the desktop's save dialog, opened in the
// user's downloads folder. Every other download of the web view is cancelled.
class DownloadSaver {
  public:
    DownloadSaver(WebKitWebContext* context, GtkWindow* parent, LogSink log);
    ~DownloadSaver();
    DownloadSaver(const DownloadSaver&) = delete;
    DownloadSaver& operator=(const DownloadSaver&) = delete;

  private:
    static void on_started(WebKitWebContext* context, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested,
                                          gpointer self);
    static void on_failed(WebKitDownload* download, GError* error, gpointer self);

    WebKitWebContext* context_;
    GtkWindow* parent_;
    LogSink log_;
};

}  // namespace tavro::linux_shell
