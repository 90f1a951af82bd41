// SPDX-License-Identifier: MIT
// Desktop notices through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), spoken with GIO's
// D-Bus client.  GIO is loaded, and the bus reached, only when the first
// notice is shown: a run that never shows one costs nothing, and no thread
// of GIO's starts before then.
//
// Everything is asynchronous.  The replies come back through GLib's default
// main context, which Qt's event loop runs on Linux, so they are handled on
// the program's own thread between its messages.  One request is on its way
// at a time; a notice shown meanwhile waits, and only the latest of those is
// sent, since each notice takes the place of the one before.
#include "win16/notify.h"

// GIO's headers before Qt's, whose "signals" keyword would break them.
#include "win16/gio_impl.h"

#include <sys/stat.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "win16/codec.h"
#include "win16/seams_impl.h"
#include "win16/icon_impl.h"
#include "win16/window_impl.h"

namespace win16 {
namespace {

constexpr char kNoticeService[] = "org.freedesktop.Notifications";
constexpr char kNoticePath[] = "/org/freedesktop/Notifications";
constexpr char kNoticeInterface[] = "org.freedesktop.Notifications";
// The name of the menu entry and of the theme icon that an installation
// gives the program, by which a desktop finds both.
constexpr char kDesktopEntry[] = "dawncall";
// The size of the icon carried in the notice itself, for a program that
// runs from its build folder, where no icon theme knows it.
constexpr int kNoticeIconSize = 32;
// How long the bus may take to let the program in.  That is the bus's own
// handshake, no service's work yet: a bus that has not answered by then is
// not going to, and the notice goes to standard error instead of waiting,
// with every one after it, for ever.
constexpr int kConnectMs = 5000;
// The notice names what the user missed, who may well be away: it stays
// until they close it.
constexpr gint32 kNeverExpires = 0;

struct Notice {
    std::string appName;  // UTF-8, as the rest
    std::string summary;
    std::string body;
    QImage icon;  // RGBA, 8 bits a channel; null when the window has none
};

const gio::BusCalls* calls = nullptr;
GDBusConnection* connection = nullptr;
bool busy = false;               // connecting, or a request on its way
bool markup = false;             // the service reads the body as markup
bool capabilitiesKnown = false;  // the service has said whether it does
Notice waiting;                  // the latest notice not yet sent
bool haveWaiting = false;
guint32 shownId = 0;  // the service's number of the last notice shown
bool open = false;
GCancellable* connecting = nullptr;  // the connection being made
unsigned connectAttempt = 0;         // counts them, for the limit on each

// One line of the log: a control character of the text (which a profile
// file could hold in a title) is no command to the terminal that shows it.
void WriteLogLine(std::string line)
{
    for (char& c : line)
        if ((unsigned char)c < 0x20 || c == 0x7F)
            c = '?';
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
}

void WriteToLog(const Notice& notice)
{
    WriteLogLine(notice.summary);
    size_t start = 0;
    while (start <= notice.body.size()) {
        size_t end = notice.body.find('\n', start);
        if (end == std::string::npos)
            end = notice.body.size();
        if (end > start)
            WriteLogLine(notice.body.substr(start, end - start));
        start = end + 1;
    }
    fflush(stderr);
}

// The session bus's address as the desktop gives it, else the user's bus in
// the runtime folder; empty when there is neither.  The bus is never started
// for the program (as GIO would, through dbus-launch, when given no address):
// a session without one has no notification service either.
std::string SessionBusAddress()
{
    const char* given = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (given != nullptr && *given != '\0')
        return given;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/')
        return "";
    std::string path = std::string(runtime) + "/bus";
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return "";
    gchar* escaped = calls->addressEscapeValue(path.c_str());
    std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    return address;
}

// A connection that has closed (the bus went away) is let go, so that the
// next notice tries afresh.
void ForgetClosedConnection()
{
    if (connection == nullptr || !calls->connectionIsClosed(connection))
        return;
    calls->objectUnref(connection);
    connection = nullptr;
    capabilitiesKnown = false;
}

void SendWaiting();

void Fail(const Notice& notice)
{
    busy = false;
    open = false;
    WriteToLog(notice);
    ForgetClosedConnection();
    SendWaiting();
}

GVariant* IconData(const QImage& icon)
{
    GVariant* pixels = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon.constBits(), (gsize)icon.sizeInBytes(), 1);
    return g_variant_new("(iiibii@ay)", icon.width(), icon.height(), (gint32)icon.bytesPerLine(), TRUE, 8, 4, pixels);
}

void Notified(GObject*, GAsyncResult* result, gpointer data)
{
    Notice* notice = static_cast<Notice*>(data);
    GError* error = nullptr;
    GVariant* reply = calls->connectionCallFinish(connection, result, &error);
    if (reply == nullptr) {
        g_error_free(error);
        Fail(*notice);
    } else {
        g_variant_get(reply, "(u)", &shownId);
        g_variant_unref(reply);
        busy = false;
        open = true;
        SendWaiting();
    }
    delete notice;
}

void Send(Notice* notice)
{
    busy = true;
    std::string body = notice->body;
    if (markup) {
        gchar* escaped = g_markup_escape_text(body.c_str(), (gssize)body.size());
        body = escaped;
        g_free(escaped);
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kDesktopEntry));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
    if (!notice->icon.isNull())
        g_variant_builder_add(&hints, "{sv}", "image-data", IconData(notice->icon));
    GVariant* parameters =
        g_variant_new("(susss@asa{sv}i)", notice->appName.c_str(), open ? shownId : 0u, kDesktopEntry,
                      notice->summary.c_str(), body.c_str(), g_variant_new_strv(nullptr, 0), &hints, kNeverExpires);
    calls->connectionCall(connection, kNoticeService, kNoticePath, kNoticeInterface, "Notify", parameters,
                          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, Notified, notice);
}

