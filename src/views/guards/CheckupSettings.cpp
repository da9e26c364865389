/*
 * Builds the check-up settings: a frequency picker, the lists of guards and applied setting
 * changes, and the state of notifications. The constructor lays out the fixed parts once, while
 * refresh() empties and rebuilds everything in m_lists from the stored guards and changes. Whether
 * check-ups can be scheduled is found out in the background, and m_canSchedule stays empty until
 * that answer comes. Removing a guard bumps guardsVersion, which leads back to refresh(), and a
 * picked frequency is applied in the background and then reported. Notifications are looked at on
 * their own by checkNotifications().
 */
#include "views/guards/CheckupSettings.h"

#include "model/guards/AppSettingFix.h"
#include "model/guards/CheckupSchedule.h"
#include "model/guards/FolderGuards.h"
#include "model/guards/GuardsState.h"
#include "model/guards/SizeGuards.h"
#include "model/state/AppState.h"
#include "model/state/FutureWatch.h"
#include "model/state/StateServices.h"
#include "platform/DesktopNotifications.h"
#include "views/guards/CheckupSettingsModel.h"
#include "views/settings/SettingsForm.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Style.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

namespace {
constexpr int kCheckupSymbolPx = 16;

// Builds one line of a guard list: the path, its detail and a minus button that calls remove. The
// help text serves as both the button's tooltip and its accessible name.
QWidget* guardRow(const CheckupSettingsModel::Row& row, const QString& help, QWidget* parent,
                  std::function<void()> remove)
{
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Space::s8);
    auto* path = new Label(row.path, TextStyle::caption, Token::text, line);
    path->setFont([&] {
        QFont f = Theme::font(TextStyle::caption);
        f.setFamily(QStringLiteral("monospace"));
        f.setStyleHint(QFont::Monospace);
        return f;
    }());
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label needs its monospace font before this line, since the text is measured with it. A
    // path wider than 300 pixels loses its middle, so its start and its file name stay readable,
    // and the tooltip has it in full.
    path->setText(path->fontMetrics().elidedText(row.path, Qt::ElideMiddle, 300));
    path->setToolTip(row.path);
    layout->addWidget(path);
    layout->addStretch(1);
    layout->addWidget(new Label(row.detail, TextStyle::caption, Token::text2, line));
    auto* button = new QToolButton(line);
    button->setAutoRaise(true);
    button->setIcon(Icons::icon(QStringLiteral("minus.circle"), kCheckupSymbolPx, Token::text2));
    button->setToolTip(help);
    button->setAccessibleName(help);
    // The row is the context of the connection, so the callback goes away together with the row
    // when the lists are rebuilt.
    QObject::connect(button, &QToolButton::clicked, line, std::move(remove));
    layout->addWidget(button);
    return line;
}
}  // namespace

