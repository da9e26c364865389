/*
 * Runs the photo service's web page in a persistent browser profile and turns work done inside
 * that page into futures. A call gets a random nonce and an entry in m_pending, waits for the
 * photos page, then starts a script there. The script's outcome comes back through the web channel
 * to onSettled, which finds the entry by nonce, and finish() resolves its promise. Page loads take
 * a second path, through onLoading and checkSignIn to the model's phase, account and host. The two
 * meet in m_loading, which calls wait on, and in failAll, which ends the pending calls when a new
 * load starts. start() has to come first for the model to hear of anything.
 */
#include "model/photos/web/PhotoWebSession.h"

#include "model/photos/web/CookieMirror.h"
#include "model/photos/web/PreviewFetcher.h"
#include "model/photos/GooglePhotos.h"
#include "model/photos/PhotoHosts.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace korvane {

namespace {

// The page's console may echo the service's data: it goes nowhere.
class QuietPhotoPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // The base class would write these messages to the application's log; the empty body drops
    // them.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

// Goes before a reason when no usable answer arrived. The sign-in failure and the
// unreadable-payload failures are whole sentences of their own and leave it out.
const QString kWebSessionNoAnswer = QStringLiteral("Google Photos didn't answer: ");

// Connects the page to the results object once qwebchannel.js has run;
// outcomes that come before the connection wait in a queue.
const char kWebSessionBridge[] = R"JS(
(function () {
  if (window.__korvaneBridge) return;
  window.__korvaneBridge = true;
  window.__korvaneQueue = [];
  window.__korvaneSend = function (r) {
    if (window.__korvaneResults) window.__korvaneResults.settle(r);
    else window.__korvaneQueue.push(r);
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    window.__korvaneResults = channel.objects.korvaneResults;
    const queued = window.__korvaneQueue.splice(0);
    for (const r of queued) window.__korvaneResults.settle(r);
    if (channel.objects.korvaneCallLog && window.__korvaneLogConnect)
      window.__korvaneLogConnect(channel.objects.korvaneCallLog);
  });
})();
)JS";

// The automation mode's call log: wraps the page's fetch and XMLHttpRequest
// so that every batch call is reported (its absolute address and its body)
// before it goes out unchanged. Reading the token out of the body is left
// to the program (callLogLine); an error here never stops the page's request.
const char kWebSessionCallLog[] = R"JS(
(function () {
  if (window.__korvaneLogWrapped) return;
  window.__korvaneLogWrapped = true;
  let log = null;
  const queue = [];
  window.__korvaneLogConnect = function (o) {
    log = o;
    for (const q of queue.splice(0)) log.note(q[0], q[1]);
  };
  const look = function (address, body) {
    try {
      const url = new URL(String(address), location.href).href;
      if (!url.includes('batchexecute')) return;
      const text = typeof body === 'string' ? body : null;
      if (log) log.note(url, text);
      else if (queue.length < 100) queue.push([url, text]);
    } catch (e) {}
  };
  const pageFetch = window.fetch;
  window.fetch = function (input, init) {
    try {
      look(typeof input === 'string' ? input : (input && input.url !== undefined ? input.url : String(input)),
           init ? init.body : undefined);
    } catch (e) {}
    return pageFetch.apply(this, arguments);
  };
  const pageOpen = XMLHttpRequest.prototype.open;
  const pageSend = XMLHttpRequest.prototype.send;
  XMLHttpRequest.prototype.open = function (method, address) {
    try { this.__korvaneAddress = address; } catch (e) {}
    return pageOpen.apply(this, arguments);
  };
  XMLHttpRequest.prototype.send = function (body) {
    try { if (this.__korvaneAddress !== undefined) look(this.__korvaneAddress, body); } catch (e) {}
    return pageSend.apply(this, arguments);
  };
})();
)JS";