// The bus went away, and the desktop's notices with it.
void ConnectionClosed(GDBusConnection*, gboolean, GError*, gpointer)
{
    open = false;
}

void Closed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer)
{
    guint32 id = 0, reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    // A notice on its way takes the closed one's place anew.
    if (id == shownId && !busy)
        open = false;
}

void SendNow()
{
    haveWaiting = false;
    Send(new Notice(std::exchange(waiting, Notice())));
}

void CapabilitiesKnown(GObject*, GAsyncResult* result, gpointer)
{
    GError* error = nullptr;
    GVariant* reply = calls->connectionCallFinish(connection, result, &error);
    markup = false;
    capabilitiesKnown = reply != nullptr;
    if (reply == nullptr) {
        // Without an answer the body goes as plain text, and the service is
        // asked again before the next notice; this one tells whether a
        // service is there at all.
        g_error_free(error);
    } else {
        GVariantIter* names = nullptr;
        const gchar* name = nullptr;
        g_variant_get(reply, "(as)", &names);
        while (g_variant_iter_loop(names, "&s", &name))
            markup = markup || g_str_equal(name, "body-markup");
        g_variant_iter_free(names);
        g_variant_unref(reply);
    }
    busy = false;
    if (haveWaiting && connection != nullptr)
        SendNow();
}

void Connected(GObject*, GAsyncResult* result, gpointer)
{
    calls->objectUnref(connecting);
    connecting = nullptr;
    GError* error = nullptr;
    connection = calls->connectionNewForAddressFinish(result, &error);
    if (connection == nullptr) {
        g_error_free(error);
        haveWaiting = false;
        Fail(std::exchange(waiting, Notice()));
        return;
    }
    calls->connectionSignalSubscribe(connection, kNoticeService, kNoticeInterface, "NotificationClosed", kNoticePath,
                                     nullptr, G_DBUS_SIGNAL_FLAGS_NONE, Closed, nullptr, nullptr);
    calls->signalConnectData(connection, "closed", G_CALLBACK(ConnectionClosed), nullptr, nullptr, (GConnectFlags)0);
    busy = false;
    SendWaiting();
}

void Connect()
{
    std::string address = SessionBusAddress();
    if (address.empty()) {
        haveWaiting = false;
        Fail(std::exchange(waiting, Notice()));
        return;
    }
    busy = true;
    connecting = calls->cancellableNew();
    unsigned attempt = ++connectAttempt;
    QTimer::singleShot(kConnectMs, [attempt] {
        if (connecting != nullptr && attempt == connectAttempt)
            calls->cancellableCancel(connecting);
    });
    calls->connectionNewForAddress(address.c_str(),
                                   (GDBusConnectionFlags)(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                   nullptr, connecting, Connected, nullptr);
}

void SendWaiting()
{
    if (busy || !haveWaiting)
        return;
    ForgetClosedConnection();
    if (connection == nullptr) {
        Connect();
    } else if (!capabilitiesKnown) {
        busy = true;
        calls->connectionCall(connection, kNoticeService, kNoticePath, kNoticeInterface, "GetCapabilities", nullptr,
                              G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, CapabilitiesKnown, nullptr);
    } else {
        SendNow();
    }
}

Notice NoticeOf(HWND hwnd, LPCSTR summary, LPCSTR body)
{
    Notice notice;
    notice.summary = Cp932ToUtf8(summary ? summary : "");
    notice.body = Cp932ToUtf8(body ? body : "");
    if (WindowRecord* w = Wnd(hwnd)) {
        notice.appName = Cp932ToUtf8(w->text);
        QIcon icon = IconOf(w->icon);
        if (!icon.isNull())
            notice.icon =
                icon.pixmap(kNoticeIconSize, kNoticeIconSize).toImage().convertToFormat(QImage::Format_RGBA8888);
    }
    return notice;
}

}  // namespace
}  // namespace win16

using namespace win16;

void ShowNotice(HWND hwnd, LPCSTR summary, LPCSTR body)
{
    if (seams::NoticeRecording())
        seams::NoticeLog().push_back({hwnd, summary ? summary : "", body ? body : ""});
    if (!seams::NoticesShown())
        return;
    waiting = NoticeOf(hwnd, summary, body);
    haveWaiting = true;
    if (calls == nullptr)
        calls = gio::LoadBus();
    if (calls == nullptr) {
        haveWaiting = false;
        open = false;
        WriteToLog(std::exchange(waiting, Notice()));
        return;
    }
    SendWaiting();
}

BOOL NoticeOpen()
{
    return open || busy || haveWaiting ? TRUE : FALSE;
}