CheckupSettings::CheckupSettings(AppState& app, QWidget* parent, ScheduleCheck check) : QWidget(parent), m_app(app)
{
    QFormLayout* form = SettingsForm::make(this);

    form->addRow(SettingsForm::caption(QStringLiteral("Check-ups"), this, true));
    m_picker = new QComboBox(this);
    // Read once before the loop, which selects the matching entry as it is added: the newest
    // item's index is count() - 1. If no choice matches, the combo box stays on its first entry.
    const CheckupFrequency saved = checkupFrequency();
    for (const auto& choice : CheckupSettingsModel::choices()) {
        // The frequency travels as an int in the item's data. frequencyPicked() casts it back, and
        // findData() looks for the same int.
        m_picker->addItem(choice.label, int(choice.frequency));
        if (choice.frequency == saved)
            m_picker->setCurrentIndex(m_picker->count() - 1);
    }
    form->addRow(QStringLiteral("Check my disk"), m_picker);
    form->addRow(SettingsForm::note(CheckupSettingsModel::explanation(), this));
    m_message = new Label(QString(), TextStyle::callout, Token::orange, this);
    m_message->setWordWrap(true);
    // Hidden means there is no message, which is what message() relies on.
    m_message->hide();
    form->addRow(m_message);
    // The activated signal comes from the person's choice and not from setCurrentIndex(), so
    // putting the picker back after a failure doesn't start another change.
    connect(m_picker, &QComboBox::activated, this, &CheckupSettings::frequencyPicked);

    // The changing lists have a container and layout of their own, so refresh() can empty them
    // without touching the other rows of the form.
    m_lists = new QWidget(this);
    m_listsLayout = new QVBoxLayout(m_lists);
    m_listsLayout->setContentsMargins(0, 0, 0, 0);
    m_listsLayout->setSpacing(Space::s6);
    form->addRow(m_lists);

    form->addRow(SettingsForm::caption(QStringLiteral("Notifications"), this));
    m_notificationsOn = new QWidget(this);
    {
        auto* row = new QHBoxLayout(m_notificationsOn);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Space::s6);
        auto* bell = new QLabel(m_notificationsOn);
        bell->setObjectName(QStringLiteral("notificationsSymbol"));
        Icons::bind(bell, QStringLiteral("bell.fill"), kCheckupSymbolPx, Token::text2);
        row->addWidget(bell);
        row->addWidget(new Label(CheckupSettingsModel::notificationsOnText(), TextStyle::body, Token::text2,
                                 m_notificationsOn), 1);
    }
    form->addRow(m_notificationsOn);
    // This note and the button below it are the counterpart of the bell row. checkNotifications()
    // shows either the bell row or these two.
    m_notificationsOff = SettingsForm::note(CheckupSettingsModel::notificationsOffText(), this);
    form->addRow(m_notificationsOff);
    m_allow = new QPushButton(QStringLiteral("Allow Notifications"), this);
    Style::setRole(m_allow, Style::Role::Secondary);
    form->addRow(m_allow);
    // Nothing to grant on this desktop: the button looks again whether a
    // notification server answers now.
    connect(m_allow, &QPushButton::clicked, this, &CheckupSettings::checkNotifications);

    // Draws the lists right away, before the schedule check has answered, so the tab doesn't open
    // empty.
    refresh();
    checkNotifications();
    // Without a running user manager nothing can be scheduled: the tab says
    // so at once and claims no hourly check. systemctl blocks: off the main thread.
    if (!check)
        check = &Checkup::cannotSchedule;
    // An empty answer means scheduling works, and a text is the reason it doesn't. With a reason
    // the message appears and the picker is disabled, and frequencyPicked() won't enable it again
    // because it asks m_canSchedule.
    whenFinished(this, QtConcurrent::run(std::move(check)), [this](const std::optional<QString>& blocked) {
        m_canSchedule = !blocked;
        if (blocked) {
            showMessage(blocked);
            m_picker->setEnabled(false);
        }
        // The rows and notes depend on m_canSchedule, so they are redrawn before the signal tells
        // others that the check is over.
        refresh();
        Q_EMIT scheduleChecked();
    });
    // Guards added or removed elsewhere (the prevent sheet) redraw the lists.
    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        // The app reports changes of many values through one signal, and a redraw is wanted for
        // this one alone. The remove buttons of this tab arrive here too.
        if (which == &m_app.guards().guardsVersion)
            refresh();
    });
}

QString CheckupSettings::message() const
{
    // Asks for isHidden() and not for isVisible(), which would also be false while the tab itself
    // isn't on screen and would lose a message that is set.
    return m_message->isHidden() ? QString() : m_message->text();
}

void CheckupSettings::showMessage(const std::optional<QString>& message)
{
    // No message clears the text and hides the label, so a change that succeeds also removes the
    // sentence of an earlier failure.
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
}

