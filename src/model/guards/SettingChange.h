#pragma once
// A change made to another application's preference, kept so it can be undone.
#include <QDateTime>
#include <QString>

namespace korvane {

struct SettingChange {
    QString domain;
    QString key;
    bool isBool = false;
    double oldValue = 0;  // "old" and "new" in the stored record
    double newValue = 0;
    QDateTime date;

    bool operator==(const SettingChange&) const = default;

    // "on"/"off" for a Boolean, a whole number without decimals, else the decimal number.
    QString oldText() const { return render(oldValue); }
    QString newText() const { return render(newValue); }

private:
    QString render(double v) const;
};

}  // namespace korvane
