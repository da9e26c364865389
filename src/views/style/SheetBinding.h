#pragma once
// One application-wide sheet tied to a value of the state: while the value
// asks for a sheet, the sheet is open over the host window (window-modal);
// when the person or the sheet itself closes it, the value is written back
// (false or absent); when the value is cleared elsewhere, the open sheet
// goes. Item values carry an identity: a different request replaces the
// sheet on screen, while an empty identity keeps the open sheet (which then
// follows the new value itself). When no sheet can be made for a request
// the value is cleared at once, so nothing waits on a sheet that never
// comes. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace korvane {

class SheetBinding : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> wanted;                    // the value asks for a sheet
        std::function<QString()> identity;               // unset or empty: one sheet whatever the value
        std::function<QDialog*(QWidget* parent)> make;   // null: no sheet for this request
        std::function<void()> clear;                     // writes back false / absent
    };

    SheetBinding(QWidget* host, Hooks hooks);

    // Brings the sheet in line with the value; call on every change of it.
    void sync();
    // The sheet on screen, or null.
    QDialog* sheet() const { return m_sheet; }
    // Takes the sheet off the screen without writing the value back.
    void drop();

private:
    QString identity() const;
    void closed(QDialog* sheet);

    QWidget* m_host;
    Hooks m_hooks;
    QPointer<QDialog> m_sheet;
    QString m_shown;  // identity of the request on screen
};

}  // namespace korvane
