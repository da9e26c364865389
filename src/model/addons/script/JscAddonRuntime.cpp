/*
 * Runs an add-on's script on one thread that takes work from a queue in order. The main thread
 * only adds work; korv calls travel back through rtPostMain, either posted and left or awaited
 * with onMain. Core holds the state and is shared by the runtime object and its thread, while
 * callbacks that may come late hold it weakly. start() has to come first, because it queues the
 * making of the context and work that finds none does nothing. stop() sets a flag that the loop,
 * the watchdog and the waits in onMain look at; the thread then frees its script values itself.
 */
#include "model/addons/AddonRuntime.h"

#include "model/addons/AddonHost.h"
#include "model/addons/script/JscWatchdog.h"
#include "model/cleanup/Cleaner.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "platform/AddonFileAccess.h"
#include "platform/ShellCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QStringDecoder>
#include <QUuid>

#include <JavaScriptCore/JavaScript.h>
#include <chrono>
#include <cmath>
#include <deque>
#include <pthread.h>
#include <thread>

namespace korvane {

// The runtime on JavaScriptCore: one context group and context per add-on,
// on the add-on's own thread.
class JscAddonRuntime final : public AddonRuntime {
public:
    JscAddonRuntime(const Addon& addon, std::shared_ptr<AddonHostLink> link);
    ~JscAddonRuntime() override;

    const Addon& addon() const override;
    QString queueLabel() const override;
    void start() override;
    void emitEvent(const QString& name, const QVariant& payload) override;
    void render(const QString& tabID) override;
    void click(const QString& action, const std::optional<QString>& rerenderTab) override;
    void runMenu(const QString& menuID, const QVariantMap& item) override;
    void colors(const QList<QPair<const FileNode*, QVariantMap>>& items, std::function<void(ColorAnswer)> done) override;
    bool hasColorizer() const override;
    void stop() override;
    bool waitFinished(int ms) override;
    // The same address that Core::token() puts into posts to the host, so a post can be matched to
    // this runtime.
    const void* coreToken() const override { return m_core.get(); }

    struct Core;

private:
    // Shared with the thread, which holds its own reference until loop() returns. Core can
    // therefore outlive this object.
    std::shared_ptr<Core> m_core;
};

namespace {

using Clock = std::chrono::steady_clock;

// Scripts may hand back cyclic or absurdly deep values; the walks over them stop here.
constexpr int kMaxValueDepth = 64;
constexpr qint64 kReadTextCap = 2000000;
constexpr qsizetype kRunOutputCap = 200000;

enum class KorvFn {
    Log, On, Find, Item, Children, Reveal, Suggest, Trash, AddTab, Refresh, AddMenuItem, Colorize, Notify, Ask,
    ReadText, WriteText, KeepSmall, Run
};

// The private data of one korv function object. installAPI() allocates it and the class's finalize
// callback deletes it when the engine frees the function. The pointer to Core is borrowed.
struct KorvFnData {
    JscAddonRuntime::Core* core;
    KorvFn which;
};

// One call from a script into korv: its arguments, and where an error goes.
struct KorvArgs {
    size_t argc = 0;
    const JSValueRef* argv = nullptr;
    JSValueRef* exception = nullptr;

    // A missing argument is a null pointer, not the script's undefined. The helpers absent(),
    // keep(), asObject() and isArray() all accept null, so the korv functions needn't count their
    // arguments.
    JSValueRef at(size_t i) const { return i < argc ? argv[i] : nullptr; }
};

// The characters are copied as UTF-16, and the caller owns the result: it must be given to
// JSStringRelease once used.
JSStringRef rtJsString(const QString& s)
{
    return JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(s.utf16()), size_t(s.size()));
}

// Copies the characters, so the script string may be released right afterwards. The length is
// passed along, so a zero character inside the text doesn't cut it short.
QString rtQString(JSStringRef s)
{
    return QString(reinterpret_cast<const QChar*>(JSStringGetCharactersPtr(s)), qsizetype(JSStringGetLength(s)));
}

// Where the refusals keep scripts out even with the files permission: the
// person's keys, secrets and mail, the same places the cleaner refuses.
bool rtInSecretTree(const QString& absolutePath)
{
    return Cleaner::isSecretPlace(absolutePath);
}

// Posts `fn` to the main thread; it runs only while the host exists.
void rtPostMain(const std::shared_ptr<AddonHostLink>& link, std::function<void(AddonHost&)> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The queued call runs in the application object's thread, after this function has returned.
    // The host pointer is read there and not here, because it belongs to the main thread and may
    // be cleared while the call waits. In that case fn is dropped without notice, so a caller that
    // waits for it needs another way out.
    QMetaObject::invokeMethod(
        app,
        [link, fn = std::move(fn)] {
            if (link->host)
                fn(*link->host);
        },
        Qt::QueuedConnection);
}

}  // namespace

// Three groups of fields with different rules. The queue is guarded by queueMutex and finished by
// finishMutex, the atomics may be read from other threads, and the script handles belong to the
// add-on's thread. The add-on and link are set before the thread starts.
struct JscAddonRuntime::Core {
    Addon addon;
    std::shared_ptr<AddonHostLink> link;
    // Handed to callbacks that may arrive after the runtime has gone. A strong reference here
    // would make Core own itself and never be freed.
    std::weak_ptr<Core> self;

    std::mutex queueMutex;
    std::condition_variable queueCv;
    std::deque<std::function<void()>> queue;
    // Set under queueMutex, but atomic because the watchdog, the waits for the main thread and
    // running commands read it without that lock.
    std::atomic<bool> stopping{false};
    std::atomic<bool> colorizerSet{false};
    std::mutex finishMutex;
    std::condition_variable finishCv;
    bool finished = false;

    // ---- The add-on thread's own (never touched elsewhere) ----
    JSContextGroupRef group = nullptr;
    JSGlobalContextRef ctx = nullptr;
    JSClassRef fnClass = nullptr;
    // The garbage collector doesn't look inside Qt containers. An object stored in this map or the
    // ones below has therefore been protected by keep() and needs one release() when it leaves.
    QHash<QString, QList<JSObjectRef>> handlers;
    QHash<QString, JSObjectRef> renderers;
    QHash<QString, JSObjectRef> actions;
    QHash<QString, JSObjectRef> menuFns;
    JSObjectRef colorizer = nullptr;
    QHash<int, QPair<JSObjectRef, JSObjectRef>> promises;  // id → (resolve, reject)
    int nextPromise = 1;
    // Steady-clock nanoseconds at which the current call began. onMain() moves it forward by the
    // time it waited, so the difference from now is the script's own time.
    std::atomic<int64_t> callStartNs{0};

    const void* token() const { return this; }

