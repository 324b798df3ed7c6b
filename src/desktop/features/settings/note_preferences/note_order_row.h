#pragma once

#include "desktop/features/settings/note_preferences/note_order_item.h"

#include <QWidget>

class QAbstractButton;

namespace kelvo {

class IconView;
class PlainLabel;
class TextSectionField;

// One row of the sequence editor, left to right: the drag handle, the position badge, the
// type's icon, the text box of a text entry or the type's title, the kind tag and the remove
// button. Key presses are drawn in muted neutral tones, text entries in the theme's secondary
// colour and sections in its primary colour.
class NoteOrderRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 52;

    explicit NoteOrderRow(const NoteOrderItem &item, QWidget *parent = nullptr);

    const QString &id() const { return m_id; }
    QWidget *handle() const;
    void setPosition(int position);
    int position() const { return m_position; }

    // The text entry's box, or nullptr for other rows.
    TextSectionField *textField() const { return m_field; }
    // The title shown for other rows, or nullptr for a text entry.
    PlainLabel *titleLabel() const { return m_title; }
    PlainLabel *tagLabel() const { return m_tag; }
    QAbstractButton *removeButton() const { return m_remove; }

signals:
    void removeRequested(const QString &id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class PositionBadge;
    enum class Kind { KeyPress, Text, Section };

    QColor accent() const;

    QString m_id;
    Kind m_kind;
    int m_position = 0;
    IconView *m_handle;
    PositionBadge *m_badge;
    IconView *m_icon;
    TextSectionField *m_field = nullptr;
    PlainLabel *m_title = nullptr;
    PlainLabel *m_tag;
    QAbstractButton *m_remove;
};

} // namespace kelvo
