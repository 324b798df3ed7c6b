#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace kelvo::test {

// A screen of a hospital record system: a header bar, the patient banner with the medical
// record number in large type, and some chart text.
inline QByteArray emrScreenshot(const QString &name, const QString &mrn)
{
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 1280, 60), QColor(0x1f, 0x4e, 0x79));
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.drawText(QRect(24, 0, 800, 60), Qt::AlignVCenter, QStringLiteral("Emergency Department - Track Board"));
    painter.setPen(Qt::black);
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QPoint(40, 140), name);
    if (!mrn.isEmpty())
        painter.drawText(QPoint(40, 210), QStringLiteral("MRN: ") + mrn);
    font.setPixelSize(24);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QPoint(40, 300), QStringLiteral("Chief complaint: chest pain since this morning"));
    painter.drawText(QPoint(40, 340), QStringLiteral("Room 12    Triage level 2    Attending: on duty"));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace kelvo::test
