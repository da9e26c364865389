#pragma once
// What the add-on page keeps while it is shown and what its buttons do,
// without a widget: the AI review it obtained (shown while it is of the
// shown code), the review running or failed, the automatic review keyed by
// the code's hash, turning on after the confirmation, installing an example,
// deleting. Every change goes through the add-on host. Main thread only.
#include "model/addons/Addon.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <optional>

namespace korvane {

class AddonHost;

class AddonPageModel : public QObject {
    Q_OBJECT
public:
    explicit AddonPageModel(AddonHost& host, QObject* parent = nullptr);
    ~AddonPageModel() override;

    // The add-on as the host (or the example list) holds it now. The
    // automatic review starts when the code's hash differs from the last one
    // seen while shown.
    void setSource(const Addon& source, bool isExample);
    // The page came on screen / went away: the automatic review runs / is cancelled.
    void setShown(bool shown);

    const Addon& source() const { return m_source; }
    bool isExample() const { return m_isExample; }
    // `source` with the review this page obtained when that one is of its code.
    Addon addon() const;

    enum class ReviewState { Reviewing, Current, Failed, None };
    ReviewState reviewState() const;
    bool reviewing() const { return m_reviewing; }
    const std::optional<QString>& reviewError() const { return m_reviewError; }
    const std::optional<AddonReview>& freshReview() const { return m_freshReview; }

    // "Explain it" and "Try again": a review that finishes (and is stored)
    // even when the page has gone.
    void explain();

    // The switch: off at once; on only through the confirmation (the caller
    // shows turnOnAlert and calls confirmTurnOn when the person agrees).
    void turnOff();
    void confirmTurnOn();
    // Installs the example under a new identifier, off; returns that identifier.
    QString installExample();
    void remove();

Q_SIGNALS:
    void changed();

private:
    // The review of `source`; `tied` ones end with the page.
    void runReview(bool tied);
    void autoReviewIfNeeded();
    void cancelAuto();

    AddonHost& m_host;
    Addon m_source;
    bool m_isExample = false;
    bool m_shown = false;
    std::optional<AddonReview> m_freshReview;
    bool m_reviewing = false;
    std::optional<QString> m_reviewError;
    QString m_autoKey;  // the code hash the automatic review last ran for
    QPointer<QFutureWatcher<AddonReview>> m_autoWatcher;
};

}  // namespace korvane