// One batch call: starts the work, returns at once; the outcome comes back
// through the results object. Arguments arrive as one JSON array literal.
const char kWebSessionCall[] = R"JS(
(function (nonce, rpcid, req, origin, tries, timeoutMs, backoffMs) {
  const send = function (r) {
    if (window.__korvaneSend) window.__korvaneSend(r);
  };
  (async function () {
    const g = window.WIZ_global_data;
    if (!g || !g.SNlM0e) throw new Error('not signed in');
    const base = (typeof g.eptZe === 'string' && g.eptZe !== '') ? g.eptZe : '/';
    const query = new URLSearchParams();
    query.append('rpcids', rpcid);
    query.append('source-path', location.pathname);
    query.append('f.sid', String(g.FdrFJe ?? ''));
    query.append('bl', String(g.cfb2h ?? ''));
    query.append('pageId', 'none');
    query.append('rt', 'c');
    const envelope = JSON.stringify([[[rpcid, req, null, 'generic']]]);
    const body = 'f.req=' + encodeURIComponent(envelope) + '&at=' + encodeURIComponent(String(g.SNlM0e)) + '&';
    const url = origin + base + 'data/batchexecute?' + query.toString();
    let text;
    let lastError;
    for (let t = 1; t <= tries; t++) {
      const abort = new AbortController();
      const timer = setTimeout(function () { abort.abort(); }, timeoutMs);
      try {
        const r = await fetch(url, {
          method: 'POST', credentials: 'include', signal: abort.signal,
          headers: {'content-type': 'application/x-www-form-urlencoded;charset=UTF-8'}, body: body});
        if (r.status < 200 || r.status > 299) throw new Error('HTTP ' + r.status);
        text = await r.text();
        lastError = undefined;
        break;
      } catch (e) {
        lastError = e;
      } finally {
        clearTimeout(timer);
      }
      if (t < tries) await new Promise(function (done) { setTimeout(done, backoffMs * t); });
    }
    if (lastError !== undefined) throw lastError;
    const line = text.split('\n').find(function (l) { return l.includes('wrb.fr'); });
    if (line === undefined) throw new Error('Google sent no answer');
    const envelopeBack = JSON.parse(line)[0];
    const payload = envelopeBack[2];
    if (payload === null || payload === undefined || payload === '')
      throw new Error('Google refused the request (' + JSON.stringify(envelopeBack[5] ?? null) + ')');
    return payload;
  })().then(function (value) { send({nonce: nonce, ok: true, value: value}); },
            function (e) {
              const m = (e && typeof e.message === 'string') ? e.message : String(e);
              send({nonce: nonce, ok: false, message: m});
            });
  return true;
}).apply(null, %1);
)JS";

// One preview fetched with the page's credentials, returned as Base64 in
// slices of 32768 bytes (a longer argument list overflows the engine).
const char kWebSessionPreview[] = R"JS(
(function (nonce, url, timeoutMs) {
  const send = function (r) {
    if (window.__korvaneSend) window.__korvaneSend(r);
  };
  (async function () {
    const abort = new AbortController();
    const timer = setTimeout(function () { abort.abort(); }, timeoutMs);
    try {
      const r = await fetch(url, {credentials: 'include', signal: abort.signal});
      if (!r.ok) return null;
      const bytes = new Uint8Array(await r.arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 32768)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
      return btoa(text);
    } finally {
      clearTimeout(timer);
    }
  })().then(function (value) { send({nonce: nonce, ok: true, value: value}); },
            function (e) { send({nonce: nonce, ok: false, message: String(e)}); });
  return true;
}).apply(null, %1);
)JS";

// The account of the signed-in page ('' when unnamed), or null when signed out.
const char kWebSessionAccount[] = R"JS(
(function () {
  const g = window.WIZ_global_data;
  if (g && g.SNlM0e) return g.oPEP7c ? String(g.oPEP7c) : '';
  return null;
})();
)JS";

// Makes the key that ties a page's outcome to its entry in m_pending: four 32-bit words from the
// system generator are 16 bytes, written as 32 hex characters.
QString webSessionNonce()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