    // ---- Queue ----
    void enqueue(std::function<void()> work)
    {
        {
            // The flag is tested under the lock stop() holds while it sets the flag and empties
            // the queue, so no work can slip in after the clearing. Work that comes later is
            // dropped without a sign to the caller.
            std::lock_guard lock(queueMutex);
            if (stopping)
                return;
            queue.push_back(std::move(work));
        }
        queueCv.notify_one();
    }

    // For callbacks from other threads: if Core is gone, the work is dropped. The queued function
    // carries a plain pointer, since the thread that runs it keeps Core alive; a shared pointer
    // stored in Core's own queue would form a cycle.
    static void enqueueWeak(const std::weak_ptr<Core>& weak, std::function<void(Core&)> work)
    {
        if (auto core = weak.lock()) {
            Core* raw = core.get();
            core->enqueue([raw, work = std::move(work)] { work(*raw); });
        }
    }

    void loop()
    {
        // Linux allows 15 bytes for a thread name and the prefix takes 14, so an add-on with the
        // id "notes-3f9a" shows up as "korvane.addon.n".
        const QByteArray name = ("korvane.addon." + addon.id).toUtf8().left(15);
        pthread_setname_np(pthread_self(), name.constData());
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(queueMutex);
                queueCv.wait(lock, [this] { return stopping || !queue.empty(); });
                // Looked at before the queue, so once the add-on is stopping no further item is
                // started even if some were waiting.
                if (stopping)
                    break;
                // The item is taken out and the lock given up before it runs. The main thread can
                // then add work while a script is busy, and the work can queue more itself without
                // a deadlock.
                work = std::move(queue.front());
                queue.pop_front();
            }
            // Script code can also run outside call(), for example a getter that a conversion
            // reads. Starting the time here covers that code too.
            markCallStart();
            work();
        }
        // The context is released on the thread that used it and before finished is set, so a true
        // answer from waitFinished() means the engine's objects have been let go.
        teardown();
        {
            std::lock_guard lock(finishMutex);
            finished = true;
        }
        finishCv.notify_all();
    }

    void markCallStart()
    {
        callStartNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    }

    // Asked by the engine while a script runs; true ends the script. The data pointer is the Core
    // that setUp() registered, and teardown() clears the limit before Core can go.
    static bool shouldTerminate(JSContextRef, void* data)
    {
        auto* core = static_cast<Core*>(data);
        // The engine asks once per arming: arm it again, so a script that runs
        // on (or one whose ending was swallowed inside a native call) is asked again.
        JSContextGroupSetExecutionTimeLimit(core->group, kWatchdogSeconds, &Core::shouldTerminate, core);
        if (core->stopping)
            return true;
        const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        // A script that began 12 seconds ago and waited 3 of them for the main thread has used 9
        // and goes on; at 13 seconds it reaches the limit of 10 and is ended.
        return double(now - core->callStartNs) / 1e9 >= kCallLimitSeconds;
    }

    // ---- Logging ----
    void log(const QString& text)
    {
        const QString id = addon.id;
        // Cut here already, so a flood of huge lines never waits whole in the queue.
        const QString line = AddonHost::cutLogLine(text);
        rtPostMain(link, [id, line](AddonHost& host) { host.appendLog(id, line); });
    }

    // Converting an object may run its own toString, which can throw. The result is then empty,
    // and ok tells that apart from a text that really is empty. The exception itself isn't logged
    // here.
    QString stringForm(JSValueRef v, bool* ok = nullptr)
    {
        if (ok)
            *ok = false;
        if (!v)
            return {};
        JSValueRef exc = nullptr;
        JSStringRef s = JSValueToStringCopy(ctx, v, &exc);
        if (exc || !s)
            return {};
        QString out = rtQString(s);
        JSStringRelease(s);
        if (ok)
            *ok = true;
        return out;
    }

    // The thrown value may fail to turn into text as well. A question mark stands in for it then,
    // and the second exception goes no further.
    void logException(JSValueRef exc)
    {
        bool ok = false;
        const QString text = stringForm(exc, &ok);
        log(QStringLiteral("Error: ") + (ok ? text : QStringLiteral("?")));
    }

    // ---- Calling into the script ----
    JSValueRef call(JSObjectRef fn, size_t argc = 0, const JSValueRef* argv = nullptr)
    {
        // Stored callbacks were only checked to be objects, so this is where one that can't be
        // called is passed over. Null means that there is no result, whether nothing ran or the
        // script threw.
        if (!fn || !JSObjectIsFunction(ctx, fn))
            return nullptr;
        markCallStart();
        JSValueRef exc = nullptr;
        JSValueRef result = JSObjectCallAsFunction(ctx, fn, nullptr, argc, argv, &exc);
        // The exception ends here as a log line, so one failing handler doesn't keep the next one
        // from running.
        if (exc) {
            logException(exc);
            return nullptr;
        }
        return result;
    }

    // Protects an object from the garbage collector and returns it as a handle to store. Anything
    // that isn't an object gives null, which callers use as their test. Protection is counted, so
    // each successful keep() needs its own release().
    JSObjectRef keep(JSValueRef v)
    {
        if (!v || !JSValueIsObject(ctx, v))
            return nullptr;
        JSValueProtect(ctx, v);
        // The two handle types are const and plain pointers to the same struct, so an object value
        // needs only a cast.
        return const_cast<JSObjectRef>(reinterpret_cast<const OpaqueJSValue*>(v));
    }

    void release(JSObjectRef o)
    {
        if (o && ctx)
            JSValueUnprotect(ctx, o);
    }

    // ---- Conversions ----
    JSValueRef toJS(const QVariant& v, int depth = 0)
    {
        // Values nested deeper than the limit become null, so the recursion ends at a known depth.
        if (depth > kMaxValueDepth)
            return JSValueMakeNull(ctx);
        // Numbers of each listed kind become doubles, which hold whole numbers exactly up to 2^53.
        // A type not listed, an invalid QVariant among them, becomes null.
        switch (v.typeId()) {
        case QMetaType::QString: {
            JSStringRef s = rtJsString(v.toString());
            JSValueRef r = JSValueMakeString(ctx, s);
            JSStringRelease(s);
            return r;
        }
        case QMetaType::Bool: return JSValueMakeBoolean(ctx, v.toBool());
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double: return JSValueMakeNumber(ctx, v.toDouble());
        case QMetaType::QVariantMap: {
            const QVariantMap map = v.toMap();
            JSObjectRef o = JSObjectMake(ctx, nullptr, nullptr);
            for (auto it = map.begin(); it != map.end(); ++it) {
                JSStringRef key = rtJsString(it.key());
                JSObjectSetProperty(ctx, o, key, toJS(it.value(), depth + 1), kJSPropertyAttributeNone, nullptr);
                JSStringRelease(key);
            }
            return o;
        }
        case QMetaType::QVariantList: {
            const QVariantList list = v.toList();
            std::vector<JSValueRef> items;
            items.reserve(size_t(list.size()));
            for (const QVariant& e : list)
                items.push_back(toJS(e, depth + 1));
            return JSObjectMakeArray(ctx, items.size(), items.data(), nullptr);
        }
        default: return JSValueMakeNull(ctx);
        }
    }

    // Reading a property can run a getter in the script. If it throws, the error is logged and the
    // property counts as absent, so the caller goes on with its default.
    JSValueRef property(JSObjectRef o, const char* name)
    {
        JSStringRef key = JSStringCreateWithUTF8CString(name);
        JSValueRef exc = nullptr;
        JSValueRef v = JSObjectGetProperty(ctx, o, key, &exc);
        JSStringRelease(key);
        if (exc) {
            logException(exc);
            return nullptr;
        }
        return v;
    }

    static bool absent(JSContextRef c, JSValueRef v) { return !v || JSValueIsUndefined(c, v) || JSValueIsNull(c, v); }

    // A string argument: the string form of anything but undefined and null.
    std::optional<QString> optString(JSValueRef v)
    {
        // A number is accepted as text: a title of 0 gives "0", while null or a missing title
        // leads to the caller's default. A value whose conversion throws counts as missing too.
        if (absent(ctx, v))
            return std::nullopt;
        bool ok = false;
        QString s = stringForm(v, &ok);
        return ok ? std::optional<QString>(s) : std::nullopt;
    }

    JSObjectRef asObject(JSValueRef v)
    {
        // Plain strings and numbers are turned away here, because JSValueToObject would wrap them
        // in objects and they would pass for option objects.
        if (!v || !JSValueIsObject(ctx, v))
            return nullptr;
        return JSValueToObject(ctx, v, nullptr);
    }

    bool isArray(JSValueRef v) { return v && JSValueIsArray(ctx, v); }

    qsizetype arrayLength(JSObjectRef a)
    {
        JSValueRef len = property(a, "length");
        const double n = len ? JSValueToNumber(ctx, len, nullptr) : 0;
        // NaN, infinity and negative lengths count as 0. Others are cut to 10,000,000, so a sparse
        // array that claims 4,000,000,000 entries can't set off a loop of that length, and the
        // index fits an unsigned int.
        return std::isfinite(n) && n > 0 ? qsizetype(std::min(n, 1e7)) : 0;
    }

    // Plain data of a script value, for options and suggestion objects:
    // strings, numbers, Booleans, arrays and objects (functions left out).
    QVariant toVariant(JSValueRef v, int depth = 0)
    {
        if (!v || depth > kMaxValueDepth || JSValueIsUndefined(ctx, v) || JSValueIsNull(ctx, v))
            return {};
        if (JSValueIsString(ctx, v))
            return stringForm(v);
        if (JSValueIsNumber(ctx, v))
            return JSValueToNumber(ctx, v, nullptr);
        if (JSValueIsBoolean(ctx, v))
            return JSValueToBoolean(ctx, v);
        JSObjectRef o = asObject(v);
        if (!o || JSObjectIsFunction(ctx, o))
            return {};
        if (isArray(v)) {
            QVariantList list;
            const qsizetype n = arrayLength(o);
            // An element that can't be converted stays in the list as an invalid entry to keep the
            // positions: [1, null, 2] still has three. In an object such a property is left out,
            // so {a: 1, b: null} gives only a.
            for (qsizetype i = 0; i < n; ++i)
                list << toVariant(JSObjectGetPropertyAtIndex(ctx, o, unsigned(i), nullptr), depth + 1);
            return list;
        }
        QVariantMap map;
        JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(ctx, o);
        const size_t count = JSPropertyNameArrayGetCount(names);
        for (size_t i = 0; i < count; ++i) {
            JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
            JSValueRef exc = nullptr;
            JSValueRef value = JSObjectGetProperty(ctx, o, name, &exc);
            // One throwing getter costs that property alone; the others are still read.
            if (exc) {
                logException(exc);
                continue;
            }
            const QVariant converted = toVariant(value, depth + 1);
            if (converted.isValid())
                map.insert(rtQString(name), converted);
        }
        JSPropertyNameArrayRelease(names);
        return map;
    }

    // ---- Rendered values into nodes ----
    std::optional<AddonNode> parse(JSValueRef v, int depth = 0)
    {
        // Only objects and arrays become nodes. A bare string gives nothing, both as the whole
        // result and as a child, where it is skipped and its neighbours are kept.
        if (depth > kMaxValueDepth || !v || !JSValueIsObject(ctx, v))
            return std::nullopt;
        JSObjectRef o = asObject(v);
        if (!o)
            return std::nullopt;
        AddonNode node;
        // An array stands for a column of its elements, so a script can return a list without
        // wrapping it.
        if (isArray(v)) {
            node.type = QStringLiteral("column");
            const qsizetype n = arrayLength(o);
            for (qsizetype i = 0; i < n; ++i)
                if (auto child = parse(JSObjectGetPropertyAtIndex(ctx, o, unsigned(i), nullptr), depth + 1))
                    node.children << *child;
            return node;
        }
        node.type = optString(property(o, "type")).value_or(QStringLiteral("text"));
        node.text = optString(property(o, "text"));
        // A node may name its text "title" instead; when both are given, "text" wins.
        if (!node.text)
            node.text = optString(property(o, "title"));
        node.style = optString(property(o, "style"));
        node.path = optString(property(o, "path"));
        node.subtitle = optString(property(o, "subtitle"));
        JSValueRef value = property(o, "value");
        if (value && JSValueIsNumber(ctx, value))
            node.value = JSValueToNumber(ctx, value, nullptr);
        if (JSValueRef click = property(o, "onClick"); click && JSValueIsObject(ctx, click)) {
            // The function itself stays on this thread. The node carries only a new id to the
            // views, and click() brings that id back to find the function in actions.
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            actions.insert(id, keep(click));
            node.action = id;
        }
        JSValueRef list = property(o, "actions");
        if (isArray(list)) {
            JSObjectRef a = asObject(list);
            const qsizetype n = arrayLength(a);
            for (qsizetype i = 0; i < n; ++i) {
                JSObjectRef entry = asObject(JSObjectGetPropertyAtIndex(ctx, a, unsigned(i), nullptr));
                if (!entry)
                    continue;
                JSValueRef click = property(entry, "onClick");
                // An entry without something to click is left out, as its button could do nothing.
                // A missing title alone doesn't matter, because it gets a default below.
                if (!click || !JSValueIsObject(ctx, click))
                    continue;
                const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                actions.insert(id, keep(click));
                node.actions.append({optString(property(entry, "title")).value_or(QStringLiteral("Action")), id});
            }
        }
        JSValueRef kids = property(o, "children");
        if (isArray(kids)) {
            JSObjectRef a = asObject(kids);
            const qsizetype n = arrayLength(a);
            for (qsizetype i = 0; i < n; ++i)
                if (auto child = parse(JSObjectGetPropertyAtIndex(ctx, a, unsigned(i), nullptr), depth + 1))
                    node.children << *child;
        }
        return node;
    }

    // ---- Waiting for the main thread ----
    template <typename T>
    T onMain(std::function<T(AddonHost&)> body)
    {
        // Shared between the waiting thread and the posted call, since the wait can end early. The
        // posted call may then still run and write its answer, which it couldn't do into this
        // function's own variables.
        struct Hop {
            bool done = false;
            T value{};
        };
        auto hop = std::make_shared<Hop>();
        {
            std::lock_guard lock(link->mutex);
            // Nothing is posted once the host is going or the add-on is stopping; the caller gets
            // an empty value at once.
            if (link->closed || stopping)
                return T{};
        }
        auto linkCopy = link;
        auto weak = self;
        const auto waitStart = Clock::now();
        // The host's work runs before the lock is taken, so other add-ons aren't held up by it.
        // The hop is marked done even when the add-on has stopped and the work was skipped.
        rtPostMain(link, [hop, linkCopy, weak, body = std::move(body)](AddonHost& host) {
            T value{};
            auto core = weak.lock();
            if (core && !core->stopping)
                value = body(host);
            {
                std::lock_guard lock(linkCopy->mutex);
                hop->value = std::move(value);
                hop->done = true;
            }
            // The runtimes of one host share this condition variable, so waking just one thread
            // could wake the wrong one. Each waiter then tests its own hop.
            linkCopy->cv.notify_all();
        });
        std::unique_lock lock(link->mutex);
        // The two flags matter because the posted call may never run, for instance when the host
        // pointer was cleared first. Waiting for done alone would then hold this thread for good.
        link->cv.wait(lock, [&] { return hop->done || link->closed || stopping; });
        // Time spent waiting for the main thread is not the script's own.
        callStartNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - waitStart).count();
        // A wait that was cut short gives the type's empty value, such as an empty list, which the
        // script can't tell from a real answer of that kind.
        return hop->done ? std::move(hop->value) : T{};
    }

    // ---- Promises, settled only here ----
    JSObjectRef makePromise(int* id)
    {
        // The resolve and reject functions are kept under a number, so work on other threads can
        // refer to the promise without touching script values. The numbers start at 1 and the
        // entry stays until settle() or teardown().
        JSObjectRef resolve = nullptr, reject = nullptr;
        JSObjectRef promise = JSObjectMakeDeferredPromise(ctx, &resolve, &reject, nullptr);
        if (!promise)
            return nullptr;
        *id = nextPromise++;
        promises.insert(*id, {keep(resolve), keep(reject)});
        return promise;
    }

    void settle(int id, bool ok, const QVariant& value)
    {
        // A number that is unknown or already settled is ignored, so a second answer does nothing.
        const auto it = promises.find(id);
        if (it == promises.end())
            return;
        const auto [resolve, reject] = *it;
        // Removed before the script's function is called, so nothing that call sets off can find
        // the promise again. The two handles are released only afterwards, because the call still
        // needs one of them.
        promises.erase(it);
        JSValueRef arg = toJS(value);
        call(ok ? resolve : reject, 1, &arg);
        release(resolve);
        release(reject);
    }

    // Outcome of work a consent allowed: a value to resolve with, or an error sentence.
    struct Outcome {
        bool ok = true;
        QVariant value;
        QString error;
    };

    // Returns the promise at once and lets the request travel: it is posted to the host, the
    // decision queues a step back on this thread, and that step does the work and settles the
    // promise. While the person thinks, the script's other work goes on.
    JSObjectRef approvalPromise(const QString& title, const QString& detail, bool isCommand,
                                std::function<Outcome(Core&)> work)
    {
        int id = 0;
        JSObjectRef promise = makePromise(&id);
        if (!promise)
            return nullptr;
        AddonApproval request;
        request.addonID = addon.id;
        request.addonName = addon.name;
        request.title = title;
        request.detail = detail;
        request.isCommand = isCommand;
        std::weak_ptr<Core> weak = self;
        request.decide = [weak, id, work = std::move(work)](bool allowed) {
            // The person may answer after the add-on has stopped. The weak reference or the closed
            // queue then drops the answer, and the allowed work doesn't run.
            enqueueWeak(weak, [id, allowed, work](Core& core) {
                if (!allowed) {
                    core.settle(id, false, QStringLiteral("You said no."));
                    return;
                }
                // Runs on the add-on's own thread, so a long command holds back this add-on's
                // queue but not the application. settle() starts a new call time, so the work
                // doesn't use up the script's ten seconds.
                const Outcome out = work(core);
                core.settle(id, out.ok, out.ok ? out.value : QVariant(out.error));
            });
        };
        const QString addonID = addon.id;
        const void* me = token();
        rtPostMain(link, [addonID, me, request](AddonHost& host) { host.enqueueApprovalFrom(addonID, me, request); });
        return promise;
    }

    // ---- korv ----
    bool allowed(AddonPermission p, JSValueRef* exception)
    {
        // On a refusal the script sees a thrown error and the same sentence goes to the log.
        // Callers must return straight away; what they return no longer counts, because the
        // exception takes its place.
        if (addon.has(p))
            return true;
        const QString message = QStringLiteral("\u201c") + addon.name + QStringLiteral("\u201d needs the \u201c")
            + AddonPermissions::title(p) + QStringLiteral("\u201d permission for this.");
        JSValueRef text = toJS(message);
        *exception = JSObjectMakeError(ctx, 1, &text, nullptr);
        log(message);
        return false;
    }

    JSValueRef korv(KorvFn which, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // One per korv function, named after it.
    JSValueRef korvLog(const KorvArgs& args);
    JSValueRef korvOn(const KorvArgs& args);
    JSValueRef korvFind(const KorvArgs& args);
    JSValueRef korvItem(const KorvArgs& args);
    JSValueRef korvChildren(const KorvArgs& args);
    JSValueRef korvReveal(const KorvArgs& args);
    JSValueRef korvSuggest(const KorvArgs& args);
    JSValueRef korvTrash(const KorvArgs& args);
    JSValueRef korvAddTab(const KorvArgs& args);
    JSValueRef korvRefresh(const KorvArgs& args);
    JSValueRef korvAddMenuItem(const KorvArgs& args);
    JSValueRef korvColorize(const KorvArgs& args);
    JSValueRef korvNotify(const KorvArgs& args);
    JSValueRef korvAsk(const KorvArgs& args);
    JSValueRef korvReadText(const KorvArgs& args);
    JSValueRef korvWriteText(const KorvArgs& args);
    JSValueRef korvKeepSmall(const KorvArgs& args);
    JSValueRef korvRun(const KorvArgs& args);
    QString korvPath(const KorvArgs& args, size_t i);  // argument i as a path, ~ expanded

    void installAPI()
    {
        // One class serves all the korv functions. The engine hands the callback the function
        // object, and its private data tells which Core and which function are meant.
        JSClassDefinition def = kJSClassDefinitionEmpty;
        def.className = "KorvFunction";
        def.callAsFunction = [](JSContextRef, JSObjectRef function, JSObjectRef, size_t argc, const JSValueRef argv[],
                                JSValueRef* exception) -> JSValueRef {
            auto* data = static_cast<KorvFnData*>(JSObjectGetPrivate(function));
            if (!data)
                return nullptr;
            return data->core->korv(data->which, argc, argv, exception);
        };
        def.finalize = [](JSObjectRef object) { delete static_cast<KorvFnData*>(JSObjectGetPrivate(object)); };
        fnClass = JSClassCreate(&def);

        JSObjectRef korvObject = JSObjectMake(ctx, nullptr, nullptr);
        auto set = [&](const char* name, JSValueRef value) {
            JSStringRef key = JSStringCreateWithUTF8CString(name);
            JSObjectSetProperty(ctx, korvObject, key, value, kJSPropertyAttributeNone, nullptr);
            JSStringRelease(key);
        };
        set("home", toJS(Fmt::home()));
        set("addonName", toJS(addon.name));
        const std::pair<const char*, KorvFn> functions[] = {
            {"log", KorvFn::Log},           {"on", KorvFn::On},
            {"find", KorvFn::Find},         {"item", KorvFn::Item},
            {"children", KorvFn::Children}, {"reveal", KorvFn::Reveal},
            {"suggest", KorvFn::Suggest},   {"trash", KorvFn::Trash},
            {"addTab", KorvFn::AddTab},     {"refresh", KorvFn::Refresh},
            {"addMenuItem", KorvFn::AddMenuItem}, {"colorize", KorvFn::Colorize},
            {"notify", KorvFn::Notify},     {"ask", KorvFn::Ask},
            {"readText", KorvFn::ReadText}, {"writeText", KorvFn::WriteText},
            {"keepSmall", KorvFn::KeepSmall}, {"run", KorvFn::Run},
        };
        for (const auto& [name, which] : functions)
            set(name, JSObjectMake(ctx, fnClass, new KorvFnData{this, which}));
        JSStringRef global = JSStringCreateWithUTF8CString("korv");
        JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), global, korvObject, kJSPropertyAttributeNone, nullptr);
        JSStringRelease(global);
    }

    void setUp()
    {
        group = JSContextGroupCreate();
        if (!group) {
            log(QStringLiteral("Error: Korvane couldn't start this add-on's script engine."));
            return;
        }
        // Set before the context exists, so the limit already covers the script's top-level code.
        JSContextGroupSetExecutionTimeLimit(group, kWatchdogSeconds, &Core::shouldTerminate, this);
        ctx = JSGlobalContextCreateInGroup(group, nullptr);
        if (!ctx) {
            log(QStringLiteral("Error: Korvane couldn't start this add-on's script engine."));
            return;
        }
        JSGlobalContextSetInspectable(ctx, false);
        JSStringRef name = rtJsString(addon.name);
        JSGlobalContextSetName(ctx, name);
        JSStringRelease(name);
        installAPI();
        JSStringRef code = rtJsString(addon.code);
        JSValueRef exc = nullptr;
        // The script's first run doesn't go through call(), so its time is started here, leaving
        // out what making the engine took.
        markCallStart();
        JSEvaluateScript(ctx, code, nullptr, nullptr, 1, &exc);
        JSStringRelease(code);
        // The context stays after an exception, so handlers and tabs registered before the failing
        // line keep working.
        if (exc)
            logException(exc);
    }

    void teardown()
    {
        // Unprotecting needs the context, so the kept objects are let go before it is released,
        // and the group goes after the context. Each part is tested for null because setUp() may
        // have failed or, when stop() came early, never have run.
        if (ctx) {
            for (const auto& list : std::as_const(handlers))
                for (JSObjectRef fn : list)
                    release(fn);
            for (JSObjectRef fn : std::as_const(renderers))
                release(fn);
            for (JSObjectRef fn : std::as_const(actions))
                release(fn);
            for (JSObjectRef fn : std::as_const(menuFns))
                release(fn);
            release(colorizer);
            for (const auto& [resolve, reject] : std::as_const(promises)) {
                release(resolve);
                release(reject);
            }
            handlers.clear();
            renderers.clear();
            actions.clear();
            menuFns.clear();
            promises.clear();
            colorizer = nullptr;
            JSGlobalContextRelease(ctx);
            ctx = nullptr;
        }
        if (group) {
            JSContextGroupClearExecutionTimeLimit(group);
            JSContextGroupRelease(group);
            group = nullptr;
        }
        if (fnClass) {
            JSClassRelease(fnClass);
            fnClass = nullptr;
        }
    }

    // ---- Work the host asks for ----
    void doRender(const QString& tabID)
    {
        if (!ctx)
            return;
        const JSObjectRef fn = renderers.value(tabID);
        if (!fn)
            return;
        std::optional<AddonNode> tree;
        // If the script threw or returned something that isn't a node, the post below still goes
        // out with an empty tree, so the host hears of the rendering either way.
        if (JSValueRef result = call(fn))
            tree = parse(result);
        const QString key = addon.id + QLatin1Char(':') + tabID;
        const void* me = token();
        const QString id = addon.id;
        rtPostMain(link, [id, me, key, tree](AddonHost& host) { host.setTabContentFrom(id, me, key, tree); });
    }

    void enqueueRender(const QString& tabID)
    {
        // Queued even when called from this same thread. A render function that asks for a refresh
        // therefore gets another turn later and doesn't call itself without end.
        enqueue([this, tabID] { doRender(tabID); });
    }
};

