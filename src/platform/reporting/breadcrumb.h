#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace kelvo::reporting {

// One step the physician took before an error: a navigation between routes or a click on an
// element. Breadcrumbs carry no free-form data: a navigation carries its two route paths
// without their queries, a click the element's class and object name (never its text).
struct Breadcrumb
{
    QDateTime timestamp;
    QString type;     // "navigation", "user", "default"
    QString category; // "navigation", "ui.click", ...
    QString message;
    QString level = QStringLiteral("info");
    QString from; // navigation only
    QString to;   // navigation only

    static Breadcrumb navigation(const QString &from, const QString &to, const QDateTime &timestamp);
    // `action`: "click", "tap", ...; `element`: "QPushButton#startButton" (see elementName).
    static Breadcrumb userInteraction(const QString &action, const QString &element, const QDateTime &timestamp);

    QJsonObject toJson() const;

    bool operator==(const Breadcrumb &) const = default;
};

} // namespace kelvo::reporting
