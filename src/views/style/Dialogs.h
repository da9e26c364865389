// Stock questions in the house look: a message box whose confirming button
// has the right role, with Cancel as the default whenever the action is
// destructive, so Return never deletes anything by accident.
#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace korvane::Dialogs {

// Builds the box without showing it (tests, screenshots). The confirming
// button is the box's accept role; Cancel is its reject role.
QMessageBox* makeConfirm(QWidget* parent, const QString& title, const QString& text, const QString& confirmLabel,
                         bool destructive, const QString& cancelLabel = QString());

// Asks and waits; true when the person confirmed.
bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& confirmLabel,
             bool destructive, const QString& cancelLabel = QString());

// A plain notice with one OK button, built without showing it (for a notice
// opened with open() that must not block, and for tests).
QMessageBox* makeInform(QWidget* parent, const QString& title, const QString& text);

// A plain notice with one OK button; waits until it is closed.
void inform(QWidget* parent, const QString& title, const QString& text);

}  // namespace korvane::Dialogs