JSValueRef JscAddonRuntime::Core::korv(KorvFn which, size_t argc, const JSValueRef argv[], JSValueRef* exception)
{
    const KorvArgs args{argc, argv, exception};
    // There is no default case, so a compiler that checks enum switches can point out a KorvFn
    // value without a branch.
    switch (which) {
    case KorvFn::Log:
        return korvLog(args);
    case KorvFn::On:
        return korvOn(args);
    case KorvFn::Find:
        return korvFind(args);
    case KorvFn::Item:
        return korvItem(args);
    case KorvFn::Children:
        return korvChildren(args);
    case KorvFn::Reveal:
        return korvReveal(args);
    case KorvFn::Suggest:
        return korvSuggest(args);
    case KorvFn::Trash:
        return korvTrash(args);
    case KorvFn::AddTab:
        return korvAddTab(args);
    case KorvFn::Refresh:
        return korvRefresh(args);
    case KorvFn::AddMenuItem:
        return korvAddMenuItem(args);
    case KorvFn::Colorize:
        return korvColorize(args);
    case KorvFn::Notify:
        return korvNotify(args);
    case KorvFn::Ask:
        return korvAsk(args);
    case KorvFn::ReadText:
        return korvReadText(args);
    case KorvFn::WriteText:
        return korvWriteText(args);
    case KorvFn::KeepSmall:
        return korvKeepSmall(args);
    case KorvFn::Run:
        return korvRun(args);
    }
    return JSValueMakeUndefined(ctx);
}

