// SPDX-License-Identifier: MIT

#include "win16/startminimized_impl.h"
#include "win16/resolve_impl.h"
#include "win16/xprops_impl.h"

#include <dlfcn.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace win16::startminimized {

namespace {

// The X-Resource extension's client calls, loaded at the first start of a
// program minimized: most runs never start one, and the executable does
// not need the library to start.
struct ResCalls {
    xcb_extension_t* id = nullptr;
    decltype(&xcb_res_query_version) queryVersion = nullptr;
    decltype(&xcb_res_query_version_reply) queryVersionReply = nullptr;
    decltype(&xcb_res_query_client_ids) queryClientIds = nullptr;
    decltype(&xcb_res_query_client_ids_reply) queryClientIdsReply = nullptr;
    decltype(&xcb_res_query_client_ids_ids_iterator) idsIterator = nullptr;
    decltype(&xcb_res_client_id_value_next) valueNext = nullptr;
    decltype(&xcb_res_client_id_value_value_length) valueLength = nullptr;
    decltype(&xcb_res_client_id_value_value) value = nullptr;
};

template <typename Call> bool Resolve(void* library, const char* name, Call& call)
{
    call = reinterpret_cast<Call>(dlsym(library, name));
    return call != nullptr;
}

// Nothing where the library is not installed: the window's _NET_WM_PID
// still tells its process.
const ResCalls* Res()
{
    static const ResCalls* calls = []() -> const ResCalls* {
        void* library = dlopen("libxcb-res.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return nullptr;
        static ResCalls c;
        bool all = Resolve(library, "xcb_res_id", c.id) && Resolve(library, "xcb_res_query_version", c.queryVersion) &&
                   Resolve(library, "xcb_res_query_version_reply", c.queryVersionReply) &&
                   Resolve(library, "xcb_res_query_client_ids", c.queryClientIds) &&
                   Resolve(library, "xcb_res_query_client_ids_reply", c.queryClientIdsReply) &&
                   Resolve(library, "xcb_res_query_client_ids_ids_iterator", c.idsIterator) &&
                   Resolve(library, "xcb_res_client_id_value_next", c.valueNext) &&
                   Resolve(library, "xcb_res_client_id_value_value_length", c.valueLength) &&
                   Resolve(library, "xcb_res_client_id_value_value", c.value);
        if (!all) {
            dlclose(library);
            return nullptr;
        }
        return &c;
    }();
    return calls;
}

// How long a started program has to show its first window.  Generous: a
// large program starting on a busy machine takes seconds.
constexpr int kWatchMilliseconds = 10000;

// How soon the request is made again while the window is not iconic yet: a
// manager may pass over a request that comes while it is still setting the
// window up (xfwm4 does).
constexpr int kRetryMilliseconds = 250;

// A process's parent and session, from /proc; false when it is gone.
bool ParentAndSession(int pid, int& parent, int& session)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    int group;
    return static_cast<bool>(fields >> state >> parent >> group >> session);
}

bool Contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The process, or one of its ancestors, is one we started, or it runs in a
// session we started.
bool FromStart(const Started& started, int pid)
{
    int parent, session;
    if (pid <= 0 || !ParentAndSession(pid, parent, session))
        return false;
    if (Contains(started.sessions, session))
        return true;
    for (int steps = 0; pid > 1 && steps < 64; ++steps) {
        if (Contains(started.processes, pid))
            return true;
        if (!ParentAndSession(pid, parent, session))
            return false;
        pid = parent;
    }
    return false;
}

struct Watch {
    Started started;
    QDeadlineTimer deadline;
    xcb_window_t window = 0;  // its window, once found
    bool asked = false;       // the window manager has been asked to iconify it
    QDeadlineTimer again;     // when to ask again if it has not done so
};

// What the X server and the window's properties tell of a window.
struct WindowFacts {
    std::vector<int> processes;
    std::string startupId;
    bool splash = false;  // a splash screen goes away by itself; the window after it counts
};

class Watcher {
public:
    void Add(const Started& started)
    {
        if (QCoreApplication::instance() == nullptr || (connection_ == nullptr && !Open()))
            return;
        watches_.push_back({started, QDeadlineTimer(kWatchMilliseconds), 0, false, QDeadlineTimer()});
        CheckClientList();
        Settle();
    }

private:
    bool Open()
    {
        int screenNumber = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem == 0) {
            xcb_disconnect(c);
            return false;
        }
        connection_ = c;
        root_ = screens.data->root;
        clientList_ = xprops::Atom(c, "_NET_CLIENT_LIST");
        wmPid_ = xprops::Atom(c, "_NET_WM_PID");
        startupIdAtom_ = xprops::Atom(c, "_NET_STARTUP_ID");
        clientLeader_ = xprops::Atom(c, "WM_CLIENT_LEADER");
        wmState_ = xprops::Atom(c, "WM_STATE");
        changeState_ = xprops::Atom(c, "WM_CHANGE_STATE");
        utf8String_ = xprops::Atom(c, "UTF8_STRING");
        windowType_ = xprops::Atom(c, "_NET_WM_WINDOW_TYPE");
        splashType_ = xprops::Atom(c, "_NET_WM_WINDOW_TYPE_SPLASH");
        serverTellsProcesses_ = ServerTellsProcesses();
        uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);

        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Read(); });
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { Settle(); });
        return true;
    }

    // The X-Resource extension (1.2 and later) names the process of a local
    // client, whether or not the program set _NET_WM_PID.
    bool ServerTellsProcesses()
    {
        const ResCalls* res = Res();
        if (res == nullptr)
            return false;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, res->id);
        if (extension == nullptr || !extension->present)
            return false;
        xcb_res_query_version_reply_t* version =
            res->queryVersionReply(connection_, res->queryVersion(connection_, 1, 2), nullptr);
        bool enough = version != nullptr &&
                      (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
        free(version);
        return enough;
    }

    // Closing the connection drops every selection we made on others' windows.
    void Close()
    {
        notifier_.reset();
        timer_.reset();
        xcb_disconnect(connection_);
        connection_ = nullptr;
        seen_.clear();
        watches_.clear();
    }

    void Read()
    {
        while (connection_ != nullptr) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection_);
            if (event == nullptr)
                break;
            Handle(event);
            free(event);
        }
        Settle();
    }

    // Events that came in while we waited for replies wait in the queue,
    // where the socket's notifier does not see them.
    void DrainQueue()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
            Handle(event);
            free(event);
        }
    }

    void Handle(const xcb_generic_event_t* event)
    {
        switch (event->response_type & 0x7F) {
        case XCB_PROPERTY_NOTIFY: {
            auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window == root_ && notify->atom == clientList_)
                CheckClientList();
            else if (notify->atom == wmState_)
                ShownOrNot(notify->window);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            // Gone before it was shown: the next window will do.
            auto* notify = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            for (Watch& watch : watches_)
                if (watch.window == notify->window)
                    watch = {watch.started, watch.deadline, 0, false, QDeadlineTimer()};
            break;
        }
        }
    }

    // Ends what is done or out of time, and closes the connection when
    // nothing is left to watch; else waits for the next deadline.
    void Settle()
    {
        if (connection_ == nullptr)
            return;
        DrainQueue();
        std::vector<xcb_window_t> unheard;
        for (const Watch& watch : watches_)
            if (watch.asked && watch.again.hasExpired())
                unheard.push_back(watch.window);
        for (xcb_window_t window : unheard)
            ShownOrNot(window);
        DrainQueue();
        std::erase_if(watches_, [](const Watch& watch) { return watch.deadline.hasExpired(); });
        if (watches_.empty() || xcb_connection_has_error(connection_)) {
            Close();
            return;
        }
        qint64 next = kWatchMilliseconds;
        for (const Watch& watch : watches_) {
            next = std::min(next, watch.deadline.remainingTime());
            if (watch.asked)
                next = std::min(next, watch.again.remainingTime());
        }
        timer_->start((int)std::max<qint64>(next, 0) + 1);
    }

    void CheckClientList()
    {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, root_, clientList_, XCB_ATOM_WINDOW, 0, 65536),
                                   nullptr);
        if (reply == nullptr)
            return;
        std::vector<xcb_window_t> windows;
        if (reply->format == 32) {
            auto* list = static_cast<xcb_window_t*>(xcb_get_property_value(reply));
            windows.assign(list, list + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
        for (xcb_window_t window : windows)
            if (seen_.insert(window).second)
                Consider(window);
    }

    xcb_get_property_cookie_t Ask(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t length)
    {
        return xcb_get_property(connection_, 0, window, property, type, 0, length);
    }

    // A property's value, as text or as 32-bit numbers; empty when absent.
    std::string Text(xcb_get_property_cookie_t cookie)
    {
        std::string text;
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr)) {
            if (reply->format == 8)
                text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                            (size_t)xcb_get_property_value_length(reply));
            free(reply);
        }
        return text;
    }

    std::vector<uint32_t> Numbers(xcb_get_property_cookie_t cookie)
    {
        std::vector<uint32_t> numbers;
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr)) {
            if (reply->format == 32) {
                auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
                numbers.assign(values, values + xcb_get_property_value_length(reply) / 4);
            }
            free(reply);
        }
        return numbers;
    }

    int ServerProcess(xcb_window_t window)
    {
        if (!serverTellsProcesses_)
            return 0;
        const ResCalls* res = Res();
        xcb_res_client_id_spec_t wanted = {window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        xcb_res_query_client_ids_reply_t* reply =
            res->queryClientIdsReply(connection_, res->queryClientIds(connection_, 1, &wanted), nullptr);
        int pid = 0;
        if (reply != nullptr) {
            // Only the client's process was asked for, so every value the
            // server gives is a process id.
            for (auto ids = res->idsIterator(reply); ids.rem > 0; res->valueNext(&ids)) {
                if (res->valueLength(ids.data) > 0)
                    pid = (int)*res->value(ids.data);
            }
            free(reply);
        }
        return pid;
    }

    WindowFacts Facts(xcb_window_t window)
    {
        auto pid = Ask(window, wmPid_, XCB_ATOM_CARDINAL, 1);
        auto id = Ask(window, startupIdAtom_, utf8String_, 1024);
        auto leader = Ask(window, clientLeader_, XCB_ATOM_WINDOW, 1);
        auto type = Ask(window, windowType_, XCB_ATOM_ATOM, 32);
        WindowFacts facts;
        if (int server = ServerProcess(window))
            facts.processes.push_back(server);
        for (uint32_t p : Numbers(pid))
            facts.processes.push_back((int)p);
        facts.startupId = Text(id);
        std::vector<uint32_t> leaders = Numbers(leader);
        for (uint32_t t : Numbers(type))
            facts.splash = facts.splash || t == splashType_;
        // Some toolkits put the startup id on the group's leader alone.
        if (facts.startupId.empty() && !leaders.empty() && leaders[0] != window)
            facts.startupId = Text(Ask(leaders[0], startupIdAtom_, utf8String_, 1024));
        return facts;
    }

    static bool Belongs(const Started& started, const WindowFacts& facts)
    {
        if (!started.startupId.empty() && facts.startupId == started.startupId)
            return true;
        return std::any_of(facts.processes.begin(), facts.processes.end(),
                           [&](int pid) { return FromStart(started, pid); });
    }

    void Consider(xcb_window_t window)
    {
        WindowFacts facts = Facts(window);
        if (facts.splash)
            return;
        for (Watch& watch : watches_) {
            if (watch.window != 0 || !Belongs(watch.started, facts))
                continue;
            watch.window = window;
            uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
            ShownOrNot(window);
            return;
        }
    }

    // The manager takes a request to iconify only from a window it shows
    // (the ICCCM's normal state), so the request waits for that, and is made
    // again until the window is iconic: then the watch is over.  A window
    // that came up iconic by itself needs nothing more.
    void ShownOrNot(xcb_window_t window)
    {
        auto watch = std::find_if(watches_.begin(), watches_.end(), [&](const Watch& w) { return w.window == window; });
        if (watch == watches_.end())
            return;
        std::optional<uint32_t> state = xprops::ManagerState(connection_, window);
        if (state == xprops::kIconicState) {
            watches_.erase(watch);
            return;
        }
        if (state != xprops::kNormalState || (watch->asked && !watch->again.hasExpired()))
            return;
        Iconify(window);
        watch->asked = true;
        watch->again = QDeadlineTimer(kRetryMilliseconds);
    }

    void Iconify(xcb_window_t window)
    {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = changeState_;
        message.data.data32[0] = xprops::kIconicState;
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t clientList_ = 0, wmPid_ = 0, startupIdAtom_ = 0, clientLeader_ = 0, wmState_ = 0, changeState_ = 0,
               utf8String_ = 0, windowType_ = 0, splashType_ = 0;
    bool serverTellsProcesses_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> timer_;
    std::vector<Watch> watches_;
    std::set<xcb_window_t> seen_;  // windows of the client list already looked at
};

}  // namespace

void IconifyFirstWindow(const Started& started)
{
    // Made once and kept for the whole run, like the application object.
    static Watcher* watcher = new Watcher;
    watcher->Add(started);
}

}  // namespace win16::startminimized
