/*
 * Builds the eight action descriptions shown for the hot keys from the three stored key names,
 * pairing each with a title, description, Material icon, colour and key list. The order of entries
 * is fixed, and HotKeyConfigWidget::build assigns entry i to card i.
 */
#include "desktop/features/settings/hot_keys/hot_key_action_list.h"

namespace kelvo {

// The parameters come in the order end, insert, start, while the entries begin with start;
// swapping arguments relabels every card. Start and end each appear alone, with Ctrl and with
// Shift, and insert appears alone and with Ctrl, which gives 3 + 3 + 2 = 8 entries.
QList<HotKeyActionInfo> HotKeyActionList::getActions(const QString &end, const QString &insert, const QString &start)
{
    // Modifiers always come first in each key list, and HotKeyComboView shows the keys in list
    // order. For example, with start "F12" the second entry's keys are {"Ctrl", "F12"}, shown as
    // Ctrl + F12.
    const QString ctrl = QStringLiteral("Ctrl");
    const QString shift = QStringLiteral("Shift");
    return {
        {QStringLiteral("Start / Send Picture"),
         QStringLiteral("Capture screen & start recording, or capture additional screen details"),
         QStringLiteral("photo_camera"), hotkeyswatch::blue, {start}},
        {QStringLiteral("Start on Current Patient"),
         QStringLiteral("Start recording directly on the selected patient without capturing screen"),
         QStringLiteral("person"), hotkeyswatch::indigo, {ctrl, start}},
        {QStringLiteral("Start Audio-Only Recording"),
         QStringLiteral("Start an unassigned audio recording without capturing a screenshot"), QStringLiteral("mic"),
         hotkeyswatch::purple, {shift, start}},
        {QStringLiteral("Finish / Stop Recording"),
         QStringLiteral("Stop recording and submit audio & screenshots for AI documentation"),
         QStringLiteral("stop_circle"), hotkeyswatch::amber, {end}},
        {QStringLiteral("Cancel / Force Stop"),
         QStringLiteral("Immediately discard recording or AI processing (if started in error)"),
         QStringLiteral("cancel"), hotkeyswatch::red, {ctrl, end}},
        {QStringLiteral("Identify Patient Only"),
         QStringLiteral("Capture screen to match or create a patient in Kelvo without any audio"),
         QStringLiteral("badge"), hotkeyswatch::teal, {shift, end}},
        {QStringLiteral("Insert Note into ED Template"),
         QStringLiteral("Insert note sections into your EMR according to your insertion sequence"),
         QStringLiteral("edit_note"), hotkeyswatch::green, {insert}},
        {QStringLiteral("Paste Whole Note"),
         QStringLiteral("Copy and paste the entire generated note as a single text block"),
         QStringLiteral("content_paste"), hotkeyswatch::deepPurple, {ctrl, insert}},
    };
}

} // namespace kelvo
