/*
 * Fills the settings tab with one row per installed add-on and draws the list again whenever the
 * host reports a change. Nothing about the add-ons is stored here: each rebuild reads the host's
 * list anew, and a switch only passes its new state to the host. The add-on id ties the two sides
 * together, as the object name of the switch that switchFor looks up.
 */
#include "views/addons/AddonsSettings.h"

#include "model/addons/AddonHost.h"
#include "model/state/AppState.h"
#include "model/state/InAppNotifications.h"
#include "views/addons/RiskBadge.h"
#include "views/settings/SettingsForm.h"
#include "views/style/Label.h"
#include "views/style/Style.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

AddonsSettings::AddonsSettings(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    QFormLayout* form = SettingsForm::make(this);
    form->addRow(SettingsForm::caption(QStringLiteral("Installed add-ons"), this, true));
    auto* listHost = new QWidget(this);
    // The layout sits on its own widget so that rebuild can empty and refill it without touching
    // the other form rows; rebuild finds that widget again through parentWidget().
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(Space::s10);
    form->addRow(listHost);

    form->addRow(SettingsForm::caption(QString(), this));
    m_open = new QPushButton(QStringLiteral("Open Add-ons\u2026"), this);
    Style::setRole(m_open, Style::Role::Secondary);
    m_open->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(m_open, &QPushButton::clicked, this, [] { InAppNotifications::instance().post(InAppEvent::OpenAddons); });
    form->addRow(m_open);
    form->addRow(SettingsForm::note(QStringLiteral("Read each add-on's code and plain-English summary, make new ones "
                                                   "with AI, or edit them in Claude Code."),
                                    this));

    connect(&app.addons(), &AddonHost::addonsChanged, this, &AddonsSettings::rebuild);
    rebuild();
}

// Starts from an empty list each time, so no row has to be matched with its add-on.
void AddonsSettings::rebuild()
{
    QWidget* host = m_list->parentWidget();
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // If the host reports a change from within setEnabled, this runs inside the toggled
            // signal of one of these switches, so the rows must outlive the call. Hiding takes
            // them off screen until deleteLater frees them.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_none = nullptr;
    const QList<Addon>& addons = m_app.addons().addons();
    if (addons.isEmpty()) {
        auto* none = new Label(QStringLiteral("No add-ons installed yet."), TextStyle::body, Token::text2, host);
        m_list->addWidget(none);
        m_none = none;
        return;
    }
    for (const Addon& a : addons) {
        auto* row = new QWidget(host);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* text = new QVBoxLayout();
        text->setSpacing(1);
        auto* name = new Label(a.name, TextStyle::body, Token::text, row);
        // A name that contains markup is shown as typed instead of being rendered.
        name->setTextFormat(Qt::PlainText);
        text->addWidget(name);
        text->addWidget(new RiskBadge(a.risk(), true, row));
        h->addLayout(text);
        h->addStretch(1);
        auto* toggle = new QCheckBox(row);
        toggle->setObjectName(a.id);
        toggle->setAccessibleName(a.name);
        // Set before the connection below, so showing the stored state does not call setEnabled.
        toggle->setChecked(a.enabled);
        const QString id = a.id;
        connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) { m_app.addons().setEnabled(id, on); });
        h->addWidget(toggle);
        m_list->addWidget(row);
    }
}

// Walks the layout, not the children of its widget: rows dropped by rebuild stay children until
// they are deleted and carry the same object names.
QCheckBox* AddonsSettings::switchFor(const QString& addonID) const
{
    for (int i = 0; i < m_list->count(); ++i) {
        QWidget* row = m_list->itemAt(i)->widget();
        auto* box = row ? row->findChild<QCheckBox*>(addonID) : nullptr;
        if (box)
            return box;
    }
    return nullptr;
}

bool AddonsSettings::showsNone() const
{
    return m_none != nullptr;
}

}  // namespace korvane
