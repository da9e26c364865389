#pragma once
// The texts and enablement of the feedback sheet and the "Was this useful?"
// question, as plain functions.
#include "model/feedback/Feedback.h"
#include "views/style/Theme.h"

#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

namespace korvane::feedback {

// Hands a message to the feedback service; views take one so tests can
// answer without a server.
using Sender = std::function<QFuture<void>(const Feedback::Message&)>;
Sender defaultSender();

// "Send" needs a message with something besides blanks and line breaks.
bool canSend(const QString& text, bool sending);
QString sendTitle(bool sending);
QString thanksDetail(const QString& email);

// The question's comment field and thumbs.
bool canSubmitComment(const QString& comment);
QString commentPlaceholder(const QString& rating);
QString thumbSymbol(const QString& symbol, const std::optional<QString>& rating, const QString& value);
Token thumbToken(const std::optional<QString>& rating, const QString& value);
QString thumbTooltip(const QString& value);

// The user-defaults key the after-cleanup sheet reads to ask only once.
inline constexpr const char* askedIfUsefulKey = "askedIfUseful";
bool askedIfUseful();
void setAskedIfUseful();

}  // namespace korvane::feedback
