/*
 * Builds the form and text labels from shared spacing and style values; make() installs its form
 * as the page's layout, while caption() and note() only parent their labels, which the caller
 * still has to put in a row.
 */
#include "views/settings/SettingsForm.h"

#include "views/style/Theme.h"

#include <QFormLayout>

namespace korvane::SettingsForm {

QFormLayout* make(QWidget* page)
{
    auto* form = new QFormLayout(page);
    form->setContentsMargins(Space::s20, Space::s16, Space::s20, Space::s20);
    form->setHorizontalSpacing(Space::s12);
    form->setVerticalSpacing(Space::s8);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    return form;
}

Label* caption(const QString& text, QWidget* parent, bool first)
{
    auto* label = new Label(text, TextStyle::callout, Token::text2, parent);
    label->setTextStyle(TextStyle::callout, QFont::DemiBold);
    // This top margin adds to the form's row spacing, so a later caption sits Space::s8 plus
    // Space::s12 below the row above.
    label->setContentsMargins(0, first ? 0 : Space::s12, 0, 0);
    return label;
}

Label* note(const QString& text, QWidget* parent)
{
    auto* label = new Label(text, TextStyle::caption, Token::text2, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace korvane::SettingsForm