QString JscAddonRuntime::Core::korvPath(const KorvArgs& args, size_t i)
{
    return Fmt::expandTilde(optString(args.at(i)).value_or(QString()));
}

JSValueRef JscAddonRuntime::Core::korvLog(const KorvArgs& args)
{
    // The arguments are joined with spaces, so log("size", 5) writes "size 5". One whose
    // conversion fails adds an empty piece.
    QStringList parts;
    for (size_t i = 0; i < args.argc; ++i)
        parts << stringForm(args.argv[i]);
    log(parts.join(QLatin1Char(' ')));
    return JSValueMakeUndefined(ctx);
}

JSValueRef JscAddonRuntime::Core::korvOn(const KorvArgs& args)
{
    const QString event = optString(args.at(0)).value_or(QString());
    // Handlers add up and run in the order they were registered. The event name isn't checked; one
    // that is never sent simply has no effect.
    if (JSObjectRef fn = keep(args.at(1)))
        handlers[event].append(fn);
    return JSValueMakeUndefined(ctx);
}

JSValueRef JscAddonRuntime::Core::korvFind(const KorvArgs& args)
{
    if (!allowed(AddonPermission::Read, args.exception))
        return JSObjectMakeArray(ctx, 0, nullptr, nullptr);
    QVariantMap options;
    // The options are turned into plain data here, because script values can't go to the main
    // thread. Anything that isn't an object counts as no options.
    if (args.at(0) && JSValueIsObject(ctx, args.at(0)))
        options = toVariant(args.at(0)).toMap();
    const QVariantList found =
        onMain<QVariantList>([options](AddonHost& host) { return host.findItems(options); });
    return toJS(found);
}

