#include "views/photos/GooglePhotosWeb.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace korvane {

GooglePhotosWeb::GooglePhotosWeb(QWebEnginePage* page, QWidget* parent) : QWidget(parent), m_page(page)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!page)
        return;
    m_view = new QWebEngineView(this);
    // setPage never takes ownership of a page the view did not make: the
    // session keeps it (and deletes it, then its profile, at quit).
    m_view->setPage(page);
    layout->addWidget(m_view);
}

GooglePhotosWeb::~GooglePhotosWeb() = default;

}  // namespace korvane
