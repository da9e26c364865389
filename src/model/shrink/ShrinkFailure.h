#pragma once
// The one error type of the shrinking engine. Each case carries, as its
// message, the finished sentence the person sees. Thrown by the blocking
// engine functions and carried by QFuture across threads (a QException).
#include <QException>
#include <QString>

namespace korvane::Shrinker {

class Failure : public QException {
public:
    enum class Kind { ExportFailed, CantRead, NoGain, Mismatch, OnlineOnly };

    static Failure exportFailed(const QString& text) { return Failure(Kind::ExportFailed, text); }
    static Failure cantRead() { return Failure(Kind::CantRead); }
    static Failure noGain() { return Failure(Kind::NoGain); }
    static Failure mismatch() { return Failure(Kind::Mismatch); }
    static Failure onlineOnly() { return Failure(Kind::OnlineOnly); }

    Kind kind() const { return m_kind; }
    // The sentence for the person; exportFailed's is exactly its text.
    QString message() const;

    bool operator==(const Failure& o) const { return m_kind == o.m_kind && m_text == o.m_text; }

    void raise() const override { throw *this; }
    Failure* clone() const override { return new Failure(*this); }
    const char* what() const noexcept override;

private:
    explicit Failure(Kind k, const QString& text = {});
    Kind m_kind;
    QString m_text;
    QByteArray m_what;
};

}  // namespace korvane::Shrinker