// Scripts made here run at document creation, before the page's own, so the call log's wrappers
// are in place when the page first uses fetch. They share the main world with the scripts given to
// runJavaScript; in another world __korvaneSend and the page's own globals would be out of reach.
QWebEngineScript webSessionScript(const QString& name, const QString& source)
{
    QWebEngineScript s;
    s.setName(name);
    s.setSourceCode(source);
    s.setInjectionPoint(QWebEngineScript::DocumentCreation);
    s.setWorldId(QWebEngineScript::MainWorld);
    s.setRunsOnSubFrames(false);
    return s;
}

// Reads the channel library from Qt's built-in resources. If it can't be opened the text is empty
// and the bridge finds no QWebChannel: outcomes then stay in the page's queue and each call ends
// by its time limit.
QString webSessionChannelJs()
{
    QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

}  // namespace

// Called by the page over the channel. It only passes the object on; matching the nonce and
// reading the fields is left to onSettled.
void PageCallResults::settle(const QJsonObject& result)
{
    Q_EMIT settled(result);
}

// One call under way, kept in m_pending under its nonce from runInPage until finish(). It is
// shared because finish() takes it out of the table while its own timer may still be emitting, so
// a second holder must keep it alive for a moment.
struct PhotoWebSession::Pending {
    QPromise<QJsonValue> promise;
    bool raw = false;  // the value as the page gave it (previews), not a payload to parse
    QTimer limit;
};

