#pragma once

#include "desktop/binding/widget_ref.h"

#include <QWidget>

class QStackedLayout;
class QVBoxLayout;

namespace kelvo {

class InfoRow;
class PlainLabel;
class ProfileAvatar;

// The settings dialog's Profile tab: the physician's avatar, name and e-mail, then their
// first and last name, the patients seen and the flags that are set. It follows the live
// profile: a spinner while it loads, "Error loading user info: " and the error when it fails.
class ProfileView : public QWidget
{
    Q_OBJECT

public:
    explicit ProfileView(QWidget *parent = nullptr);

    bool isLoading() const;
    QString errorText() const;
    QString nameText() const;
    QString emailText() const;
    ProfileAvatar *avatar() const { return m_avatar; }
    // The label-over-value rows shown, in order.
    QList<InfoRow *> rows() const { return m_rows; }

private:
    void build();

    QStackedLayout *m_pages;
    QWidget *m_loading;
    PlainLabel *m_error;
    QWidget *m_content;
    ProfileAvatar *m_avatar;
    PlainLabel *m_name;
    PlainLabel *m_email;
    QVBoxLayout *m_rowsColumn;
    QList<InfoRow *> m_rows;
    WidgetRef m_ref;
};

} // namespace kelvo
