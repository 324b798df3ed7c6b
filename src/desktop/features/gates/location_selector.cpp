/*
 * Builds the practice-location chooser and binds it to locationProvider through a WidgetRef. build
 * watches the provider and marks the stored location in the drop-down. choose handles a user's
 * pick by starting a write it does not wait for; if that write fails while the widget still lives,
 * it asks for a rebuild, which puts the stored value back. arrange switches the row between side
 * by side and stacked as the width crosses 440.
 */
#include "desktop/features/gates/location_selector.h"

#include "core/providers/note_preferences.h"
#include "core/providers/snackbar_provider.h"
#include "desktop/features/reported_action.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/outlined_combo_box.h"
#include "desktop/widgets/plain_label.h"
#include "platform/async/detached_task.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace kelvo {

namespace {
constexpr int kDropdownHeight = 36;
constexpr int kDropdownWidth = 160;
constexpr int kGap = 16;
constexpr int kBesideFromWidth = 440;
} // namespace

OutlinedComboBox *buildPracticeLocationDropdown(QWidget *parent)
{
    auto *dropdown = new OutlinedComboBox(kDropdownHeight, parent);
    dropdown->setObjectName(QStringLiteral("practiceLocationDropdown"));
    // Each item's data is the enum value as an int, which is the form that build looks up and that
    // choose and shownLocation convert back.
    for (Locations location : allLocations())
        dropdown->addItem(locationLabel(location), QVariant::fromValue(int(location)));
    dropdown->setFixedWidth(kDropdownWidth);
    // No item is marked until build runs, so shownLocation reports none until then.
    dropdown->setCurrentIndex(-1);
    return dropdown;
}

LocationSelector::LocationSelector(QWidget *parent)
    : QWidget(parent)
    , m_title(new PlainLabel(QStringLiteral("Practice Location")))
    , m_hint(new PlainLabel(QStringLiteral("Select your practice jurisdiction (USA, Canada, Europe, or Other)")))
    , m_textBlock(new QWidget(this))
    , m_dropdown(buildPracticeLocationDropdown(this))
    , m_row(new QBoxLayout(QBoxLayout::LeftToRight, this))
    , m_ref(this)
{
    setObjectName(QStringLiteral("locationSelector"));
    m_title->setTextStyle(16, 700);
    m_hint->setTextStyle(13);
    m_hint->setWordWrap(true);
    auto *text = new QVBoxLayout(m_textBlock);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(4);
    text->addWidget(m_title);
    text->addWidget(m_hint);
    m_textBlock->setMaximumWidth(kTextBlockMaxWidth);
    m_textBlock->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(kGap);
    m_row->addWidget(m_textBlock, 1);
    m_row->addWidget(m_dropdown, 0, Qt::AlignVCenter);
    m_row->addStretch(0);

    // activated fires only on a user's choice, not on the setCurrentIndex in build, so showing the
    // stored value never starts a write.
    connect(m_dropdown, &QComboBox::activated, this, &LocationSelector::choose);
    ThemeFollower::attach(this, [this] {
        setTextColor(m_hint, activeTheme().colors.onSurfaceVariant);
        m_dropdown->restyle();
    });
    m_ref.setBuild([this] { build(); });
}

QComboBox *LocationSelector::dropdown() const
{
    return m_dropdown;
}

std::optional<Locations> LocationSelector::shownLocation() const
{
    const QVariant value = m_dropdown->currentData();
    // The data is invalid when no item is marked (index −1).
    if (!value.isValid())
        return std::nullopt;
    return Locations(value.toInt());
}

void LocationSelector::build()
{
    const Locations location = m_ref.watch(locationProvider);
    // If the stored location matched no item, findData gives −1 and the drop-down shows nothing.
    m_dropdown->setCurrentIndex(m_dropdown->findData(QVariant::fromValue(int(location))));
}

namespace {

// Writes the chosen location; on a failure the drop-down goes back to the stored one.
QCoro::Task<> saveLocation(Location &holder, Locations chosen, std::shared_ptr<SnackbarMessenger> messenger,
                           WidgetGuard alive, std::function<void()> showStored)
{
    FailureReport report{QStringLiteral("Failed to save practice location: "),
                         QStringLiteral("Could not save the practice location")};
    QCoro::Task<> write = holder.setLocation(chosen);
    const bool saved = co_await awaitReportingFailure(std::move(write), std::move(messenger), std::move(report));
    // The guard is checked after the await, because the widget may be gone by the time the write
    // ends, and showStored captures this.
    if (!saved && alive)
        showStored();
}

} // namespace

void LocationSelector::choose(int index)
{
    const QVariant value = m_dropdown->itemData(index);
    if (!value.isValid())
        return;
    Scope &scope = m_ref.scope();
    // The notifier and the messenger are read from the scope at the moment of the click; the
    // rebuild lambda is the only part that touches the widget later.
    runDetached(saveLocation(scope.notifier(locationProvider), Locations(value.toInt()),
                             scope.read(snackbarMessageProvider), m_ref.guard(), [this] { m_ref.markNeedsBuild(); }));
}

void LocationSelector::arrange()
{
    // Beside the title block while the hint still has room for a few words a line; below it
    // otherwise.
    const bool beside = width() >= kBesideFromWidth;
    // This returns early when the side has not changed, so resizing within one side leaves the
    // layout alone. m_beside starts true to match the LeftToRight row built in the constructor.
    if (beside == m_beside)
        return;
    m_beside = beside;
    m_row->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_row->setAlignment(m_dropdown, beside ? Qt::AlignVCenter : Qt::AlignLeft);
    // Stacked, the gap shrinks from 16 to 10 px and the drop-down aligns left under the text.
    m_row->setSpacing(beside ? kGap : 10);
}

void LocationSelector::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

} // namespace kelvo
