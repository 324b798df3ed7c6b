/*
 * Edits the three core keys through the Start, End and Insert providers without keeping their
 * values itself. The constructor builds the presets, the three fields and eight blank cards, and
 * registers `build` with `m_ref`. `build` reads the providers with `watch`, marks the matching
 * preset, disables in each field the keys held by the other two, and refills the cards. User input
 * goes through `choose` or a preset to `setKey`, which writes a provider. `resizeEvent` switches
 * the fields between one row and a stack at `kOneRowWidth`.
 */
#include "desktop/features/settings/hot_keys/hot_key_config_widget.h"

#include "core/models/hot_key.h"
#include "core/providers/hot_key_settings.h"
#include "core/providers/snackbar_provider.h"
#include "desktop/features/settings/hot_keys/hot_key_action_list.h"
#include "desktop/features/settings/hot_keys/hot_key_card.h"
#include "desktop/features/settings/hot_keys/hot_key_dropdown.h"
#include "desktop/features/settings/hot_keys/hot_key_preset_button.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/features/settings/wrap_layout.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/plain_label.h"
#include "platform/async/async_error.h"
#include "platform/log/console_log.h"

#include <QBoxLayout>

namespace kelvo {

namespace {
constexpr int kRowSpacing = 12;
constexpr int kStackSpacing = 10;
constexpr int kSectionSpacing = 16;
constexpr int kCardSpacing = 8;
} // namespace

HotKeyConfigWidget::HotKeyConfigWidget(bool showHeader, QWidget *parent)
    : QWidget(parent)
    , m_showHeader(showHeader)
    , m_smallPreset(new HotKeyPresetButton(QStringLiteral("Default Small Layout (F12, F11, F10)"),
                                           QStringLiteral("keyboard"), this))
    , m_numpadPreset(new HotKeyPresetButton(QStringLiteral("Default Numpad Layout (*, -, /)"),
                                            QStringLiteral("dialpad"), this))
    , m_startField(new HotKeyDropdown(QStringLiteral("Start Key"), this))
    , m_endField(new HotKeyDropdown(QStringLiteral("End / Stop Key"), this))
    , m_insertField(new HotKeyDropdown(QStringLiteral("Insert Note Key"), this))
    , m_fields(new QBoxLayout(QBoxLayout::LeftToRight))
    , m_ref(this)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (showHeader) {
        m_title = new PlainLabel(QStringLiteral("Keyboard Shortcuts & Hotkeys"), this);
        m_title->setTextStyle(16, 700);
        m_subtitle = new PlainLabel(
            QStringLiteral("Kelvo is designed around 3 core keys. Customize them below or pick a preset layout."), this);
        m_subtitle->setTextStyle(12);
        m_subtitle->setWordWrap(true);
        column->addWidget(m_title);
        column->addSpacing(4);
        column->addWidget(m_subtitle);
        column->addSpacing(kSectionSpacing);
    }

    auto *presets = new QWidget(this);
    auto *presetRow = new WrapLayout(presets, 12, 10);
    presetRow->addWidget(m_smallPreset);
    presetRow->addWidget(m_numpadPreset);
    column->addWidget(presets);
    column->addSpacing(kSectionSpacing);

    m_fields->addWidget(m_startField, 1);
    m_fields->addWidget(m_endField, 1);
    m_fields->addWidget(m_insertField, 1);
    column->addLayout(m_fields);
    column->addSpacing(kSectionSpacing);
    // The fields start in one row, and the first resize corrects this.
    layOutFields(true);

    // Exactly eight cards, one for each entry of HotKeyActionList::getActions. They hold empty
    // info until `build` fills them.
    for (int i = 0; i < 8; ++i) {
        auto *card = new HotKeyCard(HotKeyActionInfo{}, this);
        m_cards.append(card);
        if (i > 0)
            column->addSpacing(kCardSpacing);
        column->addWidget(card);
    }