// The permissions are set on each use, not just when the folder is new, so a folder that already
// exists is brought back to owner-only access too.
QString PhotoWebSession::profileDir()
{
    const QString dir = AppPaths::appSupportDir() + QStringLiteral("/WebProfile/GooglePhotos");
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

// JSON text can stand as a script expression once the two separators are escaped. They can occur
// only inside strings, where the escape means the same character, so the value is unchanged.
QString PhotoWebSession::scriptLiteral(const QJsonValue& value)
{
    QString text = jsonText(value);
    // Line and paragraph separators end a line in older script engines.
    text.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    text.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return text;
}

// The JSON array becomes the argument list of the script's apply(). The request is already JSON
// text and is encoded again as a string, since the service's envelope carries it as a string. One
// arg() pass doesn't look again at what it inserted, so a "%1" inside a request stays as it is. In
// the page, failed fetches and HTTP errors are tried again; an answer without a payload is not,
// because it is examined after the retry loop.
QString PhotoWebSession::callScript(const QString& nonce, const QString& id, const QString& requestJson,
                                    const QString& origin, const Timings& t)
{
    const QJsonArray args{nonce, id, requestJson, origin, t.tries, t.tryTimeoutMs, t.backoffMs};
    return QString::fromLatin1(kWebSessionCall).arg(scriptLiteral(args));
}

// Passes the report on as it came. The host check is in onCallNoted and the dropping of the token
// in callLogLine, so another receiver of this signal would get the whole body.
void PageCallLog::note(const QString& address, const QJsonValue& body)
{
    Q_EMIT noted(address, body);
}

// For example, rpcids "abc" with the body "f.req=%5B1%5D&at=x&" gives "abc f.req=[1]": the empty
// last piece is skipped, the "at" field is dropped and the brackets are decoded.
std::optional<QString> PhotoWebSession::callLogLine(const QUrl& address, const QJsonValue& body)
{
    if (!address.toString(QUrl::FullyEncoded).contains(QLatin1String("batchexecute")) || !body.isString())
        return std::nullopt;
    // Form decoding: '+' stands for a blank, then %-escapes.
    const auto decoded = [](QString piece) {
        // This must come before the %-decoding, or a real plus sign sent as %2B would turn into a
        // blank.
        piece.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QString::fromUtf8(QByteArray::fromPercentEncoding(piece.toUtf8()));
    };
    QStringList fields;
    for (const QString& field : body.toString().split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // The split is at the first '='; later ones belong to the value. A field without any '='
        // is kept as a bare name.
        const qsizetype eq = field.indexOf(QLatin1Char('='));
        // The name is decoded before it is compared, so an escaped spelling of "at" is dropped as
        // well.
        const QString name = decoded(eq < 0 ? field : field.left(eq));
        if (name == QLatin1String("at"))
            continue;  // the page's anti-forgery token
        fields.append(eq < 0 ? name : name + QLatin1Char('=') + decoded(field.mid(eq + 1)));
    }
    // The cut counts decoded characters and leaves out the ids put in front. Line ends are
    // replaced one for one afterwards, so the length stays within 600. They have to be replaced
    // after decoding, since %0A becomes a line end only then.
    QString text = fields.join(QLatin1Char('&')).left(600);
    // One call, one line.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString ids = QUrlQuery(address).queryItemValue(QStringLiteral("rpcids"), QUrl::FullyDecoded);
    return ids + QLatin1Char(' ') + text;
}

// The order matters: the profile gets its folders, cookie connections and scripts first, then the
// page is made on it and wired to the channel. No page is loaded here, so nothing can be reported
// before the connections stand.
PhotoWebSession::PhotoWebSession(Timings timings, CallLog callLog, QObject* parent)
    : PhotoWeb(parent), m_timings(timings), m_callLog(std::move(callLog))
{
    // A profile made with a storage name keeps its data on disk; one made without a name would be
    // off the record and forget the sign-in. It has no parent because the destructor deletes it by
    // hand, after the page.
    m_profile = new QWebEngineProfile(QStringLiteral("GooglePhotos"));
    m_profile->setPersistentStoragePath(profileDir());
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                          + QStringLiteral("/Korvane/WebProfile/GooglePhotos");
    QDir().mkpath(cache);
    QFile::setPermissions(cache, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_profile->setCachePath(cache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);

    // The mirror is connected before loadAllCookies(), whose replay comes through the same
    // cookieAdded signal; connected later, it could miss cookies stored in earlier runs.
    QWebEngineCookieStore* cookies = m_profile->cookieStore();
    CookieMirror& mirror = CookieMirror::shared();
    connect(cookies, &QWebEngineCookieStore::cookieAdded, &mirror, &CookieMirror::add);
    connect(cookies, &QWebEngineCookieStore::cookieRemoved, &mirror, &CookieMirror::remove);
    cookies->loadAllCookies();

    // The library and the bridge are joined into one script, so QWebChannel is defined by the time
    // the bridge's code runs.
    m_profile->scripts()->insert(webSessionScript(QStringLiteral("korvane-webchannel"),
                                                  webSessionChannelJs() + QString::fromLatin1(kWebSessionBridge)));
    // Without a call log the page's fetch and XMLHttpRequest are left unwrapped, and no log object
    // is registered below.
    if (m_callLog)
        m_profile->scripts()->insert(
            webSessionScript(QStringLiteral("korvane-call-log"), QString::fromLatin1(kWebSessionCallLog)));

    // No parent here either: as a child of the session, the page would outlive the profile, which
    // the destructor's body deletes.
    m_page = new QuietPhotoPage(m_profile, nullptr);
    m_results = new PageCallResults(this);
    m_channel = new QWebChannel(this);
    // The name must match the one the bridge looks up in channel.objects, as must korvaneCallLog
    // below.
    m_channel->registerObject(QStringLiteral("korvaneResults"), m_results);
    if (m_callLog) {
        auto* log = new PageCallLog(this);
        m_channel->registerObject(QStringLiteral("korvaneCallLog"), log);
        connect(log, &PageCallLog::noted, this, &PhotoWebSession::onCallNoted);
    }
    // The channel's transport has to be in the main world, where the bridge script runs.
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);
    connect(m_results, &PageCallResults::settled, this, &PhotoWebSession::onSettled);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &PhotoWebSession::onLoading);

    // A timeout doesn't report the failure itself. It marks the load as timed out and stops it;
    // the load's end then reaches onLoading, which picks the sentence by that mark.
    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);
    connect(m_loadTimer, &QTimer::timeout, this, [this] {
        if (!m_loading)
            return;
        m_timedOut = true;
        m_page->triggerAction(QWebEnginePage::Stop);
    });
}

