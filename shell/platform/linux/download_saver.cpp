/*
 * Steers the downloads of a web context from start to saved file. Each new download is first
 * checked against the download policy; one that passes gets handlers that choose its destination
 * and report a failure. The object itself is the data of these signal handlers, through which they
 * reach the parent window and the log.
 */
#include "platform/linux/download_saver.h"

#include <cstdlib>
#include <string>

#include "core/download_policy.h"

namespace tavro::linux_shell {
namespace {

// Test seam: TAVRO_TEST_DOWNLOAD_FOLDER names the folder files go to, without the dialog.
const char* test_download_folder() {
    const char* folder = std::getenv("TAVRO_TEST_DOWNLOAD_FOLDER");
    // A relative or empty value counts as unset, and the dialog is used.
    return folder != nullptr && folder[0] == '/' ? folder : nullptr;
}

std::string downloads_folder() {
    // GLib gives null when no downloads folder is configured, hence the home folder. Both strings
    // belong to GLib and must not be freed.
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return folder != nullptr ? folder : g_get_home_dir();
}

// The name the page gave, as a plain file name (never a path).
std::string file_name(const char* suggested) {
    // Keeps the last path element: "../../a/report.pdf" becomes "report.pdf". A null or empty
    // suggestion takes the default name.
    gchar* base = g_path_get_basename(suggested != nullptr && *suggested ? suggested : "fichier");
    std::string name = base;
    g_free(base);
    // What g_path_get_basename can still return that names a folder and not a file, such as "/"
    // for a path of slashes alone.
    if (name == "." || name == ".." || name == G_DIR_SEPARATOR_S) name = "fichier";
    return name;
}

// The chosen file as an address, or empty when the user cancelled.
std::string ask_where(GtkWindow* parent, const std::string& name) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        "Enregistrer le fichier", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "Enregistrer", "Annuler");
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    gtk_file_chooser_set_current_folder(files, downloads_folder().c_str());
    gtk_file_chooser_set_current_name(files, name.c_str());
    std::string chosen;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        gchar* uri = gtk_file_chooser_get_uri(files);
        // Without an address the result stays empty, which the caller treats as a cancelled
        // dialog.
        if (uri != nullptr) chosen = uri;
        g_free(uri);
    }
    g_object_unref(chooser);
    return chosen;
}

}  // namespace

DownloadSaver::DownloadSaver(WebKitWebContext* context, GtkWindow* parent, LogSink log)
    : context_(context), parent_(parent), log_(std::move(log)) {
    // Connected on the context, so downloads of every view in it arrive here. The context must
    // outlive this object, whose destructor uses it again.
    g_signal_connect(context_, "download-started", G_CALLBACK(on_started), this);
}

DownloadSaver::~DownloadSaver() { g_signal_handlers_disconnect_by_data(context_, this); }

void DownloadSaver::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (!is_allowed_download(uri != nullptr ? uri : "")) {
        auto* saver = static_cast<DownloadSaver*>(self);
        // The address itself stays out of the log: it is the page's or the outside's text.
        if (saver->log_) saver->log_("downloads: a download from outside the page, refused");
        // Cancelled before the "failed" handler is connected, so a refusal shows the user no error
        // dialog.
        webkit_download_cancel(download);
        return;
    }
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), self);
}

gboolean DownloadSaver::on_decide_destination(WebKitDownload* download, gchar* suggested,
                                              gpointer self) {
    auto* saver = static_cast<DownloadSaver*>(self);
    const std::string name = file_name(suggested);
    if (const char* folder = test_download_folder()) {
        gchar* path = g_build_filename(folder, name.c_str(), nullptr);
        // WebKit is given the destination as an address, as the dialog's choice is, so the path is
        // converted first.
        gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
        webkit_download_set_destination(download, uri);
        g_free(uri);
        g_free(path);
        return TRUE;
    }
    const std::string chosen = ask_where(saver->parent_, name);
    if (chosen.empty()) {
        // The cancellation comes back through on_failed, which ignores it. TRUE tells WebKit that
        // the destination has been dealt with here.
        webkit_download_cancel(download);
        return TRUE;
    }
    // The dialog asked before replacing a file.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, chosen.c_str());
    return TRUE;
}

void DownloadSaver::on_failed(WebKitDownload*, GError* error, gpointer self) {
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
        return;
    auto* saver = static_cast<DownloadSaver*>(self);
    if (saver->log_) saver->log_(std::string("downloads: cannot save the file: ") + error->message);
    GtkWidget* dialog =
        gtk_message_dialog_new(saver->parent_, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                               "Le fichier n'a pas été enregistré.");
    // The message goes through "%s" so that a percent sign in it is not read as a format.
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", error->message);
    // The dialog is shown without waiting, so its own response destroys it.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

}  // namespace tavro::linux_shell