JSValueRef JscAddonRuntime::Core::korvItem(const KorvArgs& args)
{
    if (!allowed(AddonPermission::Read, args.exception))
        return JSValueMakeNull(ctx);
    const QString path = korvPath(args, 0);
    const QVariant item = onMain<QVariant>([path](AddonHost& host) { return host.itemAt(path); });
    return item.isValid() ? toJS(item) : JSValueMakeNull(ctx);
}

JSValueRef JscAddonRuntime::Core::korvChildren(const KorvArgs& args)
{
    if (!allowed(AddonPermission::Read, args.exception))
        return JSObjectMakeArray(ctx, 0, nullptr, nullptr);
    const QString path = korvPath(args, 0);
    return toJS(onMain<QVariantList>([path](AddonHost& host) { return host.childrenOf(path); }));
}

JSValueRef JscAddonRuntime::Core::korvReveal(const KorvArgs& args)
{
    const QString path = korvPath(args, 0);
    // Needs no permission. The result isn't used; the call waits so that the host has dealt with
    // the path before the script's next line runs.
    onMain<bool>([path](AddonHost& host) {
        host.revealPath(path);
        return true;
    });
    return JSValueMakeUndefined(ctx);
}

JSValueRef JscAddonRuntime::Core::korvSuggest(const KorvArgs& args)
{
    const QString id = addon.id;
    const QString name = addon.name;
    if (!allowed(AddonPermission::Clean, args.exception))
        return JSValueMakeUndefined(ctx);
    const QVariantMap s =
        args.at(0) && JSValueIsObject(ctx, args.at(0)) ? toVariant(args.at(0)).toMap() : QVariantMap();
    onMain<bool>([s, id, name](AddonHost& host) {
        host.suggestFrom(s, id, name);
        return true;
    });
    return JSValueMakeUndefined(ctx);
}

