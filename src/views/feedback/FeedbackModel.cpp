/*
 * Turns the state of the feedback sheet and of the thumbs question into labels, symbols, colours
 * and enablement, with no widget involved. Only the askedIfUseful pair touches stored state,
 * reading and writing a single JSON value under one key.
 */
#include "views/feedback/FeedbackModel.h"

#include "model/state/StateSettings.h"

namespace korvane::feedback {

Sender defaultSender()
{
    return [](const Feedback::Message& m) { return Feedback::send(m); };
}

bool canSend(const QString& text, bool sending)
{
    // A text of "  \n" trims to empty and is refused, and so is a good text while an earlier send
    // is still running.
    return !sending && !text.trimmed().isEmpty();
}

QString sendTitle(bool sending)
{
    return sending ? QStringLiteral("Sending…") : QStringLiteral("Send");
}

QString thanksDetail(const QString& email)
{
    if (email.isEmpty())
        return QStringLiteral("Every message gets read.");
    return QStringLiteral("Every message gets read. You'll get a reply at ") + email + QLatin1Char('.');
}

bool canSubmitComment(const QString& comment)
{
    return !comment.trimmed().isEmpty();
}

QString commentPlaceholder(const QString& rating)
{
    return rating == QLatin1String("up") ? QStringLiteral("Anything you'd add? (optional)")
                                         : QStringLiteral("What went wrong? (optional)");
}

QString thumbSymbol(const QString& symbol, const std::optional<QString>& rating, const QString& value)
{
    // An unset rating equals no value, so before a choice both thumbs keep the plain symbol.
    return rating == value ? symbol + QStringLiteral(".fill") : symbol;
}

Token thumbToken(const std::optional<QString>& rating, const QString& value)
{
    return rating == value ? Token::accent : Token::text2;
}

QString thumbTooltip(const QString& value)
{
    return value == QLatin1String("up") ? QStringLiteral("Yes") : QStringLiteral("No");
}

bool askedIfUseful()
{
    const auto v = StateSettings::loadJson(QString::fromLatin1(askedIfUsefulKey));
    // A missing value or one that isn't a boolean reads as not asked yet.
    return v && v->toBool(false);
}

void setAskedIfUseful()
{
    StateSettings::saveJson(QString::fromLatin1(askedIfUsefulKey), QJsonValue(true));
}

}  // namespace korvane::feedback