PhotoWebSession::~PhotoWebSession()
{
    // Waiting callers get a failure with a reason while the session's members are still whole.
    // Dropping the promises would only cancel their futures.
    failAll(kWebSessionNoAnswer + QStringLiteral("the page changed before it answered."));
    delete m_page;
    m_page = nullptr;
    delete m_profile;
    m_profile = nullptr;
}

QObject* PhotoWebSession::webPage() const
{
    return m_page;
}

void PhotoWebSession::start(GooglePhotos* model)
{
    m_model = model;
    load(PhotoHosts::current().home());
}

// Every load of the session goes through here, so each one clears the last timeout mark and starts
// the time limit afresh.
void PhotoWebSession::load(const QUrl& url)
{
    m_timedOut = false;
    // Between load() and the engine's first report the old address may still be showing; without
    // this flag ensurePhotosPage could take the old page for a settled one.
    m_loading = true;  // until the engine says otherwise; ensurePhotosPage waits on it
    m_loadTimer->start(m_timings.loadTimeoutMs);
    m_page->load(url);
}

// The request is a counter and not a flag, so asking twice still changes the value, as from 1 to
// 2.
void PhotoWebSession::show(const QUrl& url)
{
    load(url);
    if (m_model)
        m_model->pageRequest.set(m_model->pageRequest() + 1);
}

void PhotoWebSession::retry()
{
    // onLoading reports a failed load only in the Loading phase, so without this step a second
    // failure would go unreported. Other phases are left alone.
    if (m_model && m_model->state().phase == GooglePhotos::Phase::Failed)
        m_model->state.set(GooglePhotos::State::of(GooglePhotos::Phase::Loading));
    load(PhotoHosts::current().home());
}

void PhotoWebSession::onLoading(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_loading = true;
        // The page that was to answer is gone.
        failAll(kWebSessionNoAnswer + QStringLiteral("the page changed before it answered."));
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_loading = false;
        m_loadTimer->stop();
        // An empty host, as on a blank page, is given to the model as no host.
        if (m_model) {
            const QString host = m_page->url().host();
            m_model->pageHost.set(host.isEmpty() ? std::nullopt : std::optional<QString>(host));
        }
        checkSignIn();
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        m_loading = false;
        m_loadTimer->stop();
        // Only a load the model is waiting for may turn it to Failed; a page that fails to load
        // later, in Ready or Done for instance, leaves the phase as it was.
        if (!m_model || m_model->state().phase != GooglePhotos::Phase::Loading)
            return;
        // Our own timeout comes before the engine's text, which would describe only the stop. The
        // result always ends as a sentence: "Connection lost" becomes "Connection lost.", and an
        // empty text gets a general one.
        QString why = m_timedOut ? QStringLiteral("The request timed out.") : info.errorString();
        if (why.isEmpty())
            why = QStringLiteral("The page could not be loaded.");
        else if (!why.endsWith(QLatin1Char('.')))
            why += QLatin1Char('.');
        m_model->state.set(GooglePhotos::State::failed(why));
        return;
    }
    }
}