JSValueRef JscAddonRuntime::Core::korvTrash(const KorvArgs& args)
{
    const QString id = addon.id;
    const QString name = addon.name;
    if (!allowed(AddonPermission::Clean, args.exception))
        return JSValueMakeUndefined(ctx);
    QStringList paths;
    // A list counts only when each element is a string; otherwise what was gathered is discarded
    // and the argument's own string form is used as the one path. An empty array stays an empty
    // list.
    bool allStrings = isArray(args.at(0));
    if (allStrings) {
        JSObjectRef a = asObject(args.at(0));
        const qsizetype n = arrayLength(a);
        for (qsizetype i = 0; i < n && allStrings; ++i) {
            JSValueRef e = JSObjectGetPropertyAtIndex(ctx, a, unsigned(i), nullptr);
            if (JSValueIsString(ctx, e))
                paths << Fmt::expandTilde(stringForm(e));
            else
                allStrings = false;
        }
    }
    if (!allStrings)
        paths = {korvPath(args, 0)};
    rtPostMain(link, [paths, id, name](AddonHost& host) { host.requestTrash(paths, id, name); });
    return JSValueMakeUndefined(ctx);
}

JSValueRef JscAddonRuntime::Core::korvAddTab(const KorvArgs& args)
{
    const QString id = addon.id;
    const QString name = addon.name;
    if (!allowed(AddonPermission::Ui, args.exception))
        return JSValueMakeUndefined(ctx);
    JSObjectRef o = asObject(args.at(0));
    const QString tabID = (o ? optString(property(o, "id")) : std::nullopt)
                              .value_or(QUuid::createUuid().toString(QUuid::WithoutBraces));
    AddonTab tab;
    tab.key = id + QLatin1Char(':') + tabID;
    tab.addonID = id;
    tab.addonName = name;
    tab.title = (o ? optString(property(o, "title")) : std::nullopt).value_or(name);
    if (o) {
        // Adding a tab under an id already in use replaces its renderer, and the old function is
        // released first. Without a render function the earlier one, if there is one, stays.
        if (JSObjectRef render = keep(property(o, "render"))) {
            release(renderers.value(tabID));
            renderers.insert(tabID, render);
        }
    }
    const void* me = token();
    // Posted before the first rendering is queued, so the host gets the tab before its content.
    // That rendering waits until the work now running has ended.
    rtPostMain(link, [id, me, tab](AddonHost& host) { host.addTabFrom(id, me, tab); });
    enqueueRender(tabID);
    return JSValueMakeUndefined(ctx);
}

