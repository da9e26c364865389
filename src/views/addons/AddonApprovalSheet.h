#pragma once
// The sheet that asks the person to allow or refuse one add-on request (a
// file change, a command, a move to the Trash). Only a click on "Allow"
// allows; "Don't Allow", Escape and closing the sheet refuse. The host acts
// on each request once, however the sheet goes away.
#include "model/addons/AddonTypes.h"
#include "views/style/Sheet.h"

class QPushButton;

namespace korvane {

class AppState;

class AddonApprovalSheet : public Sheet {
    Q_OBJECT
public:
    AddonApprovalSheet(AppState& app, const AddonApproval& approval, QWidget* parent);

    QPushButton* allowButton() const { return m_allow; }
    QPushButton* refuseButton() const { return m_refuse; }
    // The warning under a command; null for other requests.
    QWidget* commandWarning() const { return m_warning; }
    // The symbol beside "“name” wants to:": "terminal" for a command,
    // "doc.text" for a change to files.
    QString symbol() const { return m_symbol; }
    static QString symbolFor(const AddonApproval& approval);

private:
    void answer(bool allowed);

    AppState& m_app;
    QUuid m_id;
    QPushButton* m_allow = nullptr;
    QPushButton* m_refuse = nullptr;
    QWidget* m_warning = nullptr;
    QString m_symbol;
};

}  // namespace korvane
