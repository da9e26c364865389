/*
 * Builds two kinds of message box, a question and a notice. The make functions return a finished
 * box that has not been shown, and the caller decides how to open it; confirm() and inform() build
 * on them, block in exec() and then dispose of the box. Both kinds pass through shape() for their
 * heading and width.
 */
#include "views/style/Dialogs.h"

#include "views/style/Icons.h"
#include "views/style/Style.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace korvane::Dialogs {

namespace {
constexpr int kSymbolPx = 40;
constexpr int kTextWidth = 300;

// QMessageBox sizes itself to its text and would wrap a short question into
// a narrow column; a minimum width on its labels keeps a calm width, and the
// question reads as a heading.
void shape(QMessageBox* box, const QString& title)
{
    // Call this after setInformativeText(): QMessageBox creates the informative label only once it
    // has such text, and a label that is not found is skipped. The title is escaped because it
    // goes into rich text, so "a < b" shows as typed.
    box->setTextFormat(Qt::RichText);
    box->setText(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()));
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"})
        if (auto* label = box->findChild<QLabel*>(QLatin1String(name)))
            label->setMinimumWidth(kTextWidth);
}
}  // namespace

QMessageBox* makeConfirm(QWidget* parent, const QString& title, const QString& text, const QString& confirmLabel,
                         bool destructive, const QString& cancelLabel)
{
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(title);
    box->setInformativeText(text);
    shape(box, title);
    box->setIconPixmap(Icons::pixmap(destructive ? QStringLiteral("exclamationmark.triangle.fill")
                                                 : QStringLiteral("info.circle"),
                                     kSymbolPx, Theme::color(destructive ? Token::orange : Token::accent)));
    QPushButton* confirmButton = box->addButton(confirmLabel, QMessageBox::AcceptRole);
    QPushButton* cancelButton = box->addButton(cancelLabel.isEmpty() ? QMessageBox::tr("Cancel") : cancelLabel,
                                               QMessageBox::RejectRole);
    Style::setRole(cancelButton, Style::Role::Secondary);
    Style::setRole(confirmButton, destructive ? Style::Role::Destructive : Style::Role::Primary);
    box->setDefaultButton(destructive ? cancelButton : confirmButton);
    // Escape and the window's close button count as Cancel, whichever button is the default.
    box->setEscapeButton(cancelButton);
    // With a parent only its window is blocked. Without one the modality stays unset, and exec()
    // then makes the box application-modal.
    if (parent)
        box->setWindowModality(Qt::WindowModal);
    return box;
}

bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& confirmLabel, bool destructive,
             const QString& cancelLabel)
{
    QMessageBox* box = makeConfirm(parent, title, text, confirmLabel, destructive, cancelLabel);
    box->exec();
    // Goes by the clicked button's role, since exec() returns an opaque value for custom buttons.
    const bool confirmed = box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
    box->deleteLater();
    return confirmed;
}

QMessageBox* makeInform(QWidget* parent, const QString& title, const QString& text)
{
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(title);
    box->setInformativeText(text);
    shape(box, title);
    box->setIconPixmap(Icons::pixmap(QStringLiteral("info.circle"), kSymbolPx, Theme::color(Token::accent)));
    QPushButton* ok = box->addButton(QMessageBox::Ok);
    Style::setRole(ok, Style::Role::Primary);
    // The one button is both default and escape, so Return and Escape each close the notice.
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    if (parent)
        box->setWindowModality(Qt::WindowModal);
    return box;
}

void inform(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox* box = makeInform(parent, title, text);
    // Overrides the window modality that makeInform() sets when there is a parent, so the whole
    // application waits.
    box->setWindowModality(Qt::ApplicationModal);  // as exec() makes an unset one
    box->exec();
    delete box;
}

}  // namespace korvane::Dialogs