// Decides from the loaded page's host what the model is told. The photos host is asked for its
// account, some of the service's other hosts change nothing, and anything else, an empty host
// included, counts as signed out. A running scan keeps its phase.
void PhotoWebSession::checkSignIn()
{
    if (!m_model || m_model->state().phase == GooglePhotos::Phase::Scanning)
        return;
    const PhotoHosts hosts = PhotoHosts::current();
    const QString host = m_page->url().host().toLower();
    if (!host.isEmpty() && host == hosts.photos.host().toLower()) {
        // The page answers later, when the session or the model may be gone, so both are checked
        // again in the callback.
        QPointer<PhotoWebSession> self(this);
        m_page->runJavaScript(QString::fromLatin1(kWebSessionAccount), QWebEngineScript::MainWorld,
                              [self](const QVariant& result) {
                                  if (!self || !self->m_model)
                                      return;
                                  GooglePhotos& model = *self->m_model;
                                  // A scan started meanwhile: its state holds.
                                  if (model.state().phase == GooglePhotos::Phase::Scanning)
                                      return;
                                  // A string means signed in, even an empty one, which stands for
                                  // an account without a name. The script's null arrives as
                                  // another type and means signed out.
                                  if (result.typeId() != QMetaType::QString) {
                                      self->signedOut();
                                      return;
                                  }
                                  const QString name = result.toString();
                                  model.account.set(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
                                  // A finished scan stays Done when the page is merely loaded
                                  // again; the account is refreshed all the same.
                                  if (model.state().phase != GooglePhotos::Phase::Done)
                                      model.state.set(GooglePhotos::State::of(GooglePhotos::Phase::Ready));
                              });
        return;
    }
    // The sign-in and main hosts are singled out because they may share the domain suffix, yet
    // landing on them means that nobody is signed in.
    const bool signInHost = host == hosts.signInHost.host().toLower();
    const bool mainHost = host == hosts.main.host().toLower();
    if (!host.isEmpty() && host.endsWith(hosts.domainSuffix) && !signInHost && !mainHost)
        return;  // another page of the maker's (storage, settings): nothing to tell
    signedOut();
}

void PhotoWebSession::signedOut()
{
    if (!m_model)
        return;
    m_model->account.set(std::nullopt);
    m_model->state.set(GooglePhotos::State::of(GooglePhotos::Phase::SignIn));
    const PhotoHosts hosts = PhotoHosts::current();
    const QUrl url = m_page->url();
    // Only a page under /photos on the main host is sent on to the sign-in page. Any other page
    // stays, so a person in the middle of signing in isn't interrupted.
    if (url.host().toLower() == hosts.main.host().toLower() && url.path().startsWith(QLatin1String("/photos")))
        load(hosts.signIn());
}

// The future is finished at once when the page is ready, otherwise by a repeating timer that looks
// every ensureWaitMs. With the defaults it gives up looking after 150 × 100 ms, or 15 seconds.
QFuture<void> PhotoWebSession::ensurePhotosPage()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> out = promise->future();
    const QString photosHost = PhotoHosts::current().photos.host().toLower();
    // Settled means the right host and no load running. Whether anyone is signed in isn't tested
    // here; the batch call's script tests that itself.
    auto settled = [this, photosHost] { return m_page->url().host().toLower() == photosHost && !m_loading; };
    if (settled()) {
        promise->finish();
        return out;
    }
    // A photos page that is still loading is only waited for; loading it again would start it
    // over.
    if (m_page->url().host().toLower() != photosHost)
        load(PhotoHosts::current().home());
    auto* timer = new QTimer(this);
    timer->setInterval(m_timings.ensureWaitMs);
    // The count is shared because the timer's function runs many times after this method has
    // returned.
    auto waits = std::make_shared<int>(0);
    connect(timer, &QTimer::timeout, this, [timer, promise, waits, settled, limit = m_timings.ensureWaits] {
        ++*waits;
        if (settled() || *waits >= limit) {
            // After the last wait the call goes ahead all the same and reports what it finds.
            timer->stop();
            // The timer is inside its own signal here, so it is deleted later and not at once.
            timer->deleteLater();
            promise->finish();
        }
    });
    timer->start();
    return out;
}

