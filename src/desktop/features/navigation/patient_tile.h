#pragma once

#include "core/models/local_date_time.h"
#include "core/models/patient.h"
#include "desktop/widgets/sectioned_list.h"

#include <QFont>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace kelvo {

// One patient's row in the navigation column: the name, and below it, when the patient is due
// to be deleted soon, the auto-delete line (an icon and a short text, green for a completed
// patient, red for an open one). The list paints the rows (PatientTileDelegate); this holds
// what a row says.
class PatientTile
{
public:
    // Open patients are kept a week after their last change, completed ones a day.
    static constexpr int kOpenDays = 7;
    static constexpr int kCompletedDays = 1;
    // The line shows from this many days left down.
    static constexpr int kWarnFromDays = 3;

    // Days until the patient is deleted: (1 when completed, else 7) minus the whole days since
    // its updatedAt (createdAt when it has none; no time when it has neither), cut toward zero.
    static int daysLeft(const Patient &patient, const LocalDateTime &now);

    // "Auto-delete tomorrow", "Auto-delete in 2 days", "Auto-delete today", or none while more
    // than three days are left.
    static std::optional<QString> autoDeleteText(const Patient &patient, const LocalDateTime &now);
};

// Paints the navigation column's rows: a day header (MyDateHeader's label) or a PatientTile,
// highlighted when it is the selected patient.
class PatientTileDelegate final : public SectionedListDelegate
{
    Q_OBJECT

public:
    static constexpr int kTitlePixels = 15;
    static constexpr int kAutoDeletePixels = 11;
    static constexpr int kAutoDeleteIconSize = 14;

    // `patientOf` finds the patient of a row's id; `selectedId` is the highlighted one.
    PatientTileDelegate(std::function<const Patient *(const QString &id)> patientOf, QObject *parent = nullptr);

    void setSelectedId(const QString &id) { m_selectedId = id; }

protected:
    void paintItem(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize itemSizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize headerSizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Row heights for the font they were measured with: a list of a thousand rows asks once per row.
    struct Heights
    {
        QFont font;
        int item = 0;
        int header = 0;
    };
    const Heights &heightsFor(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    mutable std::optional<Heights> m_heights;
    std::function<const Patient *(const QString &id)> m_patientOf;
    QString m_selectedId;
};

} // namespace kelvo