JSValueRef JscAddonRuntime::Core::korvRefresh(const KorvArgs& args)
{
    // An id without a renderer does no harm: doRender() finds nothing and posts nothing.
    enqueueRender(optString(args.at(0)).value_or(QString()));
    return JSValueMakeUndefined(ctx);
}

JSValueRef JscAddonRuntime::Core::korvAddMenuItem(const KorvArgs& args)
{
    const QString id = addon.id;
    if (!allowed(AddonPermission::Ui, args.exception))
        return JSValueMakeUndefined(ctx);
    JSObjectRef o = asObject(args.at(0));
    AddonMenuItem item;
    item.id = id + QLatin1Char('|') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    item.addonID = id;
    item.title = (o ? optString(property(o, "title")) : std::nullopt).value_or(QStringLiteral("Add-on action"));
    // Without an onClick object the item is still posted, and choosing it does nothing, because
    // runMenu() finds no function under its id.
    if (o)
        if (JSObjectRef fn = keep(property(o, "onClick")))
            menuFns.insert(item.id, fn);
    const void* me = token();
    rtPostMain(link, [id, me, item](AddonHost& host) { host.appendMenuItemFrom(id, me, item); });
    return JSValueMakeUndefined(ctx);
}

JSValueRef JscAddonRuntime::Core::korvColorize(const KorvArgs& args)
{
    if (!allowed(AddonPermission::Ui, args.exception))
        return JSValueMakeUndefined(ctx);
    // Any earlier colouriser is released and replaced. A call with no argument or with a plain
    // value clears it, and hasColorizer() then says false.
    release(colorizer);
    colorizer = keep(args.at(0));
    // Updated before the post, so the host already sees the new state when it discards the old
    // colours.
    colorizerSet = colorizer != nullptr;
    rtPostMain(link, [](AddonHost& host) { host.invalidateColors(); });
    return JSValueMakeUndefined(ctx);
}

JSValueRef JscAddonRuntime::Core::korvNotify(const KorvArgs& args)
{
    const QString id = addon.id;
    if (!allowed(AddonPermission::Notify, args.exception))
        return JSValueMakeUndefined(ctx);
    const QString title = optString(args.at(0)).value_or(QString());
    const QString body = optString(args.at(1)).value_or(QString());
    rtPostMain(link, [id, title, body](AddonHost& host) { host.notifyFrom(id, title, body); });
    return JSValueMakeUndefined(ctx);
}

JSValueRef JscAddonRuntime::Core::korvAsk(const KorvArgs& args)
{
    const QString name = addon.name;
    if (!allowed(AddonPermission::Ai, args.exception))
        return JSValueMakeUndefined(ctx);
    int promiseID = 0;
    JSObjectRef promise = makePromise(&promiseID);
    const QString question = optString(args.at(0)).value_or(QString());
    std::weak_ptr<Core> weak = self;
    // The question goes out without holding this thread, and the answer returns as queued work
    // that settles the promise. If no promise could be made the id is still 0, which settle()
    // doesn't find.
    rtPostMain(link, [weak, promiseID, question, name](AddonHost& host) {
        host.askAI(question, name, [weak, promiseID](bool ok, const QString& text) {
            enqueueWeak(weak, [promiseID, ok, text](Core& core) { core.settle(promiseID, ok, text); });
        });
    });
    return promise ? JSValueRef(promise) : JSValueMakeUndefined(ctx);
}

JSValueRef JscAddonRuntime::Core::korvReadText(const KorvArgs& args)
{
    if (!allowed(AddonPermission::Files, args.exception))
        return JSValueMakeNull(ctx);
    const QString path = korvPath(args, 0);
    // A refused path, an unreadable file and text that can't be decoded all give null and no
    // exception, so a script has one case to test for.
    if (!QDir::isAbsolutePath(path) || rtInSecretTree(path))
        return JSValueMakeNull(ctx);
    const std::optional<QByteArray> bytes = platform::readFileNoFollow(path, kReadTextCap);
    if (!bytes)
        return JSValueMakeNull(ctx);
    // Stateless makes a character cut off at the end count as an error. A file that isn't valid
    // UTF-8 gives null and not a text with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(*bytes);
    if (decoder.hasError())
        return JSValueMakeNull(ctx);
    return toJS(text);
}

JSValueRef JscAddonRuntime::Core::korvWriteText(const KorvArgs& args)
{
    if (!allowed(AddonPermission::Files, args.exception))
        return JSValueMakeUndefined(ctx);
    const QString path = korvPath(args, 0);
    const QString text = optString(args.at(1)).value_or(QString());
    // The person sees everything that would be written; the box scrolls.
    const QString detail = Fmt::tilde(path) + QStringLiteral("\n\nNew contents (first lines):\n") + text;
    const QString title = QStringLiteral("Change \u201c") + QFileInfo(path).fileName() + QStringLiteral("\u201d?");
    // The path and text are captured as they are now, so what gets written is what the person was
    // shown.
    JSObjectRef promise = approvalPromise(title, detail, false, [path, text](Core&) {
        Outcome out;
        if (!QDir::isAbsolutePath(path)) {
            out.ok = false;
            out.error = QStringLiteral("Couldn't change \u201c%1\u201d: the path isn't a full path.").arg(path);
            return out;
        }
        QString error;
        if (platform::writeFileWithBackup(path, text.toUtf8(), &error))
            out.value = true;
        else {
            out.ok = false;
            out.error = error;
        }
        return out;
    });
    return promise ? JSValueRef(promise) : JSValueMakeUndefined(ctx);
}

JSValueRef JscAddonRuntime::Core::korvKeepSmall(const KorvArgs& args)
{
    const QString id = addon.id;
    const QString name = addon.name;
    if (!allowed(AddonPermission::Files, args.exception))
        return JSValueMakeUndefined(ctx);
    const QString path = korvPath(args, 0);
    double limit = 0;
    if (args.at(1) && JSValueIsNumber(ctx, args.at(1)))
        limit = JSValueToNumber(ctx, args.at(1), nullptr);
    // NaN would pass through the clamp unchanged, and turning it into an integer is undefined, so
    // it becomes 0 first.
    if (std::isnan(limit))
        limit = 0;
    // A missing limit or 5,000,000 becomes 10,000,000, and infinity becomes 9.0e18, which still
    // fits below the largest qint64 of about 9.22e18.
    limit = std::clamp(limit, 1e7, 9.0e18);
    const qint64 bytes = qint64(std::floor(limit));
    rtPostMain(link, [path, bytes, id, name](AddonHost& host) { host.requestKeepSmall(path, bytes, id, name); });
    return JSValueMakeUndefined(ctx);
}