// The entry is stored and its limit started before the wait for the page, so the limit covers the
// wait too and the future ends even if the page never answers.
QFuture<QJsonValue> PhotoWebSession::runInPage(const std::function<QString(const QString& nonce)>& script, bool raw,
                                               int limitMs)
{
    auto pending = std::make_shared<Pending>();
    pending->raw = raw;
    pending->promise.start();
    QFuture<QJsonValue> out = pending->promise.future();
    const QString nonce = webSessionNonce();
    m_pending.insert(nonce, pending);
    pending->limit.setSingleShot(true);
    // The function holds the nonce and not the entry: the timer is part of the entry, and a shared
    // pointer in its own connection would keep both alive for good.
    connect(&pending->limit, &QTimer::timeout, this,
            [this, nonce] { finish(nonce, nullptr, kWebSessionNoAnswer + QStringLiteral("no answer in time.")); });
    pending->limit.start(limitMs);

    QPointer<PhotoWebSession> self(this);
    ensurePhotosPage().then(this, [self, nonce, script] {
        // The limit may have passed, or a new load may have ended the call, during the wait; the
        // script then isn't run for a caller who already has a failure.
        if (!self || !self->m_pending.contains(nonce))
            return;
        // The script returns true as soon as its work has begun, so this callback says only
        // whether it started. The outcome itself comes through onSettled.
        self->m_page->runJavaScript(script(nonce), QWebEngineScript::MainWorld, [self, nonce](const QVariant& started) {
            if (self && !started.toBool())
                self->finish(nonce, nullptr, kWebSessionNoAnswer + QStringLiteral("the page didn't take the call."));
        });
    });
    return out;
}

QFuture<QJsonValue> PhotoWebSession::call(const QString& id, const QJsonValue& request)
{
    // The request is turned into text now, so the function that runs after the wait needs nothing
    // from the caller.
    const QString requestJson = scriptLiteral(request);
    const Timings timings = m_timings;
    // The limit leaves room for the script's own tries. By default that is 3 × 60000 + (2000 +
    // 4000) + 10000 = 196000 ms, and 15000 ms more for the page wait makes 211000 ms.
    return runInPage(
        [id, requestJson, timings](const QString& nonce) {
            const QUrl photos = PhotoHosts::current().photos;
            // Only scheme, host and port are kept; the script adds the service's base path and the
            // query itself.
            const QString origin = photos.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                                       .toString(QUrl::FullyEncoded);
            return callScript(nonce, id, requestJson, origin, timings);
        },
        false, m_timings.outerLimitMs() + m_timings.ensureWaitMs * m_timings.ensureWaits);
}

// The future never carries a failure: a refused address, an HTTP error, a timeout, a cancelled
// call and bad Base64 all give empty bytes, so callers need to test only for emptiness.
QFuture<QByteArray> PhotoWebSession::fetchInPage(const QUrl& url)
{
    if (!url.isValid() || !PhotoHosts::allowed(url))
        return QtFuture::makeReadyFuture(QByteArray());
    const QString address = url.toString(QUrl::FullyEncoded);
    const int timeout = m_timings.previewTimeoutMs;
    // The default limit is 30000 ms for the fetch, 10000 ms to spare and 15000 ms for the page
    // wait, 55000 ms in all. The value is asked for raw because Base64 text is not JSON to be
    // parsed.
    return runInPage(
               [address, timeout](const QString& nonce) {
                   const QJsonArray args{nonce, address, timeout};
                   return QString::fromLatin1(kWebSessionPreview).arg(scriptLiteral(args));
               },
               true, timeout + 10000 + m_timings.ensureWaitMs * m_timings.ensureWaits)
        .then([](const QJsonValue& value) {
            // The script gives null when the response status isn't a success.
            if (!value.isString())
                return QByteArray();
            // Decoding stops at the first wrong character and yields nothing, so a damaged answer
            // isn't passed on as a partial picture.
            const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            return decoded ? *decoded : QByteArray();
        })
        .onFailed([] { return QByteArray(); })
        .onCanceled([] { return QByteArray(); });
}

