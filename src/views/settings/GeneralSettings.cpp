/*
 * Lays out the AI settings as one form and keeps it in step with GeneralSettingsModel, which holds
 * the state and decides what is shown and enabled. build() makes the widgets once and passes the
 * person's actions to the model; when the model emits changed, sync() reads it again and rewrites
 * texts, selections and row visibility. The widget signals used are ones that the setters in
 * sync() do not emit, so a refresh cannot come back to the model as an edit. build() must run
 * before the first sync(), which uses the widgets without null checks.
 */
#include "views/settings/GeneralSettings.h"

#include "ai/AppSettings.h"
#include "views/settings/GeneralSettingsModel.h"
#include "views/settings/SettingsForm.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Style.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

namespace korvane {

namespace {
using Backend = AppSettings::Backend;

constexpr int kTestResultLines = 3;

QPushButton* aiTabButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    Style::setRole(button, Style::Role::Secondary);
    button->setMinimumHeight(Style::height(Style::Size::Regular));
    return button;
}

QLineEdit* aiTabField(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setMinimumHeight(Style::height(Style::Size::Regular));
    return field;
}

// A row of controls that sits in one form cell.
QHBoxLayout* aiTabRow(QWidget* holder)
{
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::s8);
    return row;
}

// Leaves an equal text alone, because setText() moves the cursor to the end and drops the
// selection and undo history. Without the test, a refresh during typing in the middle of a field
// would throw the cursor out of place.
void aiTabSetText(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}
}  // namespace

// The model is a child of this widget and has to exist before build(), which already asks it for
// the backends.
GeneralSettings::GeneralSettings(AppSettings& settings, QWidget* parent)
    : QWidget(parent), m_model(new GeneralSettingsModel(settings, this))
{
    build();
    connect(m_model, &GeneralSettingsModel::changed, this, &GeneralSettings::sync);
    sync();
}