JSValueRef JscAddonRuntime::Core::korvRun(const KorvArgs& args)
{
    if (!allowed(AddonPermission::Commands, args.exception))
        return JSValueMakeUndefined(ctx);
    const QString command = optString(args.at(0)).value_or(QString());
    JSObjectRef promise = approvalPromise(QStringLiteral("Run this command?"), command, true, [command](Core& core) {
        Outcome out;
        // The callback lets the command be ended when the add-on stops, as the thread can't look
        // at its queue while it waits here.
        const platform::ShellResult r =
            platform::runShellCommand(command, kRunOutputCap, [&core] { return core.stopping.load(); });
        // Only a command that couldn't start rejects the promise. One that ran and failed resolves
        // it, with its exit code beside the output.
        if (!r.started) {
            out.ok = false;
            out.error = r.error;
            return out;
        }
        out.value = QVariantMap{{QStringLiteral("output"), QString::fromUtf8(r.output)},
                                {QStringLiteral("code"), double(r.code)}};
        return out;
    });
    return promise ? JSValueRef(promise) : JSValueMakeUndefined(ctx);
}

JscAddonRuntime::JscAddonRuntime(const Addon& addon, std::shared_ptr<AddonHostLink> link)
    : m_core(std::make_shared<Core>())
{
    m_core->addon = addon;
    m_core->link = std::move(link);
    m_core->self = m_core;
    std::shared_ptr<Core> core = m_core;
    // The fields above are filled in before this line because the thread reads them without a
    // lock. It is detached, so nothing joins it; its captured reference keeps Core alive until the
    // loop ends, and waitFinished() is the way to learn of that.
    std::thread([core] { core->loop(); }).detach();
}

JscAddonRuntime::~JscAddonRuntime()
{
    stop();
}

const Addon& JscAddonRuntime::addon() const
{
    return m_core->addon;
}

QString JscAddonRuntime::queueLabel() const
{
    return QStringLiteral("korvane.addon.") + m_core->addon.id;
}

void JscAddonRuntime::start()
{
    Core* core = m_core.get();
    core->enqueue([core] { core->setUp(); });
}

void JscAddonRuntime::emitEvent(const QString& name, const QVariant& payload)
{
    Core* core = m_core.get();
    core->enqueue([core, name, payload] {
        if (!core->ctx)
            return;
        // A copy of the list, so a handler that calls korv.on for the same event doesn't change
        // the loop. The new handler first runs at the next event.
        const QList<JSObjectRef> fns = core->handlers.value(name);
        for (JSObjectRef fn : fns) {
            // Made anew for each handler, so changes one makes to the object don't reach the next.
            JSValueRef arg = core->toJS(payload);
            core->call(fn, 1, &arg);
        }
    });
}

void JscAddonRuntime::render(const QString& tabID)
{
    m_core->enqueueRender(tabID);
}

void JscAddonRuntime::click(const QString& action, const std::optional<QString>& rerenderTab)
{
    Core* core = m_core.get();
    core->enqueue([core, action, rerenderTab] {
        if (!core->ctx)
            return;
        if (JSObjectRef fn = core->actions.value(action))
            core->call(fn);
        // Queued behind whatever is already waiting, so the tab is drawn from the state the
        // clicked function left.
        if (rerenderTab)
            core->enqueueRender(*rerenderTab);
    });
}

void JscAddonRuntime::runMenu(const QString& menuID, const QVariantMap& item)
{
    Core* core = m_core.get();
    core->enqueue([core, menuID, item] {
        if (!core->ctx)
            return;
        if (JSObjectRef fn = core->menuFns.value(menuID)) {
            JSValueRef arg = core->toJS(item);
            core->call(fn, 1, &arg);
        }
    });
}

void JscAddonRuntime::colors(const QList<QPair<const FileNode*, QVariantMap>>& items, std::function<void(ColorAnswer)> done)
{
    Core* core = m_core.get();
    // The node pointers serve only as keys for the answer and aren't followed on this thread; what
    // the script sees comes from the maps copied along.
    core->enqueue([core, items, done = std::move(done)] {
        ColorAnswer answer;
        if (core->ctx && core->colorizer) {
            for (const auto& [node, item] : items) {
                // Stopping ends the running call but not this loop, so without the test the script
                // would be entered again for each item left.
                if (core->stopping)
                    break;
                JSValueRef arg = core->toJS(item);
                JSValueRef result = core->call(core->colorizer, 1, &arg);
                // A result that isn't a string leaves the node out of the answer.
                if (result && JSValueIsString(core->ctx, result))
                    answer.insert(node, core->stringForm(result));
            }
        }
        // Called on the add-on's thread, with an empty answer when there is no colouriser. If
        // stop() drops this work from the queue, done isn't called.
        done(answer);
    });
}

bool JscAddonRuntime::hasColorizer() const
{
    return m_core->colorizerSet;
}

void JscAddonRuntime::stop()
{
    Core* core = m_core.get();
    {
        // The flag and the clearing share one lock, so enqueue() sees either the open queue or the
        // closed one, never a state in between.
        std::lock_guard lock(core->queueMutex);
        core->stopping = true;
        core->queue.clear();
    }
    core->queueCv.notify_all();
    {
        // The empty lock is needed. A thread in onMain() tests the flag while holding this mutex,
        // so once it has been taken here, that thread has either seen the flag or is asleep and
        // will get the notification. Without it, the wake-up could fall between the test and the
        // sleep and be lost.
        std::lock_guard lock(core->link->mutex);
    }
    core->link->cv.notify_all();
}

bool JscAddonRuntime::waitFinished(int ms)
{
    std::unique_lock lock(m_core->finishMutex);
    // A wait of 0 just asks whether the thread has ended. On false the thread is still running and
    // the call may be repeated.
    return m_core->finishCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_core->finished; });
}

namespace {

std::unique_ptr<AddonRuntime> makeRuntime(const Addon& addon, std::shared_ptr<AddonHostLink> link)
{
    return std::make_unique<JscAddonRuntime>(addon, std::move(link));
}

const AddonScriptTable kTable{&makeRuntime};

}  // namespace

}  // namespace korvane

// C linkage keeps the name unmangled, and the default visibility exports it, so the module's table
// can be looked up by name after loading. The table is static and stays valid as long as the
// module is loaded.
extern "C" __attribute__((visibility("default"))) const korvane::AddonScriptTable* korvane_script_entry()
{
    return &korvane::kTable;
}