void CheckupSettings::refresh()
{
    while (QLayoutItem* item = m_listsLayout->takeAt(0)) {
        // A refresh can start from a click on a button inside one of these rows, so the widget is
        // deleted later, when that click has been handled. The layout item is a separate object
        // that takeAt() hands over, and it can go at once.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_listsLayout->addWidget(SettingsForm::caption(QStringLiteral("Files kept small"), m_lists));
    // Until the look at the schedule answers, the rows read as scheduled.
    const bool scheduled = m_canSchedule.value_or(true);
    const auto sizeRows = CheckupSettingsModel::sizeGuardRows(scheduled);
    if (sizeRows.isEmpty())
        m_listsLayout->addWidget(SettingsForm::note(CheckupSettingsModel::noSizeGuardsText(), m_lists));
    for (const auto& row : sizeRows) {
        // The key is copied into the callback because the row ends with the loop. The guard is
        // removed first and the version raised second, since the raise redraws the list from what
        // is stored.
        m_listsLayout->addWidget(guardRow(row, QStringLiteral("Stop keeping this file small"), m_lists, [this, key = row.key] {
            SizeGuards::remove(key);
            m_app.guards().guardsVersion.set(m_app.guards().guardsVersion() + 1);  // redraws
        }));
    }
    // Unlike the rows, this note waits for the real answer, because its wording depends on whether
    // check-ups can be scheduled.
    if (m_canSchedule)
        m_listsLayout->addWidget(SettingsForm::note(CheckupSettingsModel::sizeGuardsNote(*m_canSchedule), m_lists));

    // What follows belongs to the other fixes, so a section that must show in every case has to go
    // above this line.
    if (!CheckupSettingsModel::showsOtherFixes())
        return;
    m_listsLayout->addWidget(SettingsForm::caption(QStringLiteral("Other fixes Korvane keeps up"), m_lists));
    const auto folderRows = CheckupSettingsModel::folderGuardRows(scheduled);
    for (const auto& row : folderRows) {
        m_listsLayout->addWidget(guardRow(row, QStringLiteral("Stop clearing this folder"), m_lists, [this, key = row.key] {
            FolderGuards::remove(key);
            m_app.guards().guardsVersion.set(m_app.guards().guardsVersion() + 1);  // redraws
        }));
    }
    // Needs both a guarded folder and a negative answer. While the answer is pending, scheduled is
    // true and the note stays away.
    if (!folderRows.isEmpty() && !scheduled)
        m_listsLayout->addWidget(SettingsForm::note(CheckupSettingsModel::folderGuardsNote(), m_lists));
    for (const auto& change : CheckupSettingsModel::changeRows()) {
        auto* line = new QWidget(m_lists);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(Space::s8);
        // Created empty, because the text can be shortened to 300 pixels only once the monospace
        // font is set.
        auto* what = new Label(QString(), TextStyle::caption, Token::text, line);
        QFont mono = Theme::font(TextStyle::caption);
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        what->setFont(mono);
        what->setText(what->fontMetrics().elidedText(change.what, Qt::ElideMiddle, 300));
        what->setToolTip(change.what);
        layout->addWidget(what);
        layout->addStretch(1);
        layout->addWidget(new Label(change.values, TextStyle::caption, Token::text2, line));
        auto* undo = new QPushButton(QStringLiteral("Undo"), line);
        Style::setRole(undo, Style::Role::Secondary);
        Style::setSize(undo, Style::Size::Small);
        undo->setToolTip(change.help);
        // The button remembers a position, and the list of applied changes is read again at the
        // click. A position past the end undoes nothing, and the redraw then shows the current
        // list.
        connect(undo, &QPushButton::clicked, this, [this, index = change.index] {
            const QList<SettingChange> changes = AppSettingFix::applied();
            // A failure leaves the change listed: the store drops it only after a real undo.
            if (index < changes.size())
                AppSettingFix::undo(changes.at(index));
            refresh();
        });
        layout->addWidget(undo);
        m_listsLayout->addWidget(line);
    }
}

void CheckupSettings::frequencyPicked(int index)
{
    const auto frequency = CheckupFrequency(m_picker->itemData(index).toInt());
    // Stays disabled until the change has finished, so a second pick can't overlap with the first.
    m_picker->setEnabled(false);
    whenFinished(this, QtConcurrent::run([frequency] { return Checkup::setFrequency(frequency); }),
                 [this](const std::optional<QString>& failure) {
                     // An unanswered schedule check counts as possible here, as it does for the
                     // rows. After a negative answer the picker stays disabled even if this change
                     // went through.
                     m_picker->setEnabled(m_canSchedule.value_or(true));
                     showMessage(failure);
                     if (failure) {
                         // Nothing changed: the picker goes back to the schedule in force.
                         const int saved = m_picker->findData(int(checkupFrequency()));
                         // findData() gives -1 when the frequency in force isn't among the
                         // choices, and the first entry is selected then.
                         m_picker->setCurrentIndex(saved < 0 ? 0 : saved);
                     }
                     // Looks at notifications again after either outcome, before listeners hear
                     // that the pick has been dealt with.
                     checkNotifications();
                     Q_EMIT frequencyApplied();
                 });
}

void CheckupSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The settings window is kept: the desktop may have allowed or blocked
    // notifications since the tab was last shown.
    checkNotifications();
}

void CheckupSettings::checkNotifications()
{
    const auto& notifications = m_app.services().notifications;
    // Without a notification service the answer is no, so the note and the button show instead of
    // the bell row.
    m_notificationsAllowed = notifications && notifications->isAllowed();
    m_notificationsOn->setVisible(m_notificationsAllowed);
    m_notificationsOff->setVisible(!m_notificationsAllowed);
    m_allow->setVisible(!m_notificationsAllowed);
}

}  // namespace korvane
