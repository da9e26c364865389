/*
 * Builds one radio button per entry of a fixed table and ties them together in a button group
 * whose ids are the enum values. That id is the link between a button and its choice: a toggle
 * turns it back into the choice to store, and row() finds a button by it.
 */
#include "views/settings/AppearanceSettings.h"

#include "views/settings/SettingsForm.h"
#include "views/style/Icons.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QRadioButton>

namespace korvane {

namespace {
struct AppearanceRow {
    Appearance::Choice choice;
    const char* text;
    const char* symbol;
};

constexpr AppearanceRow kAppearanceRows[] = {
    {Appearance::Choice::System, "Same as system", "circle.lefthalf.filled"},
    {Appearance::Choice::Light, "Light", "sun.max.fill"},
    {Appearance::Choice::Dark, "Dark", "moon.fill"},
};

constexpr int kAppearanceSymbolPx = 16;
}  // namespace

AppearanceSettings::AppearanceSettings(QWidget* parent) : QWidget(parent), m_group(new QButtonGroup(this))
{
    QFormLayout* form = SettingsForm::make(this);
    form->addRow(SettingsForm::caption(QStringLiteral("Appearance"), this, true));
    const Appearance::Choice stored = Appearance::current();
    for (const AppearanceRow& r : kAppearanceRows) {
        auto* radio = new QRadioButton(QString::fromUtf8(r.text), this);
        Icons::bind(radio, QString::fromLatin1(r.symbol), kAppearanceSymbolPx, Token::text2);
        radio->setChecked(r.choice == stored);
        m_group->addButton(radio, int(r.choice));
        form->addRow(radio);
    }
    form->addRow(SettingsForm::note(
        QStringLiteral("\u201CSame as system\u201D follows your desktop's light or dark setting."), this));
    // Connected after the stored choice is shown, so showing it stores nothing.
    connect(m_group, &QButtonGroup::idToggled, this, [](int id, bool checked) {
        // The group is exclusive, so going from Light to Dark toggles two buttons, Light with
        // false and Dark with true; only the true one may store.
        if (checked)
            Appearance::setCurrent(Appearance::Choice(id));
    });
}

QRadioButton* AppearanceSettings::row(Appearance::Choice choice) const
{
    // A choice without an entry in the table has no button, and the result is then null.
    return qobject_cast<QRadioButton*>(m_group->button(int(choice)));
}

}  // namespace korvane