// Turns the page's report into a value or a failure. Previews pass through as they are; a batch
// call's value must be a string that holds JSON, which is parsed here.
void PhotoWebSession::onSettled(const QJsonObject& result)
{
    const QString nonce = result.value(QStringLiteral("nonce")).toString();
    if (!m_pending.contains(nonce))
        return;  // not ours, or already answered
    if (!result.value(QStringLiteral("ok")).toBool()) {
        const QJsonValue m = result.value(QStringLiteral("message"));
        const QString message = m.isString() ? m.toString() : QStringLiteral("the page's call failed");
        // The words come from the error thrown in the call script, so the two texts must be
        // changed together.
        if (message.contains(QLatin1String("not signed in")))
            finish(nonce, nullptr, QStringLiteral("Sign in to Google Photos first."));
        else
            finish(nonce, nullptr, kWebSessionNoAnswer + message);
        return;
    }
    const QJsonValue value = result.value(QStringLiteral("value"));
    // The raw branch comes first because null is a proper preview outcome, which the string test
    // below would turn into a failure.
    if (m_pending.value(nonce)->raw) {
        finish(nonce, &value, {});
        return;
    }
    if (!value.isString()) {
        finish(nonce, nullptr, QStringLiteral("Google Photos sent something Korvane can't read."));
        return;
    }
    // The payload may be a bare number or text.
    const std::optional<QJsonValue> payload = jsonFragment(value.toString());
    if (!payload) {
        finish(nonce, nullptr, QStringLiteral("Google Photos sent something Korvane can't read."));
        return;
    }
    finish(nonce, &*payload, {});
}

// The host tested is that of the page as it is now, not that of the reported call's address.
// Reports for which callLogLine gives no line are dropped.
void PhotoWebSession::onCallNoted(const QString& address, const QJsonValue& body)
{
    // Only the service's photos pages keep a log; any other page's calls are no concern of ours.
    if (!m_callLog || m_page->url().host().toLower() != PhotoHosts::current().photos.host().toLower())
        return;
    if (const auto line = callLogLine(QUrl(address), body))
        m_callLog(*line);
}

// The one place where a call ends. A non-null value resolves the future with a copy of it, and a
// null one fails it with the given sentence.
void PhotoWebSession::finish(const QString& nonce, const QJsonValue* value, const QString& failure)
{
    // Taking the entry out first makes the first outcome win: a late answer, a second report or
    // the time limit finds nothing and does nothing. Code that runs when the promise finishes may
    // also start new calls without meeting this entry.
    const std::shared_ptr<Pending> pending = m_pending.take(nonce);
    if (!pending)
        return;
    pending->limit.stop();
    // This may run inside the limit timer's own signal: the record goes later.
    QMetaObject::invokeMethod(this, [pending] {}, Qt::QueuedConnection);
    if (value)
        pending->promise.addResult(*value);
    else
        pending->promise.setException(std::make_exception_ptr(GooglePhotosFailure(failure)));
    pending->promise.finish();
}

// Works from a copy of the keys, since finish() changes the table on each round. A call added
// meanwhile isn't in the copy and goes on.
void PhotoWebSession::failAll(const QString& sentence)
{
    const QStringList nonces = m_pending.keys();
    for (const QString& nonce : nonces)
        finish(nonce, nullptr, sentence);
}

// ---- the module's entry ----

namespace {

// Uses the default timings and gives the session no parent, so whoever asked for it has to delete
// it.
PhotoWeb* makePhotoWebSession(PhotoWeb::CallLog callLog)
{
    return new PhotoWebSession(PhotoWebSession::Timings{}, std::move(callLog));
}

const PhotoWebTable kPhotoWebTable{&makePhotoWebSession, &makePreviewWork};

}  // namespace

}  // namespace korvane

// C linkage keeps the symbol's name unmangled and default visibility exports it, so the module's
// entry can be looked up by name. The table is a static constant: it must not be freed, and its
// pointers hold only while the module is loaded.
extern "C" __attribute__((visibility("default"))) const korvane::PhotoWebTable* korvane_web_entry()
{
    return &korvane::kPhotoWebTable;
}
