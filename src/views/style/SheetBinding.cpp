#include "views/style/SheetBinding.h"

#include <QDialog>
#include <QWidget>

namespace korvane {

SheetBinding::SheetBinding(QWidget* host, Hooks hooks) : QObject(host), m_host(host), m_hooks(std::move(hooks)) {}

QString SheetBinding::identity() const
{
    return m_hooks.identity ? m_hooks.identity() : QString();
}

void SheetBinding::sync()
{
    if (!m_hooks.wanted()) {
        drop();
        return;
    }
    const QString id = identity();
    if (m_sheet && id == m_shown)
        return;
    drop();  // another request replaces the one on screen
    QDialog* sheet = m_hooks.make ? m_hooks.make(m_host) : nullptr;
    if (!sheet) {
        m_hooks.clear();
        return;
    }
    m_sheet = sheet;
    m_shown = id;
    connect(sheet, &QDialog::finished, this, [this, sheet] { closed(sheet); });
    sheet->open();
}

void SheetBinding::closed(QDialog* sheet)
{
    if (sheet != m_sheet)
        return;
    m_sheet = nullptr;
    disconnect(sheet, nullptr, this, nullptr);
    sheet->deleteLater();
    // Only the request this sheet showed is written back: one that arrived
    // meanwhile gets its own sheet.
    if (m_hooks.wanted() && identity() == m_shown)
        m_hooks.clear();
}

void SheetBinding::drop()
{
    QDialog* sheet = m_sheet;
    if (!sheet)
        return;
    m_sheet = nullptr;
    disconnect(sheet, nullptr, this, nullptr);
    // Hidden, not closed: the value is already cleared (maybe from inside
    // the sheet's own closing), so the sheet's closing steps must not run
    // a second time.
    sheet->hide();
    sheet->deleteLater();
}

}  // namespace korvane