    connect(m_smallPreset, &QAbstractButton::clicked, this, [this] {
        // `false` selects the small layout and `true` the numpad layout, the same mapping `build`
        // uses to mark the selected preset.
        const HotKeyPreset preset = hotKeyPreset(false);
        applyPreset(preset.startKey, preset.endKey, preset.insertKey);
    });
    connect(m_numpadPreset, &QAbstractButton::clicked, this, [this] {
        const HotKeyPreset preset = hotKeyPreset(true);
        applyPreset(preset.startKey, preset.endKey, preset.insertKey);
    });
    connect(m_startField, &HotKeyDropdown::chosen, this, [this](const QString &value) { choose(Key::Start, value); });
    connect(m_endField, &HotKeyDropdown::chosen, this, [this](const QString &value) { choose(Key::End, value); });
    connect(m_insertField, &HotKeyDropdown::chosen, this, [this](const QString &value) { choose(Key::Insert, value); });

    ThemeFollower::attach(this, [this] {
        if (m_subtitle)
            setTextColor(m_subtitle, activeTheme().colors.secondary);
    });
    m_ref.setBuild([this] { build(); });
}

void HotKeyConfigWidget::build()
{
    const QString start = m_ref.watch(startKeyProvider);
    const QString end = m_ref.watch(endKeyProvider);
    const QString insert = m_ref.watch(insertKeyProvider);

    // A preset shows as selected only when all three keys equal it; changing any one key clears
    // it.
    const HotKeyPreset keys{start, end, insert};
    m_smallPreset->setSelected(keys == hotKeyPreset(false));
    m_numpadPreset->setSelected(keys == hotKeyPreset(true));

    // Each field disables the keys held by the other two, so the dropdowns cannot assign one key
    // twice.
    m_startField->setState({end, insert}, start);
    m_endField->setState({start, insert}, end);
    m_insertField->setState({start, end}, insert);

    // The arguments follow `getActions`' order (end, insert, start), not the field order.
    const QList<HotKeyActionInfo> actions = HotKeyActionList::getActions(end, insert, start);
    for (int i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setInfo(actions.value(i));
}

void HotKeyConfigWidget::choose(Key key, const QString &value)
{
    // `read` takes the current values once inside an event handler, without making this call a
    // dependency as `watch` does in `build`.
    const QString start = m_ref.read(startKeyProvider);
    const QString end = m_ref.read(endKeyProvider);
    const QString insert = m_ref.read(insertKeyProvider);
    const QStringList others = key == Key::Start ? QStringList{end, insert}
                               : key == Key::End ? QStringList{start, insert}
                                                 : QStringList{start, end};
    // An empty or duplicate pick is rejected. For example, with start F12 and end F11, picking F11
    // for Start finds it among the others. `markNeedsBuild` forces a rebuild even though no
    // provider changed.
    if (value.isEmpty() || others.contains(value)) {
        m_ref.markNeedsBuild(); // the field shows its key again
        return;
    }
    setKey(key, value);
}

void HotKeyConfigWidget::applyPreset(const QString &start, const QString &end, const QString &insert)
{
    // These are three separate writes, and each `setKey` catches its own failure, so a failed key
    // doesn't stop the other two from being written.
    setKey(Key::Start, start);
    setKey(Key::End, end);
    setKey(Key::Insert, insert);
}

void HotKeyConfigWidget::setKey(Key key, const QString &value)
{
    try {
        switch (key) {
        case Key::Start:
            m_ref.notifier(startKeyProvider).set(value);
            break;
        case Key::End:
            m_ref.notifier(endKeyProvider).set(value);
            break;
        case Key::Insert:
            m_ref.notifier(insertKeyProvider).set(value);
            break;
        }
    } catch (...) {
        // Any exception is logged with its description, and the user sees a short snackbar message
        // instead.
        consoleLog(QStringLiteral("Failed to save hot key: ") + describeException(std::current_exception()));
        m_ref.read(snackbarMessageProvider)->setMessage(QStringLiteral("Failed to save the hot key."));
    }
}

void HotKeyConfigWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width is checked on every resize: 499 stacks the fields and 500 puts them in one row.
    layOutFields(width() >= kOneRowWidth);
}

void HotKeyConfigWidget::layOutFields(bool oneRow)
{
    m_oneRow = oneRow;
    m_fields->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Fields get 12 pixels of spacing side by side and 10 when stacked.
    m_fields->setSpacing(oneRow ? kRowSpacing : kStackSpacing);
    // Stacked, each field is followed by its space, the last one too.
    m_fields->setContentsMargins(0, 0, 0, oneRow ? 0 : kStackSpacing);
}

} // namespace kelvo