void GeneralSettings::build()
{
    m_form = SettingsForm::make(this);
    QFormLayout* form = m_form;

    // Which AI
    form->addRow(SettingsForm::caption(QStringLiteral("Which AI"), this, true));
    m_backend = new QComboBox(this);
    const bool builtIn = m_model->builtInAvailable();
    // The list is filled once, from the availability at this moment and the backend in use; sync()
    // only moves the selection. Each item carries its enum value as data, so its index need not
    // match the enum.
    for (Backend b : GeneralSettingsModel::backends(builtIn, m_model->backend()))
        m_backend->addItem(GeneralSettingsModel::pickerTitle(b, builtIn), int(b));
    // activated comes only from the person's pick. currentIndexChanged would also fire when items
    // are added or when sync() sets the index.
    connect(m_backend, &QComboBox::activated, this,
            [this](int index) { m_model->chooseBackend(Backend(m_backend->itemData(index).toInt())); });
    form->addRow(QStringLiteral("AI"), m_backend);
    m_note = SettingsForm::note(QString(), this);
    form->addRow(m_note);

    // Model
    m_modelCaption = SettingsForm::caption(QStringLiteral("Model"), this);
    form->addRow(m_modelCaption);
    m_claudeModel = new QComboBox(this);
    for (AppSettings::ModelChoice m : GeneralSettingsModel::modelChoices())
        m_claudeModel->addItem(GeneralSettingsModel::modelChoiceTitle(m), int(m));
    connect(m_claudeModel, &QComboBox::activated, this, [this](int index) {
        m_model->chooseClaudeModel(AppSettings::ModelChoice(m_claudeModel->itemData(index).toInt()));
    });
    form->addRow(QStringLiteral("AI model"), m_claudeModel);
    m_claudeNote = SettingsForm::note(
        QStringLiteral("Haiku is quick and costs a fraction of a cent per check. Pick a bigger model only if answers "
                       "seem off."),
        this);
    form->addRow(m_claudeNote);

    m_address = aiTabField(GeneralSettingsModel::ollamaURL(), this);
    connect(m_address, &QLineEdit::textEdited, m_model, &GeneralSettingsModel::setLocalURL);
    // Return in the address field does the same as the Load button.
    connect(m_address, &QLineEdit::returnPressed, m_model, &GeneralSettingsModel::loadModels);
    form->addRow(QStringLiteral("Address"), m_address);

    // The picker and the free text field share this cell and both report to chooseModel(). sync()
    // shows exactly one of them, which takes the width that Load leaves.
    m_modelRow = new QWidget(this);
    QHBoxLayout* modelRow = aiTabRow(m_modelRow);
    m_modelPicker = new QComboBox(m_modelRow);
    connect(m_modelPicker, &QComboBox::activated, this,
            [this](int index) { m_model->chooseModel(m_modelPicker->itemData(index).toString()); });
    m_modelField = aiTabField(QString(), m_modelRow);
    connect(m_modelField, &QLineEdit::textEdited, m_model, &GeneralSettingsModel::chooseModel);
    m_load = aiTabButton(QStringLiteral("Load"), m_modelRow);
    connect(m_load, &QPushButton::clicked, m_model, &GeneralSettingsModel::loadModels);
    modelRow->addWidget(m_modelPicker, 1);
    modelRow->addWidget(m_modelField, 1);
    modelRow->addWidget(m_load);
    form->addRow(QStringLiteral("Model"), m_modelRow);
    m_message = SettingsForm::note(QString(), this);
    form->addRow(m_message);

    // Connection
    form->addRow(SettingsForm::caption(QStringLiteral("Connection"), this));
    m_using = new Label(QString(), TextStyle::body, Token::text2, this);
    m_using->setWordWrap(true);
    form->addRow(QStringLiteral("Using"), m_using);

    m_keyRow = new QWidget(this);
    QHBoxLayout* keyRow = aiTabRow(m_keyRow);
    m_key = aiTabField(QString(), m_keyRow);
    m_key->setEchoMode(QLineEdit::Password);
    connect(m_key, &QLineEdit::textEdited, m_model, &GeneralSettingsModel::setKeyDraft);
    connect(m_key, &QLineEdit::returnPressed, this, [this] {
        // Return arrives here even while the Save button is disabled, so the button's own
        // condition is tested again before saving.
        if (m_model->saveEnabled())
            m_model->saveKey();
    });
    m_save = aiTabButton(QStringLiteral("Save"), m_keyRow);
    connect(m_save, &QPushButton::clicked, m_model, &GeneralSettingsModel::saveKey);
    m_remove = new QPushButton(QStringLiteral("Remove"), m_keyRow);
    Style::setRole(m_remove, Style::Role::Link, Token::red);
    connect(m_remove, &QPushButton::clicked, m_model, &GeneralSettingsModel::removeKey);
    keyRow->addWidget(m_key, 1);
    keyRow->addWidget(m_save);
    keyRow->addWidget(m_remove);
    form->addRow(m_keyRow);
    m_keyHint = SettingsForm::note(QString(), this);
    // sync() may put a link into this note. With this set, the label opens the link itself through
    // the desktop instead of emitting linkActivated, and the interaction flags below let it be
    // followed by mouse or keyboard.
    m_keyHint->setOpenExternalLinks(true);
    m_keyHint->setTextInteractionFlags(Qt::TextBrowserInteraction);
    form->addRow(m_keyHint);

    auto* testRow = new QWidget(this);
    QHBoxLayout* testLayout = aiTabRow(testRow);
    m_test = aiTabButton(QStringLiteral("Test connection"), testRow);
    m_test->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_test, &QPushButton::clicked, m_model, &GeneralSettingsModel::test);
    m_testResult = new ClampedLabel(QString(), kTestResultLines, TextStyle::caption, Token::text2, testRow);
    m_testResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Aligned to the top so that the button stays beside the first line when the result wraps.
    testLayout->addWidget(m_test, 0, Qt::AlignTop);
    testLayout->addWidget(m_testResult, 1);
    // While the result label is hidden, this spacer takes the spare width and keeps the button at
    // the left.
    testLayout->addStretch(0);
    form->addRow(testRow);

    // Advanced, collapsed whenever the tab is made.
    m_advanced = new QToolButton(this);
    m_advanced->setText(QStringLiteral("Advanced"));
    m_advanced->setCheckable(true);
    m_advanced->setAutoRaise(true);
    m_advanced->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_advanced->setFont(Theme::font(TextStyle::body));
    Style::setRole(m_advanced, Style::Role::Borderless);
    connect(m_advanced, &QToolButton::toggled, this, &GeneralSettings::setAdvancedOpen);
    form->addRow(m_advanced);
    m_cliRow = new QWidget(this);
    QHBoxLayout* cliRow = aiTabRow(m_cliRow);
    m_cliPath = aiTabField(QStringLiteral("/usr/local/bin/claude"), m_cliRow);
    connect(m_cliPath, &QLineEdit::textEdited, m_model, &GeneralSettingsModel::setCliPath);
    m_find = aiTabButton(QStringLiteral("Find"), m_cliRow);
    connect(m_find, &QPushButton::clicked, m_model, &GeneralSettingsModel::find);
    cliRow->addWidget(m_cliPath, 1);
    cliRow->addWidget(m_find);
    form->addRow(QStringLiteral("Claude Code location"), m_cliRow);
    // The button starts unchecked, so no toggled signal comes to set the first state; this call
    // binds the closed chevron and hides the row. It must follow addRow(), since setRowVisible()
    // looks the widget up in the form.
    setAdvancedOpen(false);
}

QString GeneralSettings::testResultText() const
{
    // isVisibleTo(this) asks whether the label would show if this tab did, so the result can be
    // read while the tab itself is not on screen; isVisible() would be false then.
    return m_testResult->isVisibleTo(this) ? m_testResult->text() : QString();
}

void GeneralSettings::setAdvancedOpen(bool open)
{
    Icons::bind(m_advanced, open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 12,
                Token::text2);
    // Works on the whole form row, so the label beside the field goes too; hiding only m_cliRow
    // would leave that label standing.
    m_form->setRowVisible(m_cliRow, open);
}

void GeneralSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Only a show made by the program, such as a switch to this tab, is passed on.
    if (!event->spontaneous())
        m_model->tabShown();
}

void GeneralSettings::sync()
{
    const GeneralSettingsModel& m = *m_model;
    const AppSettings& settings = m.settings();
    const Backend b = m.backend();
    const GeneralSettingsModel::Sections s = m.sections();

    // The entry is looked up by its enum value; one that is not in the list gives -1, which leaves
    // nothing selected.
    m_backend->setCurrentIndex(m_backend->findData(int(b)));
    m_note->setText(GeneralSettingsModel::providerNote(b, m.builtInAvailable()));

    // Visibility and content are set separately: hidden rows get their values too, so a row that
    // appears later is already up to date.
    m_form->setRowVisible(m_modelCaption, s.model);
    m_form->setRowVisible(m_claudeModel, s.claudeModel);
    m_form->setRowVisible(m_claudeNote, s.claudeModel);
    m_claudeModel->setCurrentIndex(m_claudeModel->findData(int(settings.model())));
    m_form->setRowVisible(m_address, s.address);
    aiTabSetText(m_address, settings.localURL());
    m_form->setRowVisible(m_modelRow, s.providerModel);
    m_form->setRowVisible(m_message, s.providerModel);

    const GeneralSettingsModel::ModelRow row = m.modelRow();
    m_modelPicker->setVisible(row.picker);
    m_modelField->setVisible(!row.picker);
    if (row.picker) {
        // The list is refilled only when it differs, so an unchanged one is not cleared while the
        // person has it open. With 2 items shown and 3 values wanted, the counts already differ
        // and the loop does not run; with equal counts the first differing value or text ends it.
        bool same = m_modelPicker->count() == row.values.size();
        for (int i = 0; same && i < row.values.size(); ++i)
            same = m_modelPicker->itemData(i).toString() == row.values[i] && m_modelPicker->itemText(i) == row.texts[i];
        if (!same) {
            m_modelPicker->clear();
            for (int i = 0; i < row.values.size(); ++i)
                m_modelPicker->addItem(row.texts[i], row.values[i]);
        }
        // Needed after a refill as well, because the first item added to an empty box becomes
        // current by itself.
        m_modelPicker->setCurrentIndex(row.current);
    } else {
        m_modelField->setPlaceholderText(row.placeholder);
        aiTabSetText(m_modelField, row.text);
    }
    m_load->setText(m.loadTitle());
    m_load->setEnabled(m.loadEnabled());
    const GeneralSettingsModel::Message message = m.message();
    m_message->setText(message.text);
    m_message->setToken(message.error ? Token::red : Token::text2);

    m_using->setText(m.usingText());

    m_form->setRowVisible(m_keyRow, s.key);
    m_form->setRowVisible(m_keyHint, s.key);
    m_key->setPlaceholderText(GeneralSettingsModel::keyPlaceholder(b));
    aiTabSetText(m_key, m.keyDraft());
    m_save->setEnabled(m.saveEnabled());
    m_remove->setVisible(m.removeVisible());
    // An error takes the hint's place in the same label. Each branch therefore sets both format
    // and colour, so nothing of the previous state stays behind.
    if (m.keyError()) {
        m_keyHint->setTextFormat(Qt::PlainText);
        m_keyHint->setText(*m.keyError());
        m_keyHint->setToken(Token::orange);
    } else {
        const QString link = m.keyHintLink();
        m_keyHint->setToken(Token::text2);
        if (link.isEmpty()) {
            m_keyHint->setTextFormat(Qt::PlainText);
            m_keyHint->setText(m.keyHint());
        } else {
            // The key page's address is a link; the rest stays plain text.
            QString html = m.keyHint().toHtmlEscaped();
            // Escaping has to come before this step; done afterwards, it would turn the anchor's
            // own tags into visible text. The link fills both places, as the target and as the
            // words shown.
            html.replace(link, QStringLiteral("<a href=\"%1\">%1</a>").arg(link));
            m_keyHint->setTextFormat(Qt::RichText);
            m_keyHint->setText(html);
        }
    }

    m_test->setText(m.testTitle());
    m_test->setEnabled(m.testEnabled());
    // Without a result the text is emptied as well as hidden, so no earlier answer remains in the
    // label.
    m_testResult->setText(m.testResult().value_or(QString()));
    m_testResult->setVisible(m.testResult().has_value());

    // Refreshed whether Advanced is open or not. The fold itself is left alone here, so a model
    // change cannot close the row while a path is being typed.
    aiTabSetText(m_cliPath, settings.cliPath());
    m_find->setText(m.findTitle());
    m_find->setEnabled(m.findEnabled());
}

}  // namespace korvane
